// What the Fill Selector needs of the current colours' area (owner: colour),
// above the tools, whose colour-selector objects are not built yet: the
// colour swatch that draws the current colour into a cell of an older
// palette and edits it on a click. A null member: the Fill Selector shows
// nothing for the colour source and ignores its clicks. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/qd.h"
#include "platform/seams.h"

struct FillSwatchServices {
  // Draws the colour (0x00RRGGBB) into the cell's rectangle with the item's
  // data and flags; the palette's result.
  int16_t (*draw_colour_swatch)(const QDRect& cell, uint32_t colour, int32_t item_data,
                                uint16_t item_flags) = nullptr;
  // Opens the swatch's colour editor under the title and lets it take the
  // click in the cell's rectangle.
  void (*click_colour_swatch)(const std::string& title, const QDRect& cell) = nullptr;
};
BW_SEAM_TABLE(FillSwatchServices, draw_colour_swatch, click_colour_swatch)
inline const FillSwatchServices& fill_swatch_services() {
  return bw::seams::current<FillSwatchServices>();
}
