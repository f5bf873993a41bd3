#include "rip/rip_wiring.h"

#include "platform/os/seams.h"
#include "rip/CBezierFlattener.h"
#include "rip/CubicWeightTable.h"
#include "rip/DTBezierFlattener.h"
#include "rip/Pigments.h"
#include "rip/RIPGlobals.h"
#include "rip/Renderer.h"
#include "rip/ScanConverter.h"
#include "rip/SeedFill.h"
#include "rip/ShapeScratchBuffer.h"
#include "rip/Tiles.h"

void install_rip_services() {
  // The cubic samplers read this table (64 KiB, built once).
  build_cubic_weight_table();
}

void reset_rip_for_tests() {
  reset_shape_scratch_buffer_for_tests();
  reset_tile_store_for_tests();
  reset_pigment_tables_for_tests();
  Renderer::reset_call_counts_for_tests();
  reset_dye_tables_for_tests();
  reset_seed_fill_for_tests();
  release_shared_dt_flattener();
  release_shared_scan_converter();
  release_shared_c_bezier_flattener();
}
