// The start-up phase of the plug-in host.
#pragma once

#include "platform/os/startup_steps.h"

// Phase 44: with "Plugins" on, the plug-ins start and the Effects menu takes
// their items. Plug-ins are native code built for another system, which this
// program never loads: none start, and the Effects menu keeps the program's
// own effects (the menu bars built it in phase 33).
extern const bw::startup::Phase kPluginsPhase;
