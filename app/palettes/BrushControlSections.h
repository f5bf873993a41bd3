// The brush-controls palette (legacy palette 4) and the brush-control
// panels it can take in as sections: each panel is a palette of its own
// (its window and objects) and also a state of palette 4 of the panel's
// id, which holds the panel's objects while the panel is docked there.
// Palette 4's sections keep their objects 33 pixels below the palette's
// top, under the strip that names the section shown.
//
// A palette can be hosted in another area's window (move_palette_into_window):
// its section objects then lie in that window's coordinates and that
// window's owner draws them and routes their clicks; the palette window
// code leaves the window alone and an object's "draw now" becomes an
// invalidation of its place there.
//
// Docking moves the panel's own objects (in their order) into the section,
// and undocking moves exactly those back: a section's objects of its own
// stay where they are. Main thread only.
#pragma once

#include <cstdint>

#include "app/palettes/LegacyPaletteTable.h"
#include "platform/toolbox/window.h"

struct compiled_palette_state;

inline constexpr int16_t kBrushControlsPaletteId = 4;
inline constexpr int16_t kBrushControlsSectionTop = 33;

// True, with the record and the state of that id, when the palette of
// `palette_id` has a section (state) of `panel_id`.
bool find_palette_section(int16_t palette_id, int16_t panel_id, legacy_palette** palette,
                          compiled_palette_state** section);

// The panel's objects into the section of `brush_controls`, placed below
// the section strip, and the section sized to the panel. Nothing when the
// panel is docked already or either side is missing.
void dock_panel_into_section(legacy_palette* panel, legacy_palette* brush_controls,
                             compiled_palette_state* section);
// The objects docking moved, back into the panel at their own places.
void undock_panel_from_section(legacy_palette* brush_controls, compiled_palette_state* section,
                               legacy_palette* panel);
bool panel_is_docked(const legacy_palette* panel);
// A record about to go (palette_record_disposing): what is docked from it
// or into it is no longer (the objects go with the palette that holds
// them).
void forget_docked_panels_of(legacy_palette* palette);

// A palette's height (its size record, else its window's content), and a
// vertical resize: the record, the window and the objects that follow the
// palette's bottom.
int16_t palette_height(const legacy_palette* palette);
void resize_palette_height(legacy_palette* palette, int16_t dv);

// Hands the palette's section objects to `window`, moved by (dh, dv); with
// a null window or back in its own window (hosted false) the palette is
// its own window's again.
void move_palette_into_window(legacy_palette* palette, bw::platform::WindowRef window, int16_t dh,
                              int16_t dv, bool hosted);

// The palette's state of an id; null for none.
compiled_palette_state* palette_state_of(legacy_palette* palette, int16_t id);
// Makes the state the palette's current section (its id and entry).
void set_current_palette_state(legacy_palette* palette, compiled_palette_state* state);

// Tests: no panel docked.
void reset_brush_control_sections_for_tests();
