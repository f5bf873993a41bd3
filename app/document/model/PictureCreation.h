// Making usable pictures: a new document canvas with its default view,
// resolution and first channel entry; emptying or resizing the current
// canvas; plain layers and margin layers, whose planes keep a 50-pixel margin
// around the canvas in whole 240-pixel tiles and grow or shrink on demand;
// a layer's bounds recomputed from its content; filling a rectangle of a
// layer's planes; and a text dump of a picture's planes for debugging.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/Picture.h"
#include "rip/GeometryTypes.h"

constexpr int32_t kMaxPictureSide = 16382;
constexpr int16_t kLayerMargin = 50;
// The widest and tallest plane a layer can have: its sides are kept in
// 16-bit words after rounding up to whole 240-pixel tiles, so 136 tiles.
constexpr int32_t kMaxLayerSide = (0x7FFF / 240) * 240;
// Whether a layer over [low, high) on one axis, with its margin and the
// canvas origin (a margin layer always covers the canvas), can have a plane
// within kMaxLayerSide. Used to refuse a script rectangle up front.
constexpr bool layer_span_fits(int32_t low, int32_t high) {
  const int32_t a = low < 0 ? low : 0;
  const int32_t b = high > 0 ? high : 0;
  return low < high && b - a + 2 * kLayerMargin <= kMaxLayerSide;
}
constexpr float kDefaultResolution = 72.0f;

// Why the last CreatePicture, NewPicture, reset_canvas or new_layer call
// returned null.
enum class PictureError : uint8_t { kNone, kBadSize, kOutOfMemory, kNoCanvas };
PictureError last_picture_error();

// A new document canvas, or null: sides outside 1..16382 (nothing made) or
// memory short (nothing left behind). `path` (UTF-8) gives the name (its
// last component) and folder; `source`, when it holds a tile picture, is
// shared as the colour plane, else a new one is filled with `fill`. With
// `busy_cursor` the busy cursor is shown and left for the caller to restore
// on success.
canvas* CreatePicture(int32_t height, int32_t width, const char* path, const TilePictureRef* source,
                      uint32_t fill, bool busy_cursor);
// CreatePicture announces the document, complete but for the per-thread
// scratch tiles, before it returns it.
inline bw::signals::Signal<canvas*> document_created{"document_created"};
// CreatePicture that always makes a new colour plane.
canvas* NewPicture(int32_t height, int32_t width, const char* path, uint32_t fill,
                   bool busy_cursor);
// Empties the current canvas (undo and redo always; with a new size or
// `force` also its floaters, friskets, annotations, channels and selection)
// and gives it the new size; the same canvas object, or null.
canvas* reset_canvas(int32_t height, int32_t width, bool force);

// A new plain layer with a colour plane filled with `fill`; null for a side
// of 0 or less (or beyond 16-bit coordinates) or when memory is short.
layer* new_layer(int32_t height, int32_t width, uint32_t fill);
// Sets up a constructed layer; the layer, or null.
layer* init_layer_planes(layer* l, int32_t height, int32_t width, uint32_t fill);
inline layer* init_layer(layer* l, int32_t height, int32_t width, uint32_t fill) {
  return init_layer_planes(l, height, width, fill);
}
// A margin layer for rectangle `r` of canvas pixels, placed at the corner of
// its planes (origin_h, origin_v); without a canvas a plain layer of r's
// size at r's corner.
layer* new_layer_for_rect(canvas* c, const QDRect& r, uint32_t fill);
// Grows or shrinks a margin layer's planes (kinds 0, 4, 5) by whole tiles so
// that they reach at least 50 pixels beyond every canvas edge and drop only
// empty tiles. A failed colour-plane resize changes nothing.
void fit_margin_layer_to(layer* l, int32_t canvas_height, int32_t canvas_width);
// The same with the current canvas's size.
void fit_margin_layer(layer* l);

// The tile extent of the picture's content {first row, first column, last
// row, last column}; false when no plane has any.
struct TileExtent {
  int16_t first_row = 0, first_column = 0, last_row = 0, last_column = 0;
};
bool layer_content_tiles(picture* p, TileExtent* out);
// Narrows `rect` (plane pixels) to the pixels that differ from the plane's
// fill value under `mask`; false when there are none.
bool shrink_to_content(TilePictureRef& plane, QDRect* rect, uint32_t mask);

// Recomputes a pixel, watercolour or liquid-ink layer's bounds from its
// content (the canvas bounds when it has none).
void update_layer_bounds(cruiser* floater, bool keep_mask);
// Fills the rectangle (plane pixels) of the layer's planes: the colour plane
// with `value` (with `whole_pixels`) or with its colour bytes keeping each
// pixel's top byte, and the extra planes with their empty values.
void fill_layer_rect(layer* l, const QDRect& rect, uint32_t value, bool whole_pixels,
                     bool show_progress);
// Writes `heading` and each valid plane's description to the file at `path`
// (appending or replacing), saved whole; false, the file as it was, when it
// cannot be written.
bool dump_picture_planes(picture* p, const char* path, const char* heading, bool append,
                         int32_t row_limit);

// The current paper colour new documents take (0x606060 at start).
uint32_t current_paper_colour();
void set_current_paper_colour(uint32_t colour);
