// The "scale_selection" command (record type 78): the selected layers of
// the current document scaled by a horizontal and a vertical percentage.
// Pixel layers are resampled to their new size (every plane; the wet paint
// with its dry pixels kept from blending) and placed so that their centres
// scale about the centre of the current layer, their selection outlines and
// layer masks with them; shapes are scaled by their points about the mean
// centre of the selected shapes and groups. One undo step gives back every
// plane, outline, mask and point.
//
// Each new side must lie within 1..16382: a factor that would leave any
// selected layer outside that is refused (alert 249) before anything
// changes.
//
// Main thread only.
#pragma once

#include "app/services/Status.h"

namespace fximage {

inline constexpr float kSmallestScalePercent = 0.0999f;
inline constexpr float kLargestScalePercent = 1000.0f;

// The selected layers scaled by the two percentages (100 keeps the size).
Status scale_selected_layers(float x_percent, float y_percent);

// Appends the record of the two percentages.
void record_scale_selection(float x_percent, float y_percent);

// The script command.
void register_scale_selection();

}  // namespace fximage
