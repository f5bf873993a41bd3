// What the brushengine area provides to the other areas, installed in one call.
// The start-up wiring root (app/shell/shell_wiring.h) calls it in layer order.
#pragma once

void install_brushengine_services();

// Registers every brush model of the engine in the brush model registry, one
// registration per model (install_brushengine_services calls it).
void register_engine_brush_models();

// Puts the area's process-wide state back as it was at start (tests only).
void reset_brushengine_for_tests();
