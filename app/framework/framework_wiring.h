// What the interface framework provides to the areas below it.
// The start-up wiring root (app/shell/shell_wiring.h) calls it in layer order.
#pragma once

void install_framework_services();

// Puts the area's process-wide state back as it was at start (tests only).
void reset_framework_for_tests();
