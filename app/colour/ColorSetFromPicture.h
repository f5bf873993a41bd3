// Colour sets made from a document's colours: the composite of the whole
// image, of the selection's paint-target rectangle, or the paint target's
// own pixels (the current layer, else the canvas), quantised to 256 colours
// by median cut at 5 bits per channel, the new set holding the distinct
// ones. A layer that draws itself (shape, text, plug-in, watercolour,
// liquid ink or reference) is turned into pixels first, with the user's
// consent (asked unless a script plays); refused, or a group, gives nothing.
//
// Main thread only.
#pragma once

#include <cstdint>

class canvas;

enum class ColorSetSource : int16_t {
  kImage = 1,
  kSelection = 2,
  kLayer = 3,
};

// Fills `colours` (zeroed first, 0x00RRGGBB) with the 256 median-cut colours
// of the source's pixels in table order; false with the array left zero
// when there is no document, no pixels or no memory.
bool CollectSourceColors(canvas* document, ColorSetSource source, uint32_t colours[256]);

// CollectSourceColors, then a new colour set of the distinct colours (black
// alone when nothing was collected); false when the new set is refused.
bool NewColorSetFromSource(canvas* document, ColorSetSource source);

// The menu entry points "new_color_set_from_image",
// "new_color_set_from_selection" and "new_color_set_from_layer".
void register_color_set_from_picture_commands();
