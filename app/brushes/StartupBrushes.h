// The teardowns of the brush library: the looks and the variant selector.
#pragma once

#include "platform/os/startup_steps.h"

// Teardown 1: the look library and its value formatter.
extern const bw::startup::Teardown kLookLibraryTeardown;
// Teardown 3: the variant selector and its cache of variant lists.
extern const bw::startup::Teardown kVariantSelectorTeardown;
