// The mouse cursor the application shows: an id and its image. The window
// system's back end draws it; headless runs and tests read it back.
//
// A cursor is a 16 x 16 one-bit image with a mask and a hot spot; a colour
// cursor also carries its pixels as 0xAARRGGBB (row by row). Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/os/signals.h"

namespace bw::platform {

struct CursorImage {
  uint16_t data[16] = {};  // one row per word, the leftmost pixel in the top bit
  uint16_t mask[16] = {};
  int16_t hot_v = 0;
  int16_t hot_h = 0;
  std::vector<uint32_t> argb;  // colour cursors: 16 x 16 pixels; empty otherwise
};

// The system arrow, and the arrow that says a drop copies (shown with the
// id kCopyArrowCursorId).
const CursorImage& StandardArrowCursor();
const CursorImage& StandardCopyArrowCursor();
inline constexpr int32_t kCopyArrowCursorId = -2;

// Shows the cursor `id` with `image` (copied), then announces the id.
void SetCurrentCursor(int32_t id, const CursorImage& image);
inline bw::signals::Signal<int32_t> cursor_shown{"cursor_shown"};
// The id last shown (-1, the arrow, at start) and its image.
int32_t CurrentCursorId();
const CursorImage& CurrentCursorImage();
// How many times the cursor was set.
uint32_t CursorChangeCount();

// The image as 16 x 16 unpremultiplied 0xAARRGGBB words, row by row: a
// colour cursor's own pixels, else black where data and mask are set (and
// where data is set outside the mask, which the one-bit screens showed
// inverted), white where only the mask is set, transparent elsewhere.
std::vector<uint32_t> cursor_argb(const CursorImage& image);

// The soft cursor: the desktop picture draws the current cursor at the
// mouse (platform/toolbox/desktop.h) and a display driver shows no cursor of its
// own. Off unless set.
void SetSoftCursor(bool on);
bool SoftCursorEnabled();

void reset_cursor_for_tests();

}  // namespace bw::platform
