#include "rip/wiring.h"

#include "rip/ShapeHitTest.h"
#include "rip/ShapeScratchBuffer.h"
#include "rip/Tiles.h"

void install_rip_services() {}

void reset_rip_for_tests() {
  reset_shape_hit_test_for_tests();
  reset_shape_scratch_buffer_for_tests();
  reset_tile_store_for_tests();
}
