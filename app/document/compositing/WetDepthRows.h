// Wet paint, combined depth rows and impasto shading of composited rows.
//
// Between the tile store and the row compositing: undried wet paint is mixed
// into a floater's colour, the depth (impasto) planes of the layer stack are
// combined into one height row, and composited colour is shaded by the
// impasto lighting from that height. The mixing, combining and lighting are
// the rendering layer's (rip/Renderer.h); this code chooses the rows,
// their order and parameters, and keeps the one-line cache that lets a
// top-to-bottom pass build each combined depth line once.
//
// The cache {line, start, count} names the line whose combined depth
// depth_prev_line holds; lines are rows for the row functions and columns
// for the column functions. A caller that switches picture, stop layer or
// direction calls reset_composite_cache first (the exporters do so before
// their first row).
//
// Uses the compositing scratch rows (app/document/FloaterGeometry.h), which
// must be allocated. Main thread only.
#pragma once

#include <cstdint>

class cruiser;
class picture;

// The part of a layer a line touches: `count` pixels at `start` in the
// caller's line, which are the layer's pixels from (column, row) in its own
// planes. For a row (y, x, n): the bounds test is top <= y < bottom and the
// span is clipped to left .. right and to the plane's left edge; for a
// column the same with the axes exchanged. False when nothing is touched.
struct LayerSpan {
  int32_t start = 0;
  int32_t count = 0;
  int32_t column = 0;
  int32_t row = 0;
};
bool clip_layer_span(const cruiser* layer, int16_t y, int16_t x, int16_t count, bool column,
                     LayerSpan* span);

// The wet fringe amount, 16.16 (default 1.0), set by the brush control.
int32_t wet_fringe_amount();
void set_wet_fringe_amount(int32_t amount);

// `count` colour pixels of row y from column x of the floater's colour plane
// (unclipped) into `out`; with a wet-paint record that is not dry and a wet
// plane, that span of the wet plane is mixed in (canvas or layer form).
void get_layer_row_wet(picture* layer, int16_t y, int16_t x, int16_t count, uint32_t* out);
// The same, always in the canvas form (a picture's own base row).
void get_layer_row_wet_paint(picture* p, int16_t y, int16_t x, int16_t count, uint32_t* out);
// Wet paint into a row already read, whenever the floater has a wet-paint
// record and a wet plane (no dryness test); `canvas_form` picks the call.
void apply_wet_paint_span(picture* p, int16_t y, int16_t x, int16_t count, uint32_t* pixels,
                          bool canvas_form);

// The combined depth row of picture P up to (not including) `stop`, for
// `count` pixels of row y from x, into `out`: neutral depth, P's own depth
// when P is visible, each visible layer's depth by its depth method, and the
// visibility bytes lowered under opaque layers without depth.
void composite_depth_row(picture* p, cruiser* stop, int16_t y, int16_t x, int16_t count,
                         uint32_t* out);
// Down column x from row y; P's own depth is added even when P is hidden.
void composite_depth_column(picture* p, cruiser* stop, int16_t y, int16_t x, int16_t count,
                            uint32_t* out);
// The effect preview's processed pixels of its target floater: the pixel at
// canvas point (x, y) is pixels[(y - top) x stride + (x - left)], for
// points inside the width x height area from (left, top).
struct PreviewPixels {
  picture* target = nullptr;
  const uint32_t* pixels = nullptr;
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
  bool holds(int32_t x, int32_t y) const {
    return pixels && x >= left && x < left + width && y >= top && y < top + height;
  }
  const uint32_t* at(int32_t x, int32_t y) const {
    return pixels + (y - top) * stride + (x - left);
  }
};
// composite_depth_row with P's own depth added even when P is hidden, the
// preview's target taking the top bytes of its visibility step from the
// processed pixels.
void composite_depth_row_preview(picture* p, const PreviewPixels& preview, int16_t y, int16_t x,
                                 int16_t count, uint32_t* out);
// shade_composited_row (opaque form) with the preview's depth rows.
void shade_preview_row(picture* p, const PreviewPixels& preview, int16_t y, int16_t x,
                       int16_t count, uint32_t* out);

// The depth row of one floater alone.
void layer_depth_row(picture* layer, int16_t y, int16_t x, int16_t count, uint32_t* out);

// Shades composited row y (columns x .. x + count - 1 in `out`) by P's
// impasto when P has a depth plane, shows impasto and has a lighting map.
// `opaque` selects the opaque form of the lighting call.
void shade_composited_row(picture* p, cruiser* stop, int16_t y, int16_t x, int16_t count,
                          uint32_t* out, bool opaque);
// The same down column x (rows y .. y + count - 1), per pixel through the
// lighting map, weighed by each pixel's visibility.
void shade_composited_column(picture* p, cruiser* stop, int16_t y, int16_t x, int16_t count,
                             uint32_t* out);

// A floater's row with wet paint and, when P shows impasto and the floater
// is P or has a depth method, shaded by the floater's own depth.
void get_layer_row_impasto(picture* p, picture* layer, int16_t y, int16_t x, int16_t count,
                           uint32_t* out);

// Empties the impasto line cache; returns -1.
int32_t reset_impasto_line_cache();

struct ImpastoLineCache {
  int32_t line = -1;
  int32_t start = -1;
  int32_t count = -1;
};
ImpastoLineCache impasto_line_cache();

// Restores the wet fringe amount and empties the cache (tests).
void reset_wet_depth_rows_for_tests();
