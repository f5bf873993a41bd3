// One open frame-stack file (a movie) and what the document reads of it
// (the canvas's frame_stack): the title state and the onion-skin frames the
// view draws. The file's code (app/formats/framestack/FrameStackFiles.h)
// makes this record, keeps it up to date as the current frame changes and
// points the canvas at it; a canvas that plays no frame stack has none.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/TVXStringUTF8.h"

class canvas;
class picture;

// What a document window shows of the frame stack a canvas plays: the
// stack's name, the current frame (from 0; equal to the frame count at the
// position after the last frame) and the frame count.
struct FrameStackTitleState {
  TVXStringUTF8 name;
  int32_t current_frame = 0;
  int32_t frame_count = 0;
};

// The 20-byte header at the start of the file, in native order.
struct FrameStackHeader {
  int32_t frame_count = 0;
  int16_t height = 0;
  int16_t width = 0;
  // -1: every field and pixel word little-endian; 0: big-endian.
  int16_t byte_order_mark = -1;
  int16_t depth_code = 1;  // 1 32-bit, 2 16-bit, 3 colour cube, 4 grey
  int32_t header_size = 20;
  int32_t frame_size = 0;  // height x width x bytes per pixel
};

// A shown frame: the picture it is loaded into (the document for the
// current slot, an onion-skin layer for the others) and its thumbnail.
struct FrameStackSlot {
  picture* shown = nullptr;
  std::vector<uint32_t> thumbnail;
};

struct FrameStack {
  FrameStackTitleState title;
  int fd = -1;  // read and written in place
  FrameStackHeader header;
  std::string path;
  canvas* document = nullptr;
  int16_t thumbnail_height = 0, thumbnail_width = 0;
  // The frames shown (2 to 5, the current one included) and the slot of
  // the current one; slot k shows frame current - current_slot + k.
  int16_t shown_count = 0;
  int16_t current_slot = 0;
  FrameStackSlot slots[5];
  picture* onion_layers[4] = {nullptr, nullptr, nullptr, nullptr};
  // The one buffer every frame is read into and written from.
  std::vector<uint8_t> frame_buffer;
  // From 0; the frame count stands for a new frame after the last, which
  // is in the file only once committed.
  int32_t current_frame = 0;
  // A new frame after the last starts in the paper colour.
  bool clear_new_frames = false;
  // The tracing paper's onion skin: how many frames it shows with the
  // current one (2 to 5; any other count shows none), and those frames, the
  // one before the current first (null: that frame is not drawn).
  int16_t onion_skin_count = 0;
  picture* onion_skin_frames[4] = {nullptr, nullptr, nullptr, nullptr};
};

// Whether the current document is an open frame stack (it plays one).
bool is_frame_stack_open();
