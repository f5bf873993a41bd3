// The Sketch Pad's start-up phases and its teardown: the book set up with
// the at-launch mode (phase 42), the documents queued for it added as pages
// (phase 58), and the book closed at the end of the run (teardown 23). Each
// acts only with the feature "Sketchbook" on.
#pragma once

#include "platform/os/startup_steps.h"

extern const bw::startup::Phase kSketchPadPhase;
extern const bw::startup::Phase kSketchPadPagesPhase;
extern const bw::startup::Teardown kSketchPadBookTeardown;
