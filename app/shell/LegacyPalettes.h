// The window side of the older palettes: their windows' behaviour as window
// objects of kind wk_compiled_palette (drawing, close, drag with edge
// snapping and attached groups, collapse), the two bars that dock at the top
// of the main display, and the margins that docked framework palettes take
// from the document windows.
//
// The palettes come from compiled interface resources, which only the
// feature "CompiledInterfaces" (off by default) uses; without it
// load_compiled_palettes builds nothing and the palette table stays empty,
// and layout_legacy_palettes computes the desk margins instead of the bars
// when "Adjust-DeskWnd-To-Docked-Framework" is on.
//
// Rectangles are global. A window's structure is its content and the frame
// around it (app/palettes/PaletteWindows.h).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>
#include "app/palettes/ActiveField.h"

#include "app/palettes/CompiledPalette.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/PaletteObject.h"
#include "app/palettes/PaletteWindows.h"
#include "foundation/VXResourceFiles.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/region.h"
#include "platform/toolbox/window.h"

struct window_object;

inline constexpr size_t kMaxPaletteGroup = 25;
inline constexpr int32_t kDockedBarHeight = 36;
inline constexpr int32_t kUndockedBarWidth = 900;
// The cursor shown over the toolbox while the brush is busy.
inline constexpr int16_t kBusyCursorId = 154;

// (The windows' structure, moves and edge snapping:
// app/palettes/PaletteWindows.h.)

// The palettes attached to `palette` (itself first): those whose windows
// stack flush above or below, or beside, a member of the group, at most
// kMaxPaletteGroup of them.
std::vector<legacy_palette*> attached_palette_group(legacy_palette* palette);

// The docked bars (with "CompiledInterfaces") or the desk margins (without,
// with "Adjust-DeskWnd-To-Docked-Framework").
void layout_legacy_palettes();

struct DeskMargins {
  int32_t top = 0, left = 0, bottom = 0, right = 0;
};
const DeskMargins& desk_margins();
// rect less the margins the docked framework palettes take.
void apply_desk_margins(bw::platform::RegionRect& rect);

// A palette window of the table, its window object attached: `shown` and
// `open` from the palette's saved state. Null when the window cannot be made
// or the table holds the id already.
legacy_palette* new_compiled_palette(int16_t id, const bw::platform::RegionRect& content,
                                     bool side_title);
// The window object of a compiled palette (drawing, clicks, close, drag,
// grow and zoom) hung on a record the palettes made with its window (a
// custom palette: palette_record_made); nothing when it has one already.
void give_palette_window_object(legacy_palette* palette);
// The palette of a compiled palette's window object; null for other kinds.
legacy_palette* compiled_palette_of(const window_object* object);

// The window of a compiled palette: placed at the main display's top left
// below the menu bar with the palette's size, its objects attached, its
// window object's `shown` and `open` from the state saved in the kept
// layout (palette 4 starts collapsed and hidden; the window shown when it
// was saved shown), the toolbox and the bars collapsed as saved, and the
// window sized to the palette's current size.
// Null when the table holds the id already.
legacy_palette* add_compiled_palette(std::unique_ptr<compiled_palette> content);

// Asks every object of the palette (of its current panel, when it has
// panels) to draw again and invalidates the window; with `resize` the
// window takes the palette's current size (collapsed only when it has a
// collapsed size).
void redraw_legacy_window(legacy_palette* palette, bool resize);

// The start-up phase of the compiled palettes: with "CompiledInterfaces"
// off (the default) there is nothing to build. With it on, every 'Z7PA'
// resource of the file becomes a palette window; one that cannot be read is
// reported (report_failure) and left out, and the others still come; when
// any was there, the palettes-hidden flag takes the kept layout's value.
// Only the application's palette file (the interface file, else the
// application's resources) is read: any other says "Custom palettes are
// dead" and gives no palette. Each palette takes the state its record in
// the kept layout holds (collapsed for the toolbox and the bars, shown and
// open for all); the property bar and the end of the loading choose the
// brush tool.
// Then the palettes with panels of the kept layout are built
// (build_panelled_palettes). Never fails.
bool load_compiled_palettes(ResFileRefNum file);

// When palettes are shown, with "CompiledInterfaces" on: the palettes with
// panels of the kept layout that do not exist yet (their cards came later,
// as a workspace's custom palettes do) are made, the drawer's width, and
// laid out.
void relayout_compiled_palettes();

// Clicks in a compiled palette go to its objects, then to those of its
// current panel, the topmost (last) first, each only when it takes clicks
// and its hit test holds, until one takes it; while the brush is busy (its
// cursor then kBusyCursorId) and while the custom-palette picker waits for
// a menu choice the toolbox's panels alone take clicks.
// Connected to the brush tool's brush_click_busy from the shell's wiring.
void note_brush_click_busy(bool busy);

// The palette text field that has the keyboard is app/palettes/ActiveField.h;
// a click in a compiled palette ends its editing.

// Draws the part of a palette window under `rect` (window coordinates) at
// once; connected to palette_object_draw_now from the shell's wiring.
void draw_palette_rect_now(legacy_palette* palette, QDRect rect);

// A palette's window is about to go: its window object leaves the window
// list and is dropped (and its text field, when active, is no longer).
// Connected to palette_record_disposing from the shell's wiring.
void forget_compiled_palette_window(legacy_palette* palette);

// Tests: no margins; the window objects of the compiled palettes go with the
// palette table (reset_palettes_for_tests).
void reset_legacy_palettes_for_tests();
