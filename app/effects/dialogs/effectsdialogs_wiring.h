// What the effects with dialogs provide to the areas below them, installed
// in one call: so far the focus commands' entry point ("motion_blur_command")
// and their script commands (soften, highpass, sharpen, motion_blur). The
// start-up wiring root (app/shell/shell_wiring.h) calls it in layer order.
#pragma once

void install_effectsdialogs_services();

// Puts the area's process-wide state back as it was at start (tests only):
// the focus commands' values and the engine's faults.
void reset_effectsdialogs_for_tests();
