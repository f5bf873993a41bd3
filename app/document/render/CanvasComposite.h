// Canvas compositing for display: one view band is filled with the
// composite of the canvas (or a source picture) and its visible floaters, or
// with the combined depth of their depth planes, tile by tile.
//
// The drivers run on the main thread. A colour band is drawn by one OpenMP
// parallel loop over its view tiles (rectangles that partition the band,
// cut where the canvas's tile seams fall in a straight view): the passes of
// the canvas, the pixel floaters and the channel overlay are resolved first
// on the calling thread, each with its composite kernel taken out of the
// raster globals record, and each thread then draws every pass in order into
// the view tiles it takes. A shape or text floater is drawn over the whole
// band between loops, and a layer whose kernel has no explicit form is drawn
// in a loop of its own while the record holds its selection (on one thread
// when it has a prologue). The paper colour is filled by the first loop,
// each view tile by the thread that draws into it. Dissolve draws are
// seeded by the band pixel's
// position. The depth band is drawn the same way: the canvas's depth and
// every layer's, each with its combination method, in one loop over the view
// tiles. Per-thread scratch is made before the regions for the thread count
// fixed at the first use. The result does not depend on the number of
// threads.
#pragma once

#include <cstdint>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "platform/toolbox/region.h"
#include "rip/PicDB.h"

// Application-wide display state read by the drivers.
struct CompositeGlobals {
  // The colour cleared canvases are filled with; the band's fill.
  uint32_t current_paper_colour = 0x606060;
  // Display offset of the floaters being dragged: horizontal, vertical.
  int16_t drag_offset_h = 0;
  int16_t drag_offset_v = 0;
  // 1 when no colour-correction preview runs.
  uint8_t colour_table_preview_off = 1;
};
CompositeGlobals& composite_globals();
void reset_composite_globals_for_tests();

// The window's visible region as the drawing of a view set it: tiles whose
// view rectangle meets none of its rectangles are skipped. `everywhere`
// stands for a region that is not known (offscreen drawing).
struct VisibleRegion {
  bool everywhere = true;
  bw::platform::Region region;
  bool meets(const QDRect& r) const;
};
VisibleRegion& view_visible_region();

// Depth band fill: neutral height, full shading.
constexpr uint32_t kDepthBandFill = 0xFF080000u;
// Row buffer pixels the colour and depth passes guarantee at least.
constexpr int32_t kColourRowPixels = 480;
constexpr int32_t kDepthRowPixels = 960;

// Composites the band {band_rect} of the canvas's view (the source's planes
// and floaters; normally the canvas itself) into band_buffer (band width x
// band height pixels). `failed` tells that an earlier band of the redraw
// failed: the buffer is then not cleared first. True when the per-thread
// scratch cannot be provided (nothing drawn); otherwise `failed`.
bool RenderCanvasUpdate(canvas* c, uint32_t* band_buffer, const QDRect& band_rect,
                        const ViewTransformPair& transforms, bool failed, const void* clip_region,
                        picture* source);
// The same contract for the combined depth band.
bool RenderCanvasDepthUpdate(canvas* c, uint32_t* depth_buffer, const QDRect& band_rect,
                             const ViewTransformPair& transforms, bool failed,
                             const void* clip_region, picture* source);

// The onion-skin blend for 2 to 5 frames; null for any other count.
TileCombineProc select_onion_skin_proc(int16_t count);

// A tile range: first row, first column, row end, column end (ends
// exclusive), for a rectangle of plane pixels.
struct TileRange {
  int16_t row0 = 0, col0 = 0, row1 = 0, col1 = 0;
};
TileRange tile_range_of(const QDRect& r);

// Per-thread scratch of the display: its thread count (fixed at first use)
// and the row length the last ensure gave. Main thread.
int32_t view_scratch_threads();
int32_t view_scratch_row_pixels();
// Frees every thread's scratch and the kept reduced tiles (tests, shutdown).
void free_view_scratch();
// Tests: a row length above this cannot be provided (0: no limit).
void set_view_scratch_limit_for_tests(int32_t pixels);
