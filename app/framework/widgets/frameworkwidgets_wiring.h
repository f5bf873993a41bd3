// What the widgets provide to the application at start-up.
// The start-up wiring root (app/shell/shell_wiring.h) calls it in layer order.
#pragma once

void install_frameworkwidgets_services();

// Puts the area's process-wide state back as it was at start (tests only).
void reset_frameworkwidgets_for_tests();
