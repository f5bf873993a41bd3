// The start-up phases of the raster library and its tables.
#pragma once

#include "platform/os/startup_steps.h"

// Phase 28 (silent): the raster library.
extern const bw::startup::Phase kRasterLibraryPhase;
// Phase 35 (silent): the resampling weight tables.
extern const bw::startup::Phase kCubicWeightsPhase;
// Phase 39 (silent): the pigment density and absorption tables, handed to
// the raster library's dye tables.
extern const bw::startup::Phase kPigmentTablesPhase;
// Phase 50 (code 11): the blend buffer.
extern const bw::startup::Phase kBlendBufferPhase;
