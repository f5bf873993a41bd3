// What the classic effects provide to the areas below them, installed in
// one call: the menu's entry points and the script commands of the effects
// built so far (Brightness/Contrast). The start-up wiring root
// (app/shell/shell_wiring.h) calls it in layer order.
#pragma once

void install_effectsclassic_services();

// Puts the area's process-wide state back as it was at start (tests only):
// the effects' values and the shared tone tables.
void reset_effectsclassic_for_tests();
