// The mosaic's renderer: it scan-converts one tile shape at a time into the
// document's coverage picture with 4 x 4 supersampling, and the compositing
// steps paint the canvas from it: the tile colour where the coverage is
// full, grout blended with the tile colour along the edges, grout elsewhere.
// The coverage picture keeps 255 minus the coverage in each pixel's top
// byte (0xFF000000: not covered) and is set back to that right after each
// tile, so it is empty between tiles.
//
// The buffers (a bucket per sub-scanline, the edge pool, the per-pixel
// counters of the row being swept and the row buffer) are made once per
// canvas size; the edge pool and the crossing list grow when a shape needs
// more (a stored tile may have 1000 vertices), so no shape writes past them
// and no crossing of a sub-scanline is dropped. Drawing is the main
// thread's; the bytes do not depend on any thread count.
#pragma once

#include <cstdint>

#include "app/document/model/Mosaic.h"
#include "app/services/Status.h"
#include "platform/toolbox/qd.h"

// Entries of string table 1: the progress titles.
inline constexpr int16_t kRerenderProgressEntry = 469;
inline constexpr int16_t kTileMaskProgressEntry = 470;
// The title of a mask made from the tiles (string table 400).
inline constexpr int16_t kTileMaskNameTable = 400;
inline constexpr int16_t kTileMaskNameEntry = 100;
// Alert shown when no mask channel can be added.
inline constexpr int16_t kTileMaskAlert = 591;

// Frees old buffers and makes them for the canvas; false (nothing kept) when
// memory fails.
bool alloc_tile_renderer(canvas* c);
bool tile_renderer_ready(const canvas* c);
void free_tile_renderer();

// The pixel rectangle a 16.16 bounds box {xmin, ymin, xmax, ymax} covers,
// rounded outward.
QDRect tile_bounds_rect(const int32_t bounds[4]);

// Adds the shape's coverage into the coverage picture (made when missing);
// false when the shape lies wholly outside the canvas or nothing can be
// drawn. *out_rect: the pixels written.
bool render_tile_coverage(canvas* c, const TilePolygon* shape, QDRect* out_rect);
// Paints the covered pixels of `rect` (within `clip`) with `colour` over the
// grout and sets the coverage rows of `rect` back to empty. The canvas
// pixels keep their top byte (the selection).
void composite_coverage(canvas* c, uint32_t colour, const QDRect& rect, const QDRect& clip);
// Renders one tile's coverage and paints it within `clip`.
void composite_tile(canvas* c, const MosaicTile* tile, const QDRect& clip);

// Fills the colour bytes of the rectangle of the canvas with the grout
// colour and paints every tile whose shape meets it; with progress (string
// table 1, entry 469) when asked. Invalidates the rectangle in the views.
void rerender_tiles(canvas* c, const QDRect& rect, bool with_progress);
void rerender_all_tiles(canvas* c, bool with_progress);

// A new mask channel with every tile's coverage in it (current and shown).
// Alert 591 when no channel can be added.
Status render_tiles_into_mask(canvas* c);

// The messages of coverage that cannot be drawn, as told (tests).
int32_t tile_render_message_count();
void reset_tile_renderer_for_tests();
