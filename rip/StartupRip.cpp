#include "rip/StartupRip.h"

#include "rip/CubicWeightTable.h"
#include "rip/Pigments.h"
#include "rip/RIPGlobals.h"
#include "rip/ShapeScratchBuffer.h"
#include "rip/Tiles.h"

namespace {

bool start_raster_library() {
  return StartRasterLibrary();
}

bool fetch_pigment_tables() {
  if (!init_pigment_tables()) return false;
  SetDyeTables(GetRIPGlobals(), pigment_colour_settings->absorption_table,
               pigment_colour_settings->density_table);
  return true;
}

}  // namespace

bool ensure_pigment_tables() {
  const DyeTables tables = GetDyeTables();
  return (tables.absorption != nullptr && tables.density != nullptr) || fetch_pigment_tables();
}

const bw::startup::Phase kRasterLibraryPhase{"raster library", bw::startup::kSilentFailure,
                                             &start_raster_library};
const bw::startup::Phase kCubicWeightsPhase{"resampling weight tables", bw::startup::kSilentFailure,
                                            &build_cubic_weight_table};
const bw::startup::Phase kPigmentTablesPhase{"pigment tables", bw::startup::kSilentFailure,
                                             &fetch_pigment_tables};
const bw::startup::Phase kBlendBufferPhase{"blend buffer", 11, &shape_scratch_buffer_init};
