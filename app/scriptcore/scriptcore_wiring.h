// What the script core provides to the other areas. The start-up wiring
// root (app/shell/shell_wiring.h) calls it in layer order.
#pragma once

// Registers the seam table the script core declares: the player loop's
// services, which the scripts area installs.
void install_scriptcore_services();
// Puts the area's process-wide state back as it was at start (tests only).
void reset_scriptcore_for_tests();
