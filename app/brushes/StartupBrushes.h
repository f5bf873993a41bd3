// The teardowns of the brush library: the looks, the variant selector and
// the library manager's category lists.
#pragma once

#include "platform/os/startup_steps.h"

// Teardown 1: the look library and its value formatter.
extern const bw::startup::Teardown kLookLibraryTeardown;
// Teardown 3: the variant selector and its cache of variant lists.
extern const bw::startup::Teardown kVariantSelectorTeardown;
// Teardown 10: the brush library manager, the cache of category lists.
extern const bw::startup::Teardown kBrushLibraryManagerTeardown;
