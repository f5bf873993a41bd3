// What the colour-management core provides to the other areas, installed in
// one call from the start-up wiring root (app/shell/shell_wiring.h).
#pragma once

void install_colourmanagement_services();

// Puts the area's process-wide state back as it was at start (tests only).
void reset_colourmanagement_for_tests();
