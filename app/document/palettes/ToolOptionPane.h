// The option pane of the brush-like tools in the controls palette (legacy
// palette 3): when the tool or the brush variant changes, the controls added
// by the last rebuild are removed from the current tool's pane and a new row,
// chosen by the brush variant's method and stroke mode, is laid out after the
// pane's fixed items. The palette calls the rebuild with its record and its
// own objects (LegacyPaletteObjects.h).
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "app/document/model/LegacyPaletteObjects.h"
#include "app/document/palettes/PaletteObjectRecords.h"
#include "foundation/TVXStringUTF8.h"

// Items added by a rebuild carry this flag; fixed items do not.
constexpr uint32_t kDynamicPaneItem = 0x80000;
constexpr int16_t kControlsPaletteId = 3;
// String table of the control labels, indexed by control code.
constexpr int16_t kPaneLabelStringTable = 9877;
// A separator's size in the pane.
constexpr int16_t kPaneSeparatorHeight = 28;

// Lowers the slider flag (tests).
void reset_tool_option_pane_for_tests();

// The pane id of a tool id (brush 4, dodge 23, burn 24, cloner 21, rubber
// stamp 20, eraser 22); 0 for tools without a pane.
int16_t tool_option_pane_id(int16_t tool_id);
// The resource of a control code 1..23; 0 for other codes.
int16_t pane_control_resource(int16_t code);
// The nine places of the pane's row for a method, second method value and
// stroke mode: control codes, 0 a separator, -1 the end.
std::array<int16_t, 9> tool_option_codes(int16_t method, int16_t second_method, int16_t mode);

// Raised while a pane other than the brush's and the cloner's is built;
// sliders read it when they are built.
bool tool_option_slider_flag();

// Whether the effective brush variant (a substituted tool's, or the current
// one) shows its optional controls (codes 4 and 5), which the brush library
// sets; shown until it says otherwise.
void set_variant_optional_controls_shown(bool shown);
bool variant_optional_controls_shown();

// Rebuilds the current tool's pane of the controls palette (after the tool
// or the brush variant changed or was reloaded); nothing without the
// palette.
void build_tool_option_pane(palette_record* controls_palette, LegacyPaletteObjects& objects);

// Unlinks, disposes of and deletes the pane's dynamic items.
void remove_dynamic_pane_items(palette_record* palette, palette_section_record* pane);
// Each adds one item after `previous` at x and answers it (null when nothing
// was added); x advances by the item's width.
palette_object* add_pane_separator(LegacyPaletteObjects& objects, palette_record* palette,
                                   palette_section_record* pane, palette_object* previous,
                                   int32_t* x);
palette_object* add_pane_label(LegacyPaletteObjects& objects, palette_record* palette,
                               palette_section_record* pane, palette_object* previous, int32_t* x,
                               const TVXStringUTF8& text);
palette_object* add_pane_control(LegacyPaletteObjects& objects, palette_record* palette,
                                 palette_section_record* pane, palette_object* previous, int32_t* x,
                                 int16_t resource_id);
// Flags the item dynamic, lets it initialise, numbers it from the pane's
// running count, moves it to x and centres it in the palette's height,
// advances x by its width and links it after `previous`.
void place_pane_item(palette_object* item, palette_record* palette, palette_section_record* pane,
                     palette_object* previous, int32_t* x);
