// Which palette windows are visible: the `shown`, `open` and `reshow` flags
// of the palettes' window objects (WindowList.h) and the palettes-hidden
// flag (menu_flags().palettes_hidden, which the "Toggle Palettes" label
// reads). Also the default arrangement of the older palettes, the making of
// their windows with edge snapping while one is moved, and the Window
// menu's toggles of one palette.
//
// A palette (reshow set) is in one of four states:
//
//   state                      shown  open  window
//   closed                     false  false hidden   close, leave_palettes_hidden
//   open                       true   any   visible  toggle_open, show_floating_palettes(true)
//   put away by the command    false  true  hidden   hide_floating_palettes(true)
//   hidden while suspended     true   any   hidden   hide_floating_palettes(false)
//
// So a suspend hides the windows and keeps `shown`, and the resume shows
// exactly those again; the hide-palettes command turns `shown` into `open`,
// and the show that follows brings back the palettes that were shown.
//
// Under the simplified interface ("Scriblo-UI", off by default) the
// framework's own palettes are hidden and shown instead, through their
// visibility registry (app/views/FrameworkPaletteStates.h): hiding all
// remembers which were shown, showing brings those back (or all, when none
// is remembered and none is shown); a resume brings back only what its
// suspend hid; the default arrangement and saved layouts do nothing there.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/PaletteWindows.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/region.h"
#include "platform/toolbox/window.h"

struct window_object;

// The first palette placed in columns by the default arrangement.
inline constexpr int16_t kFirstColumnPaletteId = 6;
// The palette objects whose palettes the default arrangement hides (40 is
// the Info palette; the others are not shipped).
inline constexpr int16_t kHiddenByDefaultObjects[] = {12, 40, 44};
// The band under the display's top that the bars take when palette 3 is
// missing: the toolbox goes one pixel below it.
inline constexpr int32_t kDefaultBandHeight = 51;

// Lookups.
legacy_palette* find_legacy_palette(int16_t id);
bool legacy_palette_visible(const legacy_palette* palette);
window_object* palette_window_object(const legacy_palette* palette);

// The window-level operations: the suspend and resume pass false, the
// hide-palettes command true (see the table above).
void hide_floating_palettes(bool remember);
void show_floating_palettes(bool restore);

// All palettes off and on, as the command does; toggle_palettes is the
// handler of "MenuWindow|Hide_Palettes".
void hide_palettes();
void show_palettes();
void toggle_palettes();

// (The palettes-hidden flag as the windows set it, and the palette windows
// themselves: app/palettes/PaletteWindows.h.)

// Opens or closes one palette (the Window menu's palette items).
void toggle_legacy_palette(legacy_palette* palette);
// Shows (or hides) the window of palette `number` (the Window menu's
// numbers: palette_number_window) and, when shown and asked, brings it
// forward: the library commands' "show_legacy_palette" entry point, which
// answers 1 when there was such a palette with a window and 0 otherwise. A
// palette already in the asked state is not toggled.
int32_t show_legacy_palette(int16_t number, bool show, bool bring_forward);

// With n > 0 the saved layout of the Arrange Palettes menu's n-th layout
// item (app/shell/PaletteLayoutMenu.h); otherwise the
// default arrangement inside `area` (the main display when null): the bars
// at the top, the toolbox below them, palettes 6 onwards in one column down
// the right edge and then one second column to its left, which runs on past
// the display's bottom.
void show_legacy_palettes(int16_t n, const bw::platform::RegionRect* area);

// Where the default arrangement puts the palettes on the desktop: the main
// display below its menu bar, which no palette may cover.
bw::platform::RegionRect palette_arrangement_area();

// The palettes as a new workspace first shows them: the default
// arrangement inside palette_arrangement_area, and every palette of the
// table shown but those the arrangement keeps hidden.
void show_palette_group();

// Every palette window (the floating layer's windows that take clicks)
// whose frame lies wholly off the displays is moved back onto the desktop,
// by the least distance; one partly on a display stays where the user put
// it. A workspace switch, after a layout from another set of displays.
void move_palettes_onscreen();

// The window object of a palette follows set_palette_record_visible (its
// `open` takes the old `shown`); connected from the shell's wiring.
void follow_palette_record_shown(legacy_palette* palette, bool shown);

// The layout item (1-based) that a menu selection (menu id << 16 | item)
// chose in the Arrange Palettes menu; 0 for any other.
int16_t layout_item_number(int32_t menu_selection);

// "MenuWindow|Hide_Palettes" (toggle_palettes) and "MenuWindow|Default";
// from the shell's
// wiring. (The toolbox and bar toggles are the Window menu's palette items,
// PaletteMenuCommands.h.)
void register_palette_commands();

// Tests: no suspend in progress.
void reset_palette_visibility_for_tests();
