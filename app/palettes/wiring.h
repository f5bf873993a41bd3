// What the legacy palettes area provides to the other areas.
// The start-up wiring root (app/shell/wiring.h) calls it in layer order.
#pragma once

void install_palettes_services();

// Puts the area's process-wide state back as it was at start (tests only).
void reset_palettes_for_tests();
