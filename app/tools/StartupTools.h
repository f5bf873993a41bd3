// The start-up phase and the teardown of the stroke input.
#pragma once

#include "platform/os/startup_steps.h"

// Phase 25 (code 8): the brush engine, and the captured stroke's point list
// that recording, playback and saved strokes fill.
extern const bw::startup::Phase kBrushEnginePhase;
// Teardown 18: the stroke input.
extern const bw::startup::Teardown kStrokeInputTeardown;
