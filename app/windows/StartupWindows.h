// The start-up phases and teardowns of the windows area.
#pragma once

#include "platform/os/startup_steps.h"

// Teardown 27: the brush interface's preview lists emptied.
extern const bw::startup::Teardown kBrushPreviewsTeardown;
