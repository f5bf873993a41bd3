// The dialog for typing a rectangle (dialog 150): top and left, then either
// the height and width ("by size") or the bottom and right ("by corner").
//
// Items: 1 OK, 2 Cancel, 3 top, 4 left, 5 height or bottom, 6 width or right,
// 7 and 8 the two modes (by size, by corner), 9 and 10 the labels of fields
// 5 and 6 (numbered strings 1 268 and 269 by size, 270 and 271 by corner).
// Each number is 0 to 10,000; a bad one is alerted and the dialog stays. By
// corner a rectangle without height or width leaves it open silently. The
// rectangle must lie in the picture, its bottom and right edges at most the
// picture's height and width (so the whole picture can be entered), or stop
// alert 140 is shown and the dialog stays. Main thread only.
#pragma once

#include <cstdint>

#include "platform/toolbox/qd.h"

inline constexpr int16_t kRectangleDialog = 150;
inline constexpr int16_t kRectangleOutsideAlert = 140;

// The dialog over a picture of the size; true, with `rect` and `by_size`
// set, when the user confirmed a valid rectangle.
bool run_rectangle_dialog(QDRect* rect, bool* by_size, int32_t picture_width,
                          int32_t picture_height);
// The same over the current edit area's picture; false without one. No
// command of the built menus types a selection rectangle yet.
bool edit_rectangle_dialog(QDRect* rect, bool* by_size);
