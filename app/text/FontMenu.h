// The text tool's font menu: menu 1033 ("AbbrevFonts"), a hierarchical
// menu of the outline faces of the font list (TrueType and CFF), in the
// list's order, whose names are also the value of the data source
// "text-font-source". The entry chosen is the text tool's font entry
// (1-based), published as data source 316 "Text Font" (0-based).
//
// The list holds the fonts of the font cache that can write the keyboard
// script; it is filled when empty and again when the keyboard script
// changed since it was filled. The menu is made on first use, filled again
// when the list was, and made again when the menu manager lost it. Names of
// localised string table 3006 (entries 1, 2, ... while they exist) are not
// chosen by default.
//
// A text layer whose font the list lacks puts that font at the top of both
// the menu and "text-font-source": nothing drops out, so the two lists keep
// the same names.
//
// New text layers take the current entry's font; choosing an entry gives it
// to the current text layer.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

class CFont;
class TVXStringUTF8;
struct DialogPopup;

namespace Quarn::Brushwerk::Text {

inline constexpr int16_t kFontMenuId = 1033;
inline constexpr int32_t kSourceTextFont = 316;

// Makes or refills the font menu and checks the current entry; a menu
// filled again for another keyboard script gives its entry's font to the
// current text layer.
void build_font_menu();
// Whether the keyboard script differs from the one the menu was last built
// for (true before the first build): the event loop then builds it again.
bool font_menu_script_changed();
// Binds an older dialog's pop-up to the menu: it shows the menu and the
// current entry, and its choice is the text tool's font entry (its value
// points there; the owner calls apply_font_menu_choice after a click that
// changed it). Unbind it before the pop-up goes.
void register_font_popup(DialogPopup* popup);
void unregister_font_popup(DialogPopup* popup);
// True when the list was filled now (it was empty, or the keyboard script
// changed).
bool build_abbreviated_font_list();
// The text tool's font entry chosen (1-based), by the user or a command:
// moves the check mark and gives the entry's font to the current text
// layer. The checked entry again does nothing.
void set_font_menu_entry(int16_t entry);
void apply_font_menu_choice();
void apply_font_to_current_text_layer();
// Run when a text layer becomes current: checks its font's entry.
void select_font_in_menu(CFont* font);
// The current entry's font; null without a menu holding fonts.
CFont* text_font_for_new_layer();
// The first outline font of the cache with the name, else the cache's
// default font.
CFont* find_font_by_name(const TVXStringUTF8& name);
// False when the menu entry's text is a name of table 3006.
bool is_font_entry_usable(int16_t entry);
void choose_default_font_entry();
std::string font_menu_name(CFont* font);
int16_t font_menu_entry_count();
// The current entry (1-based; 1 until a menu holds entries).
int16_t font_menu_entry();
// The current entry's font name; empty while the menu holds none.
std::string font_menu_entry_name();

void reset_font_menu_for_tests();

}  // namespace Quarn::Brushwerk::Text
