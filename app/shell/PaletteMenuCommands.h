// The Window menu's palette items: one item per older palette (the colour,
// layer, library ... palettes and the eighteen brush-control panels), each
// showing or hiding its palette and check-marked while the palette is
// shown; the toolbox and bar items (their toggles publish conditions 59
// and 60 for the toolbox and the brush selector); the Hide/Show Palettes
// text; the Sketch Pad and brush drawer items. The custom palettes' items
// (their toggle, the Organizer, Add Command) are the palettes' own.
//
// An older palette is known by its number, the place its section (a score
// card) fills in the sections table (PaletteSections.h). It is shown while
// the window that holds its section is visible and the section is not
// hidden; toggling it shows or hides that window (showing also unhides the
// section). A number without a section toggles nothing and is never shown;
// its item is greyed (unless the framework's palette stands for it under
// "Scriblo-UI"). The Brushes bar item falls back to the shipped Brushes
// palette (record 7) while no side bar (record 2) is made.
// The menu's states 126 to 169 map to the palette numbers by a fixed
// table; 164 and 168 name no older palette.
//
// The check marks and texts are refreshed under the modal lock too.
//
// Under "Scriblo-UI" the palettes are the framework's own, reached by the
// named entry points (NamedEntryPoints.h) "framework_palette_visible",
// "toggle_framework_palette" (both taking a palette identifier) and
// "any_framework_palette_visible", which the views' visibility registry
// binds (app/views/FrameworkPaletteStates.h); unbound, no framework
// palette is visible and a toggle logs "entry point not available:
// toggle_framework_palette" (the visibility questions of the menu update
// log nothing). The Sketch Pad
// and the brush drawer go through "toggle_framework_palette" (134) and
// "toggle_brush_drawer".
//
// Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>

struct legacy_palette;

namespace Quarn::Brushwerk::Shell {

struct PaletteMenuRow {
  const char* key;
  int16_t palette;    // older palette number
  int16_t state;      // 126..169
  int16_t framework;  // framework palette toggled first, -1 for none
};
// The 42 rows: 24 palettes and 18 brush-control panels.
std::span<const PaletteMenuRow> palette_menu_rows();

inline constexpr int16_t kFirstPaletteState = 126;
inline constexpr int16_t kLastPaletteState = 169;
// The older palette number of a state; -1 for none (and outside 126..169).
int16_t palette_number_for_state(int16_t state);
// Whether the palette of a state is shown; false outside 126..169.
bool palette_shown_state(int16_t state);
// The window record that holds palette `number`'s section; null for none.
legacy_palette* palette_number_window(int16_t number);
// Shows palette `number` (its card open, with its body, its window shown)
// when it is not shown, else hides it: the card alone while another card
// of its drawer stays shown, else the window.
void toggle_palette(int16_t number);
// Whether the palette of a state is shown, and its item's text: entry
// 2k + 2 (shown) or 2k + 1 (hidden) of string table 402, k = state - 126.
// Outside 126..169, for 164 and 168 (no palette) and for a palette not
// made the answer is false and `label` is left alone, as it is when the
// table lacks the entry.
bool palette_menu_item_state(int16_t state, std::string* label);
inline constexpr int16_t kPaletteLabelTable = 402;

void register_palette_menu_commands();

}  // namespace Quarn::Brushwerk::Shell
