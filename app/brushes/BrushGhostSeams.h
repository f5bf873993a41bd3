// What the brush controls need of the document views: hiding the brush
// ghost and the current edit area's scale. Installed by the views with one
// bw::seams::install(...); a null member means there is no view: nothing
// is hidden and the scale is 1.0. Main thread only.
#pragma once

#include <cstdint>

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
