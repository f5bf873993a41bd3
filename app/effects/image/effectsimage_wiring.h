// What the image effects provide to the areas below them, installed in one
// call. The start-up wiring root (app/shell/shell_wiring.h) calls it in layer
// order.
#pragma once

void install_effectsimage_services();

// Puts the area's process-wide state back as it was at start (tests only):
// the staged progress of the rectangle walks.
void reset_effectsimage_for_tests();
