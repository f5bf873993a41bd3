// The start-up phase and the teardown of the data sources.
#pragma once

#include "platform/startup_steps.h"

// Phase 17: every data source's stored value read from the preferences.
extern const bw::startup::Phase kDataSourceValuesPhase;
// Phase 43, its part without the interface framework: every registered
// general initialiser runs; the framework's interface layouts wait.
extern const bw::startup::Phase kGeneralInitialisersPhase;
// Teardown 24: the data-source declarations.
extern const bw::startup::Teardown kDataSourceDeclarationsTeardown;
