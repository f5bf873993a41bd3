// What the current paper provides to the other areas, installed in one call.
// The start-up wiring root (app/shell/shell_wiring.h) calls it in layer order,
// after the brush engine has its host tables.
#pragma once

void install_materialspaper_services();

// Puts the area's process-wide state back as it was at start (tests only).
void reset_materialspaper_for_tests();
