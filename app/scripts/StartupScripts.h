// The start-up phase of the script engine.
#pragma once

#include "platform/os/startup_steps.h"

// Phase 26 (code 9): the script scanner's character classes and the engine's
// tables, before anything is recorded or played.
extern const bw::startup::Phase kScriptEnginePhase;
