// The main display's available area as a framework rectangle (the headless
// screen of the platform layer, or the real one), and the small rectangle
// helpers of framework windows.
#pragma once

#include "app/framework/UnitValue.h"
#include "rip/GeometryTypes.h"

namespace Quarn::Brushwerk::Utility {

// The main display's area where windows may be placed (the menu bar taken
// off), not the union of every display.
void GetMainDisplayRect(Rect& rect);
// The same, less 15 pixels of width and height when the
// "LegacyDocumentWindow" preference is on.
void GetUsableDisplayRect(Rect& rect);
// A framework rectangle as a 16-bit one (values cut to 16 bits).
QDRect RectToQDRect(const Rect& rect);
// Pixels per inch of display 0 and the menu-bar height in pixels.
int32_t GetDisplayPixelsPerInch();
int32_t GetMenuBarHeight();
// The unit of "default" indents and spacings: the menu-bar height times 0.8.
float GetScreenGeometryMenuBarHeight();

}  // namespace Quarn::Brushwerk::Utility
