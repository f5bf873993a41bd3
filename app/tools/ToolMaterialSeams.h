// What the tools need of the art materials (gradients, the image hose's
// nozzles), an area below them that is not in this process yet; its owner,
// "materials", installs the table with one bw::seams::install(...). A member
// left null means that service is not here; each caller says what it does
// then. Main thread only.
#pragma once

#include <cstdint>

#include "platform/seams.h"

struct ToolMaterialServices {
  // n pixels of row y of the current gradient from column x. Null: the
  // gradient cannot be filled with (the fill answers false and changes
  // nothing).
  void (*render_gradient_row)(uint32_t* out, int32_t x, int32_t y, int32_t n) = nullptr;
  // Sets the current gradient's angle (16.16 radians) and marks it changed.
  void (*set_gradient_angle)(int32_t angle) = nullptr;
  // The image hose has a nozzle. Null: no nozzle is ever loaded.
  bool (*nozzle_loaded)() = nullptr;
  // Runs the load-nozzle command.
  void (*load_nozzle)() = nullptr;
};
BW_SEAM_TABLE(ToolMaterialServices, render_gradient_row, set_gradient_angle, nozzle_loaded,
              load_nozzle)
inline const ToolMaterialServices& tool_material_services() {
  return bw::seams::current<ToolMaterialServices>();
}
