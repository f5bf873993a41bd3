// Make Tessellation: the document becomes a mosaic whose tiles are the
// triangles of a Delaunay triangulation of points the user places, or the
// Voronoi cells around them, or cells through the triangles' centroids
// (app/effects/classic/Delaunay.h).
//
// While dialog 306 is up the user drags in the document to place points
// along the drag (pairs across it with Command), or adds random, evenly
// spaced or clone-brightness-driven points from the actions pop-up; the
// triangulation is drawn over the view. OK replaces the document's tiles
// with one per triangle or cell, coloured from the clone source or the
// current colour, recorded as "reset_mosaic" and one "lay_tiles" record,
// each step undoable.
//
// It lives with the mosaic's laying (not with the triangulation) because its
// tiles are laid through it. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "app/document/model/Mosaic.h"
#include "app/effects/classic/Delaunay.h"
#include "app/services/Status.h"

class canvas;
struct VlrTable;

namespace bw::effectsdialogs {

inline constexpr int16_t kTessellationDialog = 306;
inline constexpr int16_t kTessellationProgressEntry = 480;
// Alert: the mosaic could not be started on the document.
inline constexpr int16_t kAlertMosaicNotStarted = 20;
inline constexpr int32_t kTessellationCandidates = 500;
inline constexpr int32_t kTessellationMostCandidates = 10000;

// The actions pop-up.
enum class TessellationAction : int16_t {
  kClear = 1,
  kRandom = 2,
  kEven = 3,
  kDarkDense = 4,    // dense where the clone source is dark
  kBrightDense = 5,  // dense where it is bright
};

struct TessellationState {
  VlrTable* table = nullptr;
  bw::effectsclassic::DelaunaySubdivision* subdivision = nullptr;
  int32_t point_count = 0;
  bw::effectsclassic::DelaunayMode display_mode = bw::effectsclassic::DelaunayMode::kCentroidCells;
  bool overlay_active = false;
  int32_t point_spacing = 5 << 16;  // along a drag
  int32_t pair_width = 4 << 16;     // across it, with Command
  int32_t width = 0;                // the document's
  int32_t height = 0;
};
TessellationState& tessellation_state();

// Starts a triangulation for a document of that size (the enclosing
// triangle, no points) and reseeds the shared generator so that the random
// actions repeat; false without memory. tessellation_end frees it.
bool tessellation_begin(int32_t width, int32_t height);
void tessellation_end();

// One point in 16.16 picture pixels: ignored off the canvas; true when the
// triangulation took it (and it was counted).
bool voronoi_add_site(int32_t x, int32_t y);
// Runs an action; answers the points added.
int32_t run_tessellation_action(TessellationAction action);

// The points a press-and-drag places: samples in 16.16 picture pixels with
// the ticks since the previous one; `pairs` (Command) places two points
// across the drag instead of one.
struct VoronoiSample {
  TilePoint at;
  uint32_t ticks = 0;
};
void voronoi_track_points(const std::vector<VoronoiSample>& samples, bool pairs);

// The tiles of the triangles or cells, laid on the document's mosaic with
// their record and undo entry; answers how many were made.
int32_t tessellate_to_tiles(canvas* c, bw::effectsclassic::DelaunaySubdivision* s,
                            bw::effectsclassic::DelaunayMode mode);
// OK: the document's mosaic replaced by the tessellation's tiles.
Status finish_tessellation(canvas* c);

// The menu command.
Status make_tessellation();

void register_make_tessellation();
void reset_make_tessellation_for_tests();

}  // namespace bw::effectsdialogs
