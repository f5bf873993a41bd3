// The start-up phase and the teardown of the wet-media layers (the shell's
// tables put them in order).
#pragma once

#include "platform/os/startup_steps.h"

// Phase 1: the table of random values the watercolour deposit reads.
extern const bw::startup::Phase kWetRandomTablePhase;
// Teardown 11: that table freed.
extern const bw::startup::Teardown kWetRandomTableTeardown;
