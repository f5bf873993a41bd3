// Resizing an older palette by dragging its bottom-right corner: the size
// range, the live tracking, and the content rectangle of a palette window.
//
// Limits without a section: a palette with flag bit 1 is at least 31 x 226
// (the scroll bars' 15 plus 16 high, plus 211 wide); another at least the
// union of its objects' rectangles (a section counted 200 high, a panelled
// palette's scroll bars left out), plus 12 each way without panels. At most
// the palette's width and expanded height without panels; with panels 270
// wide (285 with flag bit 1) and its current height.
//
// A palette with panels whose objects hold exactly one section (a score
// card) resizes through it: the section narrows the limits (at least 200
// wider than the frame around the content, never less high than the room
// above and below it, never higher than the content there is to show),
// adjusts each proposed size, follows each change (its grow) and the
// window is laid out and drawn again. A drawer's scroll bar object follows
// each change along the window's right edge (update_palette_scroll_bar).
//
// The size follows the mouse unclamped and is clamped at every step, so
// moving back and forth past a limit does not drift.
//
// Main thread only; track_palette_resize holds it until the button is up.
#pragma once

#include <cstdint>

#include "app/palettes/LegacyPaletteTable.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/region.h"

class palette_obj_base;

// Flag bits of a palette beside those of the table.
inline constexpr uint32_t kPaletteFixedExtents = 1u << 1;
inline constexpr uint32_t kPaletteHorizontalScrollBar = 1u << 4;

inline constexpr int32_t kScrollBarSize = 15;
inline constexpr int32_t kPanelledMaxWidth = 270;
inline constexpr int32_t kMaxPaletteExtent = 16000;

// Sizes (top and left 0, the size in bottom and right).
bw::platform::RegionRect palette_min_extent(const legacy_palette* palette);
bw::platform::RegionRect palette_max_extent(const legacy_palette* palette);

// The window's content in its local coordinates: less the vertical scroll
// bar and one pixel at the top for a palette with panels, less the
// horizontal scroll bar with flag bit 4. Empty for no palette or window.
bw::platform::RegionRect legacy_window_content_rect(const legacy_palette* palette);

// Grows the palette's width and expanded height (or, when it shows a
// panel, the panel's) by the deltas and sizes its window to them.
void grow_palette_window(legacy_palette* palette, int32_t height_delta, int32_t width_delta);

// The section that takes part in resizing the palette: its only score card,
// when it has panels; null for none or several.
palette_obj_base* resizing_section(const legacy_palette* palette);
// Resizes from `h`, `v` (local to the palette's window) with the section
// that takes part, if any, and its limits.
void start_palette_resize(legacy_palette* palette, int32_t h, int32_t v);
// Follows the mouse until the button is released, resizing the palette
// within its limits (the section's when `use_limits`). Nothing for a
// palette without the grow box (flag bit 2).
void track_palette_resize(legacy_palette* palette, palette_obj_base* section, bool use_limits,
                          int32_t h, int32_t v);

struct window_object;
// The grow slot of a compiled palette's window object: a mouse-down
// (global) in the grow box starts the resize.
void compiled_palette_grow(window_object* object, const bw::platform::EventRecord& event);
