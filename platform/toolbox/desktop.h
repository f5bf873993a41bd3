// The virtual desktop as one picture: what a display driver shows, and what
// a headless run writes as its screenshot, so that both are the same pixels.
//
// The picture covers DesktopBounds(): its top-left pixel is the desktop's
// top-left corner. Back to front it holds the desktop's background (black
// outside every display), the menu bar of the main display with its menus'
// titles (the highlighted one, platform/toolbox/menus.h HiliteMenu, on the
// selection colour), and each
// visible window with its frame (a title bar with its close box and its
// title, a one-pixel border, the grow box's ridges of a resizable palette)
// and its content: the window's surface where it
// has one, else the content the toolbox draws from its controls
// (platform/toolbox/window_content.h: palettes, flyouts and dialogs with their
// texts). Windows have no shadows. Over the windows, while the menu bar
// tracks, the menus it pulled down, while one tracks, a pop-up menu
// (platform/toolbox/menus.h), and while a drag runs, its image
// (platform/toolbox/drag.h). In front of everything the help tag showing
// (platform/toolbox/help.h), if any: a framed box with its text, below its control;
// with the soft cursor on, the cursor (platform/toolbox/cursor.h) over it all.
//
// Text is drawn in the theme's font (unhinted, greyscale antialiasing), so
// the picture is the same on every machine that has the theme's font file.
//
// Changed areas: a driver keeps the picture it showed last and sends only
// the rectangles in which the new one differs (changed_rectangles), so no
// caller has to report its damage.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/toolbox/menus.h"
#include "platform/toolbox/region.h"
#include "platform/toolbox/surface.h"

namespace bw::platform {

inline constexpr uint32_t kDesktopBackgroundColour = 0x5A6E82;
inline constexpr uint32_t kOffDisplayColour = 0x000000;
inline constexpr uint32_t kMenuBarColour = 0xF0F0F0;
inline constexpr uint32_t kFrameBorderColour = 0x505050;
inline constexpr uint32_t kTitleBarColour = 0xD8D8D8;
inline constexpr uint32_t kFrontTitleBarColour = 0xB4C8E6;
inline constexpr uint32_t kCloseBoxColour = 0xE0584C;
inline constexpr uint32_t kModifiedDotColour = 0x5A1A14;
inline constexpr uint32_t kGrowBoxRidgeColour = 0x808080;
inline constexpr uint32_t kHelpTagColour = 0xFFFFD2;
inline constexpr uint32_t kPopUpHiliteColour = 0x3873D9;
inline constexpr uint32_t kHelpTagTextColour = 0x000000;
// The tag's text size in pixels, the room between its frame and its text,
// and its distance from the control.
inline constexpr int16_t kHelpTagTextSize = 11;
inline constexpr int32_t kHelpTagPaddingH = 4, kHelpTagPaddingV = 2, kHelpTagGap = 2;
// Window titles in pixels: in the full title bar and in the floating one.
inline constexpr int16_t kTitleTextSize = 13;
inline constexpr int16_t kFloatingTitleTextSize = 11;
// Whether the full title bar of a window `width` pixels wide shows `title`
// (UTF-8) whole, without cutting it short: the room is what the close box
// leaves on either side, the title being centred.
bool title_fits_title_bar(const std::string& title, int32_t width);
// The menu bar's titles are laid out by the menu manager
// (platform/toolbox/menus.h menu_bar_title_spans), which hit-tests them.

// The desktop as the windows now are, in a surface of the desktop's size.
Surface compose_desktop();
// The same into `frame`, which must have the desktop's size (false, and
// nothing drawn, when it has not).
bool compose_desktop_into(Surface* frame);

// Where `next` differs from `previous` (both of one size; the whole of
// `next` otherwise): rectangles of whole rows, each as wide as the changes in
// it, neighbouring rows merged. Empty when nothing changed.
std::vector<RegionRect> changed_rectangles(const Surface& previous, const Surface& next);

// Tests: the titles drawn for earlier frames are forgotten
// (reset_windows_for_tests calls it).
void reset_desktop_titles_for_tests();

}  // namespace bw::platform
