// The look the desktop's own panels share (the alert window and the live
// dialog window): their colours, the theme text's size, and the text
// measures their layouts use.
#pragma once

#include <cstdint>
#include <string>

#include "platform/cg/context.h"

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

}  // namespace bw::platform::panel_look
