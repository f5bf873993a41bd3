// The full-screen backdrop: a borderless dark grey window over the main
// display below the menu bar, behind every other window, so that in
// full-screen mode the desktop and other programs do not show between the
// palettes and the documents. It is hidden while the application is in the background.
//
// The window is made on the first ShowBackdropWindow(true) and lives for
// the rest of the run: the run's end closes it (close_backdrop_window), and
// one the toolbox disposed of with the other windows is forgotten, so a
// later run in the same process makes a new one. Clicks pass through it.
// Main thread only.
#pragma once

#include "platform/toolbox/window.h"

// The backdrop's colour (0xRRGGBB).
inline constexpr uint32_t kBackdropColour = 0x333333;

// False does nothing. True: the first call makes the window and brings it
// to the front; later calls send it behind every other window. Either way
// it is painted again. False when the window cannot be made.
bool ShowBackdropWindow(bool show);

// The backdrop, null before it is made.
bw::platform::WindowRef backdrop_window();

// The run's end: the window disposed of and forgotten.
void close_backdrop_window();

// Tests: the same.
void reset_backdrop_for_tests();
