// The watercolour layer's icon in the Layers palette: a still icon while the
// layer is dry and an animation of running water while a time step still
// finds water on it.
//
// Main thread.
#pragma once

#include <cstdint>

#include "app/document/model/Picture.h"

inline constexpr int16_t kWetLayerDryIcon = 132;
inline constexpr int16_t kWetLayerFirstFrame = 144;
inline constexpr int16_t kWetLayerFrames = 14;

// The icon of the layer at that tick count: the dry icon, or frame
// ticks mod 14 of the wet animation.
int16_t wet_layer_icon(const water_color_layer* l, uint32_t ticks);
// Redraws the Layers palette's list when the icon of a shown layer has
// changed since the last one drawn; while it redraws, the layer is the one
// wet_layer_icon_redraw_layer names (the other rows keep their thumbnails).
void update_wet_layer_icon(water_color_layer* l);
const cruiser* wet_layer_icon_redraw_layer();

void reset_wet_layer_icon_for_tests();
