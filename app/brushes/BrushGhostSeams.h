// What the brush controls need of the interface framework, installed by
// its owner with one bw::seams::install(...). Main thread only.
//
// The brush ghost the views show is told to hide with a change signal
// (brush_ghost_outdated, BrushDabPreview.h); the current edit area's scale
// is its canvas's (app/document/view/ViewState.h).
#pragma once

#include <cstdint>

#include "platform/memory.h"
#include "platform/seams.h"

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
