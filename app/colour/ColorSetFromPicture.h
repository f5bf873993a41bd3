// Colour sets made from a document's colours: the composite of the whole
// image, or of the selection's paint-target rectangle, quantised to 256
// colours by median cut at 5 bits per channel, the new set holding the
// distinct ones.
//
// Main thread only.
#pragma once

#include <cstdint>

class canvas;

enum class ColorSetSource : int16_t {
  kImage = 1,
  kSelection = 2,
};

// Fills `colours` (zeroed first, 0x00RRGGBB) with the 256 median-cut colours
// of the source's pixels in table order; false with the array left zero
// when there is no document, no pixels or no memory.
bool CollectSourceColors(canvas* document, ColorSetSource source, uint32_t colours[256]);

// CollectSourceColors, then a new colour set of the distinct colours (black
// alone when nothing was collected); false when the new set is refused.
bool NewColorSetFromSource(canvas* document, ColorSetSource source);

// The menu entry points "new_color_set_from_image" and
// "new_color_set_from_selection".
void register_color_set_from_picture_commands();
