// The Canvas Size dialog of the layout files ("Canvas Size"): a new width
// and height for the canvas, in pixels, inches or centimetres, starting
// from the present ones. It answers what to add at each edge: what the
// width or height gains (or loses) is shared between its two edges, the
// odd pixel going to the right and bottom.
//
// The feature switch "SimpleCanvasSize" chooses it over the older dialog
// of edge amounts. Main thread only.
#pragma once

#include <cstdint>

struct SimpleCanvasSizeAnswer {
  int16_t top = 0, left = 0, bottom = 0, right = 0;
};

// Whether Canvas Size asks through this dialog ("SimpleCanvasSize").
bool simple_canvas_size_dialog_chosen();

// The edges for a new size (16.16 pixels, rounded to the nearest pixel)
// from the present one: each difference halved toward zero, the rest to the
// right and bottom.
SimpleCanvasSizeAnswer simple_canvas_size_edges(int32_t width, int32_t height, int32_t new_width,
                                                int32_t new_height);

// Runs the dialog for a picture `width` x `height` at `resolution` pixels
// per inch: true when OK ended it, and then `answer` is written; false when
// cancelled or without the layout.
bool run_simple_canvas_size_dialog(int32_t width, int32_t height, double resolution,
                                   SimpleCanvasSizeAnswer* answer);
