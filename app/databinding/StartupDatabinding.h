// The start-up phase and the teardown of the data sources.
#pragma once

#include "platform/os/startup_steps.h"

// Phase 17: every data source's stored value read from the preferences.
extern const bw::startup::Phase kDataSourceValuesPhase;
// Teardown 24: the data-source declarations.
extern const bw::startup::Teardown kDataSourceDeclarationsTeardown;
