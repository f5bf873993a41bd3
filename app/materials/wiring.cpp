#include "app/materials/materials_wiring.h"

#include "BrushEngine/EngineHost.h"
#include "BrushEngine/host/EngineState.h"
#include "app/materials/GradientRamp.h"
#include "app/materials/GradientRender.h"
#include "app/materials/NozzleState.h"
#include "app/tools/ToolMaterialSeams.h"
#include "platform/os/seams.h"

namespace {

void fill_gradient_callbacks(engine_host_callbacks* callbacks) {
  callbacks->build_gradient_ramp_table = &build_gradient_ramp_table;
}

}  // namespace

void install_materials_services() {
  ToolMaterialServices tools;
  tools.render_gradient_row = &render_gradient_row;
  tools.set_gradient_angle = &set_gradient_angle;
  tools.build_gradient_ramp_table = &build_gradient_ramp_table;
  tools.setup_gradient_geometry = &setup_gradient_geometry;
  tools.setup_gradient_geometry_in_mask = &setup_gradient_geometry_in_mask;
  tools.render_gradient_thumbnail = &render_gradient_thumbnail;
  // The nozzles wait for the nozzle library: without it no nozzle is ever
  // loaded and the image hose says so.
  bw::seams::install(tools);
  // The engine's gradient colour source reads the table through its address.
  engine_host_store().gradient_ramp = gradient_ramp_table_handle();
  register_engine_callback_provider("materials", &fill_gradient_callbacks);
}

void reset_materials_for_tests() {
  reset_gradient_ramp_for_tests();
  reset_gradient_render_for_tests();
  reset_nozzle_state_for_tests();
}
