// The start-up phase of the colour area.
#pragma once

#include "platform/os/startup_steps.h"

// Phase 13: the current colour black and edited, before any document or
// palette exists; nothing is published.
extern const bw::startup::Phase kColourResetPhase;
