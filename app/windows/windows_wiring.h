// What the custom windows and dialogs provide: the element tags of the
// layouts' window classes. The start-up wiring root (app/shell/shell_wiring.h)
// calls it in layer order.
#pragma once

void install_windows_services();

// Puts the area's process-wide state back as it was at start (tests only).
void reset_windows_for_tests();
