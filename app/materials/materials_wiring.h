// What the art materials provide to the other areas, installed in one call
// from the start-up wiring root (app/shell/shell_wiring.h): so far the current
// gradient, which the fill tool fills with and the engine's gradient
// colour source reads, and the current weave, which the fill tool fills
// with, with the condition that lets a weave be saved.
#pragma once

void install_materials_services();

// Puts the area's process-wide state back as it was at start (tests only).
void reset_materials_for_tests();
