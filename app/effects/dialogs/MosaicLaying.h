// Laying tiles along a stroke: the stroke is measured out into alternating
// tile lengths and grout gaps; each tile is a quadrilateral across the
// stroke whose end cuts turn by a random angle (up to the cut-angle
// setting), as wide as the width setting narrowed by the pen pressure, in
// the current colour (or the clone source's under it) with the brush's
// colour variability. It is cut by the tiles already laid and painted at
// once; the stroke's tiles become one "lay_tiles" record and one undo
// entry when it ends. The same walker lays rows along a selection's edge.
//
// All points are picture coordinates in 16.16; pressures 16.16 (1.0 full).
// One stroke at a time, main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "app/document/model/Mosaic.h"

class canvas;

namespace bw::effectsdialogs {

// v x (1 + spread x u), u uniform in [-0.5, 0.5), in 16.16 (draws random16).
int32_t randomize_value(int32_t v, int32_t spread);
// The colour through the current brush's colour variability (unchanged
// when it varies nothing).
uint32_t tile_colour_variation(uint32_t colour);

// One tile from its two ends: each end's centre, unit cut direction and
// width. True when a tile was laid; with `record` it joins the stroke.
bool lay_tile(canvas* c, TilePoint start, TilePoint start_cut, int32_t start_width, TilePoint end,
              TilePoint end_cut, int32_t end_width, bool record);

void tile_walker_start(canvas* c, TilePoint point);
void tile_walker_step(TilePoint point, int32_t pressure);
// Ends the stroke: its tiles are recorded and go into one undo entry.
// Answers how many tiles it laid.
int32_t finish_tile_stroke(canvas* c);

// A sample of a drag in tile-laying mode.
struct MosaicSample {
  TilePoint at;                // picture, 16.16
  int32_t pressure = 0x10000;  // 16.16
  uint32_t ticks = 0;
  bool button_down = true;  // false: the release
};
// Runs one stroke from its samples (the first one is the press) until the
// release or the end of the samples; answers the tiles laid.
int32_t lay_tiles_stroke(canvas* c, const std::function<bool(MosaicSample*)>& next);

// Rows of tiles along the selection's edge, and concentric rows filling it:
// each row one record and one undo entry. False when there is no selection
// to follow.
bool tile_selection_edge(canvas* c);
bool fill_selection_with_tiles(canvas* c);

// Walks a closed ring of points as one row (points visited from the second,
// the first `offset` of the way skipped), then ends the stroke.
int32_t walk_tile_row(canvas* c, const std::vector<TilePoint>& ring, int32_t offset);

void reset_mosaic_laying_for_tests();

}  // namespace bw::effectsdialogs
