// The start-up phase of the classic effects.
#pragma once

#include "platform/os/startup_steps.h"

// Phase 40: the shared tone tables to the identity, before any document is
// drawn through them. They are static, so nothing can fail.
extern const bw::startup::Phase kToneTablesPhase;
