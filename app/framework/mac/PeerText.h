// Text measured as the peers' controls show it, from the installed fonts'
// metrics (platform/os/fonts.h): one line, unhinted advances summed in
// floating point and rounded up once, the height ascent + descent +
// leading. The theme has one family (the system font's); the theme font
// identifiers 2 and 4 (the bold system fonts) take its bold face, every
// other identifier (label 6, menu bar 100, menus 101-103, title bar 104,
// message 105, system) its regular face. A size of 0 is the theme's system
// size. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/framework/ValueConversions.h"
#include "platform/toolbox/controls.h"

namespace Quarn::Brushwerk::Framework::Mac {

// 0 x 0 when no face of the family is installed.
Utility::Size MeasureThemeFontText(const std::wstring& text, int16_t themeFont, int16_t size);

// The text in the control's own font: its font style record's theme font
// and size (GetControlData, kControlFontStyleTag); a control without a
// record measures in the system font.
Utility::Size GetControlTextSize(bw::platform::ControlRef control, const std::wstring& text);

}  // namespace Quarn::Brushwerk::Framework::Mac
