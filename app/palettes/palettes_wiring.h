// What the palettes area provides to the other areas, installed in one call.
// The start-up wiring root (app/shell/shell_wiring.h) calls it in layer order.
#pragma once

void install_palettes_services();

// Puts the area's process-wide state back as it was at start (tests only):
// no palettes, their windows disposed.
void reset_palettes_for_tests();
