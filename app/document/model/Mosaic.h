// A document's mosaic: tiles, each a polygon of one flat colour, laid over a
// background of grout colour. The tiles are vector data beside the raster
// canvas (the pixels are only their rendering), so they can be recoloured,
// erased, rendered again, scaled with the image and saved with the
// document ('MOSA' chunk of the native format).
//
// Every record lives in the mosaic's record store (VlrStore.h). The canvas
// holds the tile ring in `mosaic_lists[kMosaicTileRing]` (laying order, new
// tiles appended) and the style ring in `mosaic_lists[kMosaicStyleRing]`; the
// grout colour is the canvas's `paper_colour` (undo swaps it there), and the
// coverage picture the renderer works in is `mosaic_coverage`, made on
// demand. `free_mosaic_lists` gives it all back with the document.
//
// Coordinates are picture coordinates in 16.16 fixed point. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/services/Status.h"
#include "rip/Lists.h"

class canvas;

inline constexpr int kMosaicTileRing = 0;
inline constexpr int kMosaicStyleRing = 1;
// Vertex counts a stored tile may have (shape, outline).
inline constexpr int16_t kMosaicMaxVertices = 1000;

struct TilePoint {
  int32_t x;
  int32_t y;
};

// Followed in its block by n + 1 TilePoint: vertex n repeats vertex 0.
struct TilePolygon {
  ListLinks links;  // while polygons are collected in lists
  int16_t n;
  int32_t bounds[4];  // xmin, ymin, xmax, ymax
};

inline TilePoint* tile_vertices(TilePolygon* p) {
  return reinterpret_cast<TilePoint*>(p + 1);
}
inline const TilePoint* tile_vertices(const TilePolygon* p) {
  return reinterpret_cast<const TilePoint*>(p + 1);
}

struct MosaicTile {
  ListLinks links;  // the document's tile ring
  TilePolygon* shape;
  TilePolygon* outline;  // the shape grown by the grout width
  uint32_t colour;       // 0x00RRGGBB
  int16_t style_id;
  uint16_t flags;  // bit 0: selected
};

// The eight values a tile was laid with, all 16.16, in stored order.
enum TileStyleValue {
  kStyleWidth,
  kStyleLength,
  kStylePressure,
  kStyleGrout,
  kStyleCutAngle,
  kStyleLengthVariation,
  kStyleWidthVariation,
  kStyleGroutVariation,
  kTileStyleValues
};

struct TileStyle {
  ListLinks links;
  int16_t id;  // 1 and up
  int16_t reserved;
  int32_t values[kTileStyleValues];
};

// The settings that shape new tiles (process-wide, 16.16).
struct MosaicSettings {
  int32_t values[kTileStyleValues] = {10 << 16, 8 << 16, 1 << 15, 2 << 16,
                                      16384,    4096,    4096,    20480};
};
MosaicSettings& mosaic_settings();
void reset_mosaic_for_tests();

inline MosaicTile* tile_of(ListLinks* l) {
  return reinterpret_cast<MosaicTile*>(l);
}
inline TileStyle* style_of(ListLinks* l) {
  return reinterpret_cast<TileStyle*>(l);
}

// Records of the mosaic's store; null when it is full.
MosaicTile* vlr_new_record();
TilePolygon* vlr_new_polygon(int32_t n);  // null for n outside 0..kMosaicPolygonLimit
TilePolygon* copy_tile_polygon(const TilePolygon* p);
TileStyle* vlr_new_style_record();
// Frees the tile's polygons and the tile.
void vlr_free_record(MosaicTile* tile);
// The largest polygon the store can hold in one page.
int32_t mosaic_polygon_limit();

void polygon_compute_bounds(TilePolygon* p);
void polygon_reverse(TilePolygon* p);
// 1 when the trapezoid sum is 0 or more; reverses the polygon when that
// differs from `want`. Answers the orientation it had.
int polygon_orient(TilePolygon* p, int want);
// Twice the enclosed area in square pixels (16.16), clamped to 32767.
int32_t polygon_area2(const TilePolygon* p);
bool point_in_polygon(TilePoint pt, const TilePolygon* p);

MosaicTile* find_tile_at_point(canvas* c, TilePoint pt);
// The id of the style with these values, made (1 + the largest id) when
// none has them; -1 when the store is full.
int16_t find_or_add_tile_style(canvas* c, const int32_t values[kTileStyleValues]);
TileStyle* find_tile_style(canvas* c, int16_t id);
int32_t count_tiles(const canvas* c);
void append_tile(canvas* c, MosaicTile* tile);

// The coverage picture, made at the canvas size (or made again) with every
// pixel 0xFF000000; false, with no picture, when memory fails.
bool alloc_tile_coverage(canvas* c);
// Before the canvas is resampled from old to new size.
void scale_mosaic(canvas* c, int32_t old_height, int32_t old_width, int32_t new_height,
                  int32_t new_width);
void translate_tile_polygon(TilePolygon* p, int32_t dx, int32_t dy);
// Every tile's shape and outline moved by (dx, dy) (16.16): the canvas grew
// or shrank at its top or left, and the tiles keep their place on the image.
void translate_mosaic(canvas* c, int32_t dx, int32_t dy);
// The canvas's tile ring (with the tiles' polygons) and style ring copied
// into `rings` (two list heads, set up here), in their order: what a
// rescale changes, kept whole for its undo. False, with both rings left
// empty, when the store is full.
bool copy_mosaic_rings(const canvas* c, ListLinks rings[2]);
// Frees the records of rings made by copy_mosaic_rings (or taken from a
// canvas); the rings are left empty.
void free_mosaic_rings(ListLinks rings[2]);
// Tiles, styles and the coverage picture go; the rings are left empty.
void free_mosaic_lists(canvas* c);

// The 'MOSA' block of the document (big-endian; 8 bytes without tiles).
// False when the memory for it cannot be had: no chunk is written then.
bool write_mosaic_chunk(const canvas* c, std::vector<uint8_t>* out);
// Reads a 'MOSA' block into the document's rings. An unknown version fails
// (message 558). Implausible vertex counts (558) or a full store (11) stop
// the read at that tile and keep the tiles before it: the answer is then
// success with `*warning` set to what stopped it, for the caller to show.
Status read_mosaic_chunk(canvas* c, const uint8_t* data, size_t size, Status* warning);
