// The composition grids of a canvas (golden-ratio grid and layout grid)
// kept on the same part of the picture when the canvas is resized, flipped
// or rotated, and the layout grid's exchange record of the native document
// format.
//
// Both grids store their centre relative to the canvas (0 the middle,
// -0.5 / +0.5 the edges) and their size as a fraction of a side.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/document/model/Picture.h"
#include "platform/os/signals.h"

// The layout grid's settings. The canvas record keeps only the enabled
// flag (layout_grid_settings.enabled); the rest is held here per canvas.
// A grid made for a canvas has the defaults: hidden, thirds of the whole
// picture at full opacity.
struct LayoutGrid {
  uint8_t byte_0 = 0;   // the horizontal count follows the vertical one
  int16_t word_0 = 3;   // vertical lines' divisions
  int16_t word_1 = 3;   // horizontal lines' divisions
  uint8_t linked = 0;   // the horizontal size follows the vertical one
  double cell_v = 100;  // percent of the canvas height
  double cell_h = 100;  // percent of the canvas width
  double centre_h = 0;
  double centre_v = 0;
  double angle = 0;
  uint8_t byte_1 = 1;  // vertical lines shown
  int32_t long_0 = 0x0045398C;
  uint8_t byte_2 = 1;  // horizontal lines shown
  int32_t long_1 = 0x00016F3E;
  int16_t word_2 = 100;  // opacity, percent
};
// The canvas's layout grid (made on first use); forget drops it when the
// canvas goes.
LayoutGrid& layout_grid(const canvas* c);
void forget_layout_grid(const canvas* c);

// The exchange record (76 bytes, machine order as the document reader and
// writer use it).
constexpr size_t kLayoutGridRecordBytes = 76;
void set_layout_grid_settings(canvas* c, const uint8_t record[kLayoutGridRecordBytes]);
// Answers the enabled flag.
bool get_layout_grid_settings(const canvas* c, uint8_t record[kLayoutGridRecordBytes]);

void reset_composition_grids_for_tests();

// A canvas's composition grids (the golden grid or the layout grid)
// changed with the canvas, or came back with an undone snapshot: their
// controls show them again.
inline bw::signals::Signal<> composition_grids_changed{"composition_grids_changed"};

// After the canvas got its new size; amounts added (negative: removed).
void golden_grid_canvas_resized(canvas* c, int16_t top, int16_t left, int16_t bottom,
                                int16_t right);
void layout_grid_canvas_resized(canvas* c, int16_t top, int16_t left, int16_t bottom,
                                int16_t right);
void golden_grid_canvas_flipped(canvas* c, bool horizontal);
void layout_grid_canvas_flipped(canvas* c, bool horizontal);
// After the canvas got its new size; angle in radians.
void golden_grid_canvas_rotated(canvas* c, double angle, int16_t old_width, int16_t old_height);
void layout_grid_canvas_rotated(canvas* c, double angle, int16_t old_width, int16_t old_height);
