// The look the desktop's own panels share (the alert window and the live
// dialog window): their colours, the theme text's size, and the text
// measures their layouts use.
#pragma once

#include <cstdint>
#include <string>

#include "platform/toolbox/cg/context.h"
#include "platform/toolbox/region.h"

namespace bw::platform::panel_look {

inline constexpr int16_t kTextSize = 13;
inline constexpr uint32_t kFaceColour = 0xECECEC;
inline constexpr uint32_t kButtonColour = 0xFAFAFA;
inline constexpr uint32_t kDefaultButtonColour = 0x3D7BD9;
inline constexpr uint32_t kEdgeColour = 0x8C8C8C;

// 0x00RRGGBB as opaque drawing components.
cg::ColorComponents components(uint32_t rgb);
// UTF-8 as wide text ("" when it is not UTF-8).
std::wstring wide(const std::string& utf8);
// The theme text's width of `text` and the height of a line, at kTextSize.
int32_t text_width(const std::wstring& text);
int32_t line_height();
// Fills the rectangle with the opaque colour.
void fill(cg::Context& c, const RegionRect& r, uint32_t rgb);
// Where a panel of that size opens when nothing places it: centred across
// the main display's work area, a third of the free height from its top.
RegionRect opening_bounds(int32_t width, int32_t height);

}  // namespace bw::platform::panel_look
