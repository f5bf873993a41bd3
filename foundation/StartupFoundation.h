// The start-up phase of the foundation library: its character translation.
#pragma once

#include "platform/os/startup_steps.h"

// Phase 11: the character translation table from 'TRSL' 10000 of the
// current resource chain, when there is one.
extern const bw::startup::Phase kTextTranslationPhase;
