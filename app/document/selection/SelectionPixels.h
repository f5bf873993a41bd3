// Pixel operations through the selection mask (the top byte of every canvas
// pixel: 0 selected, 255 not selected).
//
// Each answers false when a row could not be read or written (the tile
// store is out of memory); what was done up to then stays. Main thread only.
#pragma once

#include <cstdint>

#include "rip/GeometryTypes.h"

class canvas;
class layer;

// Moves the selection mask by whole pixels, keeping every pixel's colour:
// each pixel takes the mask byte of the pixel (dh, dv) away from it, and
// pixels whose source lies outside the canvas become unselected.
bool offset_selection_mask(canvas* document, int32_t dh, int32_t dv);

// Makes the selected pixels of the layer within `area` (canvas
// coordinates) transparent: a fully selected pixel entirely, a partly
// selected one at least as far as it is selected (255 - mask).
bool erase_selection_from_layer(canvas* document, layer* l, const QDRect& area);
