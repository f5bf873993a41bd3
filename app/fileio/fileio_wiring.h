// What the native document format and document files area provides to the
// other areas. The start-up wiring root (app/shell/shell_wiring.h) calls it in layer
// order.
#pragma once

void install_fileio_services();

// Puts the area's process-wide state back as it was at start (tests only).
void reset_fileio_for_tests();
