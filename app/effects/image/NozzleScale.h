// Set Nozzle Scale ("MenuOther|Set_Nozzle_Scale", entry point
// "run_nozzle_scale_dialog", dialog 221): the brush size as a percentage of
// the current nozzle's element size, where 100 % makes the size a quarter
// of the element's width plus height (so the dab spans the mean element
// side). The dialog shows the scale the brush has now (100 without a
// nozzle) and asks for the new one; OK sets the size, held to 0.1 ... 4000
// pixels, records it as "max_size_slider" (parameter 105, 16.16) and
// rebuilds the dab; Cancel changes nothing.
//
// Main thread only, between strokes.
#pragma once

#include <cstdint>

#include "app/services/Status.h"

namespace fximage {

// The scale the brush has now, in percent (integer part of scale x 100 +
// 0.5): 100 without a nozzle (element width or height 0).
int32_t current_nozzle_scale_percent();
// The brush size `percent` of the current nozzle's element size gives,
// held to 0.1 ... 4000.
double nozzle_scale_size(int32_t percent);
// The command: the dialog, then the size (cancelled() on Cancel).
Status run_nozzle_scale();

void register_nozzle_scale();

}  // namespace fximage
