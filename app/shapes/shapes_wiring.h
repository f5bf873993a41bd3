// What the vector shapes provide to the other areas, installed in one call.
// The start-up wiring root (app/shell/shell_wiring.h) calls it in layer order.
#pragma once

#include "platform/os/startup_steps.h"

void install_shapes_services();

// Start-up phase 49 (code 10): the shapes' two shared work buffers.
extern const bw::startup::Phase kShapeWorkBuffersPhase;
extern const bw::startup::Phase kDefaultShapeAttributesPhase;

// Puts the area's process-wide state back as it was at start (tests only).
void reset_shapes_for_tests();
