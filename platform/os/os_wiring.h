// What the os area provides to the other areas, installed in one call.
// The start-up wiring root (app/shell/shell_wiring.h) calls it in layer order.
#pragma once

void install_os_services();

// Puts the area's process-wide state back as it was at start (tests only).
void reset_os_for_tests();
