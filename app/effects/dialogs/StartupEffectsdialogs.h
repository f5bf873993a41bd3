// The start-up phase of the effects with dialogs.
#pragma once

#include "platform/os/startup_steps.h"

// Phase 36: the lighting state (exposure 1, ambient 0.3, no lights). The
// print transfer table, the applied-texture previews and the layer panel's
// bridge listeners that share the phase belong to their own owners.
extern const bw::startup::Phase kLightingPhase;
