// The start-up phases and teardowns of the document views' panels.
#pragma once

#include "platform/os/startup_steps.h"

// Phase 41: the Sketch Pad's brush source made, which selects its brush.
extern const bw::startup::Phase kSketchPadBrushSourcePhase;
// Teardown 19: the framework palettes' remembered visibility written back.
extern const bw::startup::Teardown kFrameworkPaletteStatesTeardown;
// Teardown 28: the simplified layer panel emptied.
extern const bw::startup::Teardown kLayerPanelTeardown;
