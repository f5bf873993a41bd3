// The start-up phases and teardowns of the document views' panels.
#pragma once

#include "platform/startup_steps.h"

// Teardown 19: the framework palettes' remembered visibility written back.
extern const bw::startup::Teardown kFrameworkPaletteStatesTeardown;
