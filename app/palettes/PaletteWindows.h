// The palette windows of the older interface: the floating windows the
// palettes live in, each made with a handler that draws it through its window
// object (app/palettes/WindowList.h) and snaps it to the displays' edges and
// to the other palettes while it is moved; the frame such a window wears
// around its content; and the palettes-hidden flag as the windows set it.
//
// Rectangles are global. A window's structure is its content and the
// frame around it (floating_window_frame: the title bar above).
//
// Main thread only.
#pragma once

#include <cstdint>

#include "platform/toolbox/events.h"
#include "platform/toolbox/region.h"
#include "platform/toolbox/window.h"

struct WindowFrameWidths {
  int16_t top = 0, left = 0, right = 0, bottom = 0;
};
// The frame of a floating window, measured at start-up (the shell's
// measure_window_frames); no frame before that.
WindowFrameWidths& floating_window_frame();

inline constexpr int32_t kSnapDistance = 16;
// The condition of the Window menu's "Toggle Palettes" label.
inline constexpr int16_t kPalettesShownCondition = 69;

bw::platform::RegionRect window_structure_bounds(bw::platform::WindowRef window);
// Moves the window's content by (dh, dv); nothing is drawn.
void offset_window(bw::platform::WindowRef window, int32_t dh, int32_t dv);
// Moves the window so that its structure's top-left corner is at (h, v).
void move_window_structure(bw::platform::WindowRef window, int32_t h, int32_t v);
// The main display's bounds.
bw::platform::RegionRect main_display_rect();

// Moves a structure rectangle so that an edge within kSnapDistance of a
// display's edge or of the facing edge of another visible palette window
// (`moving`, the window being dragged, is not one) lies flush with it; per
// axis the closest pair wins, and edges count only where the two overlap
// along the other axis. True when it moved the rectangle.
bool snap_to_edges(bw::platform::RegionRect& rect, bw::platform::WindowRef moving = nullptr);

// A floating palette window (definition 1073 with its title at the side,
// else 1057), in front, with a close box and reference constant 0, whose
// handler draws it through its window object and snaps it to edges while it
// is moved (never while it is sized). Null when it cannot be made.
bw::platform::WindowRef new_palette_window(const bw::platform::RegionRect& bounds, bool visible,
                                           bool side_title);
// The handler new_palette_window installs; answers kEventNotHandledErr for
// what it leaves to the platform.
bw::platform::OSStatus palette_window_event_handler(bw::platform::EventHandlerCallRef call,
                                                    bw::platform::EventRef event, void* user);

// Brings the palette window to the front and its object to the second
// place of the window list.
void bring_palette_forward(bw::platform::WindowRef window);
// Before one palette opens while the palettes are hidden: the flag clears
// and the palettes the hide-palettes command put away stay closed.
void leave_palettes_hidden();
// The flag from the windows: hidden unless some palette is shown.
void refresh_palettes_hidden();

// Tests: no frame.
void reset_palette_windows_for_tests();
