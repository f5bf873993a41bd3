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
// The pigment tables and the dye tables as phase 39 leaves them, fetched
// now when they are not there yet; true when both are in place. Start-up
// builds the legacy palettes (phase 38) before it fetches the tables, and
// the brush previews those palettes render composite a watercolour layer
// through the dye tables: without them its paint stays out of the preview.
bool ensure_pigment_tables();
// Phase 50 (code 11): the blend buffer.
extern const bw::startup::Phase kBlendBufferPhase;
