// The visible colour of a watercolour layer, rebuilt from its two pigment
// planes by subtractive mixing: per channel the deposit and wet-pigment
// densities add, and the absorption table turns the sum back into a
// channel value (BrushEngine/merge/WetLookupTables.h). A pixel that comes out white shows as
// 0xFFFFFFFF (white and fully transparent), any other colour opaque.
//
// Main thread.
#pragma once

#include <cstdint>

#include "app/document/model/Picture.h"

// The display word of one deposit and one wet-pigment word.
uint32_t watercolor_display_pixel(uint32_t deposit, uint32_t pigment, const uint8_t* absorption);

// Rebuilds the colour plane over `rect` (plane coordinates; the layer's
// bounds when null), clipped to the plane. With `save_undo` the colour-plane
// tiles of that area are saved first (nothing is written when a save
// fails). Returns 0 when it did nothing: a layer wider than a scratch row,
// no tables, or an area outside the plane.
int32_t update_watercolor_rect(water_color_layer* l, const QDRect* rect, bool save_undo);
