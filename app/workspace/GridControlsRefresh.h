// The start-up phase that shows the composition grids' controls and their
// preset pop-ups as the workspace opens.
#pragma once

#include "platform/os/startup_steps.h"

// The grid and layout controls take the records (the application's while no
// document is open), and the preset pop-ups are filled from the settings
// file. True: nothing here can fail.
bool refresh_grid_controls();

// Phase 54.
extern const bw::startup::Phase kGridControlsPhase;
