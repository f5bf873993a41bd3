// What the brush controls need of the document views and the interface
// framework: hiding the brush
// ghost and the current edit area's scale. Installed by the views with one
// bw::seams::install(...); a null member means there is no view: nothing
// is hidden and the scale is 1.0. Main thread only.
#pragma once

#include <cstdint>

#include "platform/memory.h"
#include "platform/seams.h"

struct BrushGhostServices {
  void (*hide_current_brush_ghost)() = nullptr;
  // The current edit area's view scale in 16.16; false when there is none.
  bool (*edit_area_scale)(int32_t* scale) = nullptr;
};
BW_SEAM_TABLE(BrushGhostServices, hide_current_brush_ghost, edit_area_scale)
inline const BrushGhostServices& brush_ghost_services() {
  return bw::seams::current<BrushGhostServices>();
}

// Pixel blocks of the interface framework.
struct BrushPixelServices {
  // Blends the colour (0xRRGGBB) at the weight (16.16) into the rectangle
  // {top, left, bottom, right} of the block.
  void (*blend_color_into_pixel_handle)(bw::platform::Handle pixels, const int16_t rect[4],
                                        uint32_t colour, int32_t weight) = nullptr;
};
BW_SEAM_TABLE(BrushPixelServices, blend_color_into_pixel_handle)
inline const BrushPixelServices& brush_pixel_services() {
  return bw::seams::current<BrushPixelServices>();
}
