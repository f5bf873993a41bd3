// The start-up phases and the teardown of the interface framework.
#pragma once

#include "platform/os/startup_steps.h"

// Phase 43: every layout file of the framework resource folder into the
// global item factory, then every registered general initialiser (which may
// look the created objects up).
extern const bw::startup::Phase kInterfaceLayoutsPhase;
// Phase 61: "application-loaded" to every object of the global factory.
extern const bw::startup::Phase kApplicationLoadedPhase;
// Teardown 21: the global item factory with its top objects, then the
// preset groups and files.
extern const bw::startup::Teardown kObjectFactoryTeardown;
