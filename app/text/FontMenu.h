// The text tool's font menu: menu 1033 ("AbbrevFonts"), a hierarchical
// menu of the outline faces of the font list (TrueType and CFF), in the
// list's order, whose names are also the value of the data source
// "text-font-source". The entry chosen is the text tool's font entry
// (1-based), published as data source 316 "Text Font" (0-based).
//
// The keyboard script never changes here (Roman throughout), so the list is
// filled once, when it is empty; the menu is made on first use and filled
// again when the menu manager lost it. Names of localised string table 3006
// (entries 1, 2, ... while they exist) are not chosen by default.
//
// New text layers take the current entry's font; the legacy pop-ups bound
// to the menu wait for the text engine.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace Quarn::Brushwerk::Text {

inline constexpr int16_t kFontMenuId = 1033;
inline constexpr int32_t kSourceTextFont = 316;

// Makes or refills the font menu and checks the current entry.
void build_font_menu();
// The current entry (1-based; 1 until a menu holds entries).
int16_t font_menu_entry();
// The current entry's font name; empty while the menu holds none.
std::string font_menu_entry_name();

void reset_font_menu_for_tests();

}  // namespace Quarn::Brushwerk::Text
