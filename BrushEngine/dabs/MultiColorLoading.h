// Whether a variant can load several colours into its well: not at full
// resaturation, and either the brush mode code is 5 or the variant's
// two-dimensional well is on.
#pragma once

#include <cstdint>

#include "BrushEngine/host/BrushVariant.h"

inline constexpr uint32_t kTwoDimensionalWellFlag = 0x40;

inline bool multi_color_loading_available(const brush_variant& v, int16_t brush_mode_code) {
  return v.resat != 1.0f &&
         (brush_mode_code == 5 || (v.behavior_flags & kTwoDimensionalWellFlag) != 0);
}
