// The Info palette's read-outs (palette number 36): six panes, each a drawn
// rectangle bound by its data-source name, and the palette's four menu
// choices.
//
//   355 "Info Preview"  the document, or its printed page (page-layout mode)
//   356 "Info Docinfo"  width, height and resolution
//   357 "Info XY"       the pointer's position
//   358 "Info WH"       the size of the rectangle being dragged
//   359 "Info TL"       its top-left corner, or the current colour's HSV
//   360 "Info BR"       its bottom-right corner, or the current colour's RGB
//
// The position and the rectangle are published by the tools and views
// through the data-source bridge (set_info_cursor_position,
// publish_info_rectangle); the colour comes from the current colour slot.
// The colour read-out has three modes (actual values, percentages,
// hexadecimal: "set_info_value_mode", conditions 121-123) and the preview
// two (canvas or page layout: "set_info_preview_mode", conditions 124 and
// 125). The page comes from the printing code's page format; a Letter page
// until the user chose another, so the geometry does not depend on a
// printer.
//
// After every tool change the icon elements (361-364) learn whether the
// dropper is current and every pane is redrawn.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/os/printing.h"
#include "rip/GeometryTypes.h"

class canvas;

namespace fximage {

inline constexpr int16_t kInfoActualValues = 0;
inline constexpr int16_t kInfoPercentage = 1;
inline constexpr int16_t kInfoHexadecimal = 2;

int16_t get_info_color_mode();
// A mode equal to the current one changes and tells nothing; another is
// stored, the menu checks follow and the RGB pane redraws. A mode outside
// 0..2 is refused (nothing changes).
void set_info_color_mode(int16_t mode);
int16_t get_info_page_preview();
// 0 the canvas, 1 the page layout; the preview pane redraws.
void set_info_page_preview(int16_t mode);

// The texts the panes show.
// A colour byte in the mode: "%d", "%d%%" (of 255, truncated) or "%X".
std::string format_info_colour_byte(uint8_t value, int16_t mode);
// Hue, saturation and value of a packed HSV word (hue in bits 24-31) as
// "%d%%": the hue x 100 >> 8, the others of 255.
struct InfoHsvTexts {
  std::string hue, saturation, value;
};
InfoHsvTexts format_info_hsv(uint32_t hsv_word);
// A length in pixels in the unit of measure (1: pixels, as "%d"; else two
// decimals, leading blanks removed, the decimal point the user's).
std::string format_info_coordinate(int32_t pixels, int16_t unit, double resolution);

// The page-layout preview's paper and image rectangles in a pane of
// `pane_height` x `pane_width`, both with their origin at the paper's top
// left; both empty without a document or for a page with no room.
struct InfoPageRects {
  QDRect paper{0, 0, 0, 0};
  QDRect image{0, 0, 0, 0};
};
InfoPageRects info_page_layout_rects(const canvas* document, int16_t pane_height,
                                     int16_t pane_width, const bw::platform::PageFormat& format,
                                     bool fit_to_page);

// The tool_chosen listener: the icon elements' state words (-1 or 0 by
// whether the dropper is current) and every pane redrawn.
void refresh_info_palette();

void register_info_palette();
void reset_info_palette_for_tests();

}  // namespace fximage
