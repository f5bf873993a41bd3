// What the document reads of the frame stack a canvas plays (the canvas's
// frame_stack). The frame stacks (movies) are not built: their code makes
// this record, keeps it up to date as the current frame changes and points
// the canvas at it; a canvas that plays no frame stack has none.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/TVXStringUTF8.h"

class picture;

// What a document window shows of the frame stack a canvas plays: the
// stack's name, the current frame (from 0; equal to the frame count at the
// position after the last frame) and the frame count.
struct FrameStackTitleState {
  TVXStringUTF8 name;
  int32_t current_frame = 0;
  int32_t frame_count = 0;
};

struct FrameStack {
  FrameStackTitleState title;
  // The tracing paper's onion skin: how many frames it shows with the
  // current one (2 to 5; any other count shows none), and those frames, the
  // one before the current first (null: that frame is not drawn).
  int16_t onion_skin_count = 0;
  picture* onion_skin_frames[4] = {nullptr, nullptr, nullptr, nullptr};
};

// Whether the current document is an open frame stack (it plays one).
bool is_frame_stack_open();
