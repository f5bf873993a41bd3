// The main display's available area as a framework rectangle (the headless
// screen of the platform layer, or the real one).
#pragma once

#include "app/framework/UnitValue.h"

namespace Quarn::Brushwerk::Utility {

void GetMainDisplayRect(Rect& rect);
// Pixels per inch of display 0 and the menu-bar height in pixels.
int32_t GetDisplayPixelsPerInch();
int32_t GetMenuBarHeight();
// The unit of "default" indents and spacings: the menu-bar height times 0.8.
float GetScreenGeometryMenuBarHeight();

}  // namespace Quarn::Brushwerk::Utility
