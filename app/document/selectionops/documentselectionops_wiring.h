// What the selection's operations above the document's core need at
// start-up and keep of process-wide state. The start-up table
// (app/shell/Startup.cpp) runs the phases in their places.
#pragma once

#include "platform/os/startup_steps.h"

// Start-up phase 24 (code 7): the frisket machinery (the freehand outline).
extern const bw::startup::Phase kFrisketMachineryPhase;
// Start-up phase 27: the magic wand's work area, made empty.
extern const bw::startup::Phase kMagicWandDefaultsPhase;

// Puts the area's process-wide state back as it was at start (tests only).
void reset_documentselectionops_for_tests();
