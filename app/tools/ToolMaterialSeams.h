// What the tools need of the art materials (gradients, weaves, the image
// hose's nozzles), an area above them; its owner, "materials", installs the table
// with one bw::seams::install(...). A member left null means that service
// is not here; each caller says what it does then. Main thread only.
#pragma once

#include <cstdint>

#include "platform/os/seams.h"

class picture;
struct nozzle_record;

// What a gradient fill covers, set by the fill before its rows are drawn:
// the rectangle (bottom and right exclusive) and centre in the target's
// coordinates, the region's one-bit mask when the fill grew a region
// (pixel (x, y) is bit 0x80 >> (x & 7) of byte y x stride + (x >> 3)),
// the picture filled and the canvas it belongs to.
struct GradientFillRegion {
  int16_t top = 0, left = 0, bottom = 0, right = 0;
  int16_t centre_h = 0, centre_v = 0;
  const uint8_t* mask = nullptr;
  int32_t mask_stride = 0;
  picture* target = nullptr;
  picture* document = nullptr;
};

struct ToolMaterialServices {
  // n pixels of row y of the current gradient from column x. Null: the
  // gradient cannot be filled with (the fill answers false and changes
  // nothing).
  void (*render_gradient_row)(uint32_t* out, int32_t x, int32_t y, int32_t n) = nullptr;
  // Sets the current gradient's angle (16.16 radians) and marks it changed.
  void (*set_gradient_angle)(int32_t angle) = nullptr;
  // Rebuilds the gradient's colours when they are stale.
  void (*build_gradient_ramp_table)() = nullptr;
  // Fits the gradient to the region's rectangle, or to the set pixels of
  // its mask, before its rows are drawn.
  void (*setup_gradient_geometry)(const GradientFillRegion& region) = nullptr;
  void (*setup_gradient_geometry_in_mask)(const GradientFillRegion& region) = nullptr;
  // The whole gradient in a 64-column block of 64 or 32 rows (any other
  // size is left as it is); the fill source's preview.
  void (*render_gradient_thumbnail)(uint32_t* pixels, int32_t columns, int32_t rows) = nullptr;
  // The current weave as a fill source, in this order: begin once with the
  // fill's rectangle (its top-left corner is the pattern's origin; false,
  // with the sticky cancel flag set when there is no weave, stops the
  // fill), row for any rows (n pixels of row v from column h, in the
  // rectangle's coordinates), end once. Null: weaves cannot be filled with.
  bool (*weave_fill_begin)(int16_t top, int16_t left, int16_t bottom, int16_t right) = nullptr;
  void (*weave_fill_row)(int32_t v, int32_t h, int32_t n, uint32_t* out) = nullptr;
  void (*weave_fill_end)() = nullptr;
  // The image hose has a nozzle. Null: no nozzle is ever loaded.
  bool (*nozzle_loaded)() = nullptr;
  // Runs the load-nozzle command.
  void (*load_nozzle)() = nullptr;
  // The nozzle strokes stamp from, with its row buffers and the positions
  // along its ranks; null without one (a stroke then stamps nothing).
  nozzle_record* (*current_nozzle)() = nullptr;
};
BW_SEAM_TABLE(ToolMaterialServices, render_gradient_row, set_gradient_angle,
              build_gradient_ramp_table, setup_gradient_geometry, setup_gradient_geometry_in_mask,
              render_gradient_thumbnail, weave_fill_begin, weave_fill_row, weave_fill_end,
              nozzle_loaded, load_nozzle, current_nozzle)
inline const ToolMaterialServices& tool_material_services() {
  return bw::seams::current<ToolMaterialServices>();
}
