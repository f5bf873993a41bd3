// Small services around the layer tree that the layer commands and their
// enablers ask for: selection and visibility counts, the first shape, walks
// over every floater, cutting a layer's planes down to its bounds, and the
// cursor of the path, shape and text tools (which also flips the controls
// palette to its layer page while the command key is held).
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/document/model/FloaterWalk.h"
#include "platform/os/signals.h"
#include "rip/GeometryTypes.h"

class canvas;
class layer;

// No selected floater below the picture is anything but a pixel layer or a
// closed group holding only pixel layers (open groups are looked into).
bool selected_layers_are_pixel_only(cruiser* p);
// Selected floaters below the picture, looking into open groups and pixel
// layers with children.
int32_t count_selected_floaters(cruiser* p);
// Floaters of the forward layer walk whose hidden flag is clear.
int32_t count_visible_layers(cruiser* p);
// The selection walk of the current picture with the inherited flag set, so
// that every floater is passed.
void for_each_floater(const FloaterVisitor& callback);
// The first shape in walk order (containers searched first); null when none.
bool find_first_shape(cruiser* p, cruiser** found);
// Steps the iterator until a pixel layer (kind 0); null at the end.
cruiser* next_pixel_layer_forward(LayerIterator* it);

// Cuts the layer's planes down to its (recomputed) bounds: the content moves
// to the planes' top-left, the plane size becomes the bounds' size, the
// origin the bounds' top-left, and whole tiles beyond are removed at the
// right and bottom. False when a row buffer could not be had (nothing
// changed then) or the layer has no colour plane.
bool trim_layer_to_bounds(layer* l);

// Cursor ids of the vector tools.
constexpr int16_t kCursorNoChange = -1;
constexpr int16_t kCommandKeyModifier = 0x100;

struct VectorToolEvent {
  int16_t modifiers = 0;         // 0x100: the command key is held
  LongPoint where{0, 0};         // canvas pixels
  const void* native = nullptr;  // handed to the shape-pen tools' cursor
};

// Sets the cursor of the current tool for the event (path, shape and text
// tools call it from their cursor and key handlers). With the command key
// held it wants the controls palette's layer (or nothing-selected) pane
// shown, and the saved pane back when the key is let go.
void adjust_vector_tool_cursor(const VectorToolEvent& event);

// The pane the controls palette (legacy palette 3) shows, which that
// palette sets; -1 while there is no such palette.
int16_t controls_palette_pane();
void set_controls_palette_pane(int16_t pane);
// The vector tools want that pane of the controls palette shown.
inline bw::signals::Signal<int16_t> controls_palette_pane_wanted{"controls_palette_pane_wanted"};
// The cursor id the current tool shows for the event, before any command
// page handling.
int16_t vector_tool_cursor_id(const VectorToolEvent& event);

// The command-page state of the controls palette (tests).
struct VectorCursorState {
  uint8_t command_page_shown = 0;
  int16_t saved_pane = -1;  // -1: none saved
};
VectorCursorState& vector_cursor_state();
void reset_vector_cursor_for_tests();
// No controls palette (tests).
void reset_controls_palette_pane_for_tests();
