// The start-up phases and teardowns of the application services: the string
// substitution, the alert filter and the string tables.
#pragma once

#include "platform/os/startup_steps.h"

// Phase 7: the string-substitution service, its resource file opened.
extern const bw::startup::Phase kStringSubstitutionPhase;
// Phase 12: the key filter of every alert.
extern const bw::startup::Phase kAlertFilterPhase;
// Teardown 17: the string-substitution service, its file closed.
extern const bw::startup::Teardown kStringSubstitutionTeardown;
// Teardown 22: the string tables (read again on the next use).
extern const bw::startup::Teardown kStringTablesTeardown;
