// The table of the older palettes: one record per palette id, each with its
// platform window, the kind and flags the window code reads, its collapsed
// and expanded sizes, the Window menu item that shows its check, and the ids
// of the palette objects it holds. The palette code fills it as it builds
// its palettes; the shell's palette windows (app/shell/LegacyPalettes.h)
// create the windows and hang their window objects on them.
//
// Ids 1, 2 and 3 have fixed roles: the toolbox, and the two bars that dock
// at the top of the main display (3 the property bar, 2 beside it).
//
// The table owns its records; the list order (legacy_palette_list) is the
// order in which they were added. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/palettes/CompiledPalette.h"
#include "platform/os/signals.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"

inline constexpr int16_t kToolboxPaletteId = 1;
inline constexpr int16_t kSideBarPaletteId = 2;
inline constexpr int16_t kPropertyBarPaletteId = 3;

// What a palette's content shows behind its objects, in its own window or
// hosted in another.
inline constexpr uint32_t kPaletteContentColour = 0xFFFFFFFFu;

// Flag bits of a palette.
inline constexpr uint32_t kPaletteHasPanels = 1u << 0;
// A drawer palette's scroll bar object (kind 21) at the content's right edge.
inline constexpr uint32_t kPaletteHasScrollBar = 1u << 1;
inline constexpr uint32_t kPaletteHasGrowBox = 1u << 2;
inline constexpr uint32_t kPaletteHasCollapsedSize = 1u << 3;
// Set when built; cleared once the user has moved the palette.
inline constexpr uint32_t kPaletteAtBuiltPlace = 1u << 5;
// A drawer palette with at least one shown card open: its content counts
// one pixel less (the last body's bottom line is the window's edge).
inline constexpr uint32_t kPaletteCardOpen = 1u << 4;

struct legacy_palette {
  int16_t id = 0;
  uint32_t flags = 0;
  int16_t kind = 0;
  bw::platform::WindowRef window = nullptr;
  bool collapsed = false;
  // What set_palette_record_visible last made of the window.
  bool visible = false;
  // The state saved with the palette, applied when it is loaded.
  bool saved_visible = false;
  bool saved_open = false;
  bool saved_collapsed = false;
  int16_t collapsed_width = 0, collapsed_height = 0;
  int16_t expanded_width = 0, expanded_height = 0;
  // A drawer palette's content scrolled by this many pixels (its cards lie
  // that much higher), and how far its window was moved up to make room
  // for its content (0: at its own place). A flag bit of the older
  // records held the second; here bit 0x20 is kPaletteAtBuiltPlace.
  int16_t scroll_position = 0;
  int16_t moved_up = 0;
  // While its section objects lie in another area's window, which draws
  // them (move_palette_into_window, app/palettes/BrushControlSections.h):
  // its own window, `window` being the host's. Null otherwise. Disposing
  // of the record disposes of this one, never the host's.
  bw::platform::WindowRef home_window = nullptr;
  bw::platform::MenuRef menu = nullptr;
  uint16_t menu_item = 0;
  std::vector<int16_t> object_ids;
  // The objects, radio groups and states read from its compiled resource;
  // null for a palette built without one.
  std::unique_ptr<compiled_palette> content;
  // What the window shows, its structure's size (draw_legacy_window).
  std::unique_ptr<bw::platform::Surface> surface;
  // The content part of `surface`, which the window's own pixels point at:
  // the desktop draws the frame itself and shows the content from here, and
  // the panels that draw through the window port draw into it.
  std::unique_ptr<bw::platform::Surface> content_pixels;
};

inline bool palette_is_hosted(const legacy_palette* palette) {
  return palette != nullptr && palette->home_window != nullptr;
}

// Takes the record into the table at its id (1 or more); null, and the
// record dropped, for an id of 0 or less or one the table holds already.
legacy_palette* add_legacy_palette(std::unique_ptr<legacy_palette> palette);
// Stores the record (null: none) at the id, the table growing with empty
// entries until the id fits, and hands back the entry it replaces, window
// and all, for the caller to keep or dispose of. The stored record takes
// the id and joins the records' order, the replaced one leaves it. An id
// of 0 or less stores nothing and hands the record back.
std::unique_ptr<legacy_palette> set_palette_record(int16_t id,
                                                   std::unique_ptr<legacy_palette> record);
// Disposes of the record's window and drops the record; nothing for an id
// without one.
void remove_legacy_palette(int16_t id);
// The record of an id; null for an id without one and past the table's end.
legacy_palette* get_palette_record(int16_t id);
// Asks every object of the palette (of its current panel, when it has
// panels) to draw again and invalidates its window; nothing without one.
void redraw_palette_objects(legacy_palette* palette);
// One more than the highest id the table holds (0 when empty).
int16_t legacy_palette_table_size();
// Every record, in the order added.
const std::vector<legacy_palette*>& legacy_palette_list();
// The palette that holds palette object `object_id`: the window of the
// card (section) of that id, else the palette of that id (a palette read
// from one record is its own root object), else one that lists the id
// among its objects; null for none.
legacy_palette* palette_holding_object(int16_t object_id);

// When forced, or when the window's visibility differs from `show`: shows
// or hides the window and records it; with `update_window_object` the
// window's object follows (palette_record_shown).
void set_palette_record_visible(legacy_palette* palette, bool show, bool update_window_object,
                                bool force);
// The palette's Window menu item is checked while its window is visible;
// for an id of a custom palette's card (47 on) its item in the custom
// palettes menu follows too (update_custom_palette_menu_check).
void update_palette_menu_check(int16_t id);
// The palette's own check and that of every card it holds.
void update_subpalette_menu_checks(legacy_palette* palette);
// Every palette's, then every custom palette's.
void update_all_palette_menu_checks();

// Announced by set_palette_record_visible with an update of the window
// object: the palette and what it now shows. The window objects are the
// shell's; it listens.
inline bw::signals::Signal<legacy_palette*, bool> palette_record_shown{"palette_record_shown"};

// Announced by new_palette_record (a custom palette's window, a card moved
// to a window of its own) once the record and its window are in the table:
// the shell hangs on it the window object that draws it, takes its clicks
// and closes it, as it does for the compiled palettes it builds itself.
inline bw::signals::Signal<legacy_palette*> palette_record_made{"palette_record_made"};

// Announced by remove_legacy_palette and dispose_legacy_palettes for each
// record whose window is about to be disposed: whatever hangs on the
// window (the shell's window objects) lets go of it first.
inline bw::signals::Signal<legacy_palette*> palette_record_disposing{"palette_record_disposing"};

// Disposes every record's window and empties the table.
void dispose_legacy_palettes();
