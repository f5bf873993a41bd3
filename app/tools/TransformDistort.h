// The distort renderer: maps the transform's source block onto the quad.
//
// A forward mapping built from two families of lines: every source row
// boundary becomes a straight line between the quad's left and right edges,
// every source column boundary one between its top and bottom edges, placed
// along the edges with a perspective correction from the ratio of the
// opposite edges' lengths. Each source cell (one pixel, or step x step
// pixels in previews) becomes a small quadrilateral; every destination pixel
// inside it receives the cell's colour, bilinearly filtered in the final
// rendering.
//
// Bands of source rows are rendered in parallel with a split that gives the
// same pixels at any thread count: a band's cells share their lower
// boundary pixels with the next band, which always overwrites them in band
// order, so a band that is followed by a rendering one leaves those pixels
// to it; even bands then run together, then odd bands, so neighbours never
// run at once. A twisted or reflex quad, whose folds may overlap any band,
// is rendered in band order on the calling thread.
//
// Main thread only (it opens the parallel region).
#pragma once

#include <cstdint>
#include <vector>

#include "app/tools/TransformQuad.h"

struct TilePicture;

// The six row buffers of one thread; width + 1 words each, the extra word
// repeating the row's last pixel.
struct DistortRowBuffers {
  std::vector<uint32_t> colour, next_colour, mask, next_mask, depth, next_depth;
};

// The renderer's source: the copies the render state made at Begin, all
// width x height.
struct DistortSource {
  TilePicture* colour = nullptr;
  TilePicture* depth = nullptr;  // null without depth
  TilePicture* mask = nullptr;   // canvas pixels, selection mask in the top byte
  int32_t width = 0;
  int32_t height = 0;
  // The quad has only been moved: even the final rendering copies pixels.
  bool translation_only = false;
  // One entry per thread slot (distort_thread_slots()).
  std::vector<DistortRowBuffers>* row_buffers = nullptr;
};

// Where the pixels go. A picture point (x, y) is written at plane position
// (x + x_offset, y + y_offset) when it lies in `clip` ({top, left, bottom,
// right}, picture coordinates, bottom and right exclusive) and in the plane.
struct DistortTarget {
  TilePicture* colour = nullptr;
  TilePicture* depth = nullptr;  // written when both it and the source depth exist
  int32_t x_offset = 0;
  int32_t y_offset = 0;
  int32_t plane_width = 0;
  int32_t plane_height = 0;
  int32_t clip[4] = {INT16_MIN, INT16_MIN, INT16_MAX, INT16_MAX};
  // Final rendering: bilinear filtering (unless translation-only) and the
  // transformed selection mask written into `mask_plane` (the canvas colour
  // plane, top byte) at (x + mask_x_offset, y + mask_y_offset) inside
  // mask_width x mask_height.
  bool final_rendering = false;
  TilePicture* mask_plane = nullptr;
  int32_t mask_x_offset = 0;
  int32_t mask_y_offset = 0;
  int32_t mask_width = 0;
  int32_t mask_height = 0;
};

// The number of row-buffer slots: the larger of the OpenMP team and the
// processor count (clamped to the platform's team limit), taken once per
// process; a rendering runs at most that many threads.
int distort_thread_slots();
// Row buffers for a source of `width` pixels, one set per thread slot;
// false when they cannot be allocated (`out` is left empty).
bool allocate_distort_row_buffers(int32_t width, bool with_depth,
                                  std::vector<DistortRowBuffers>* out);

enum class DistortSchedule { kBands, kInOrder };

// Renders the source onto the quad. `step` is the cell side in source
// pixels (1 for the final rendering). False when the target's tiles could
// not all be had or the row buffers are missing (nothing, or not all, is
// drawn then). kInOrder renders every band on the calling thread in band
// order, as a twisted quad always is.
bool ApplyDistort(const DistortSource& source, const TransformQuad& quad,
                  const DistortTarget& target, int32_t step,
                  DistortSchedule schedule = DistortSchedule::kBands);

// Every tile of the plane filled with `value`, a word fill per tile; false
// when some tile could not be had (that part keeps its pixels).
bool fill_plane_tiles(TilePicture* p, uint32_t value);

// Geometry and sampling helpers (exposed for tests).
double perspective_parameter(double a, double b, double t);
uint32_t sample_colour_bilinear(const uint32_t px[4], const int32_t w[4]);
uint32_t sample_mask_bilinear(const uint32_t m[4], const int32_t w[4]);
uint32_t sample_depth_bilinear(const uint32_t d[4], const int32_t w[4]);
// The weights of sub-cell position (E, F), E and F in 0..15: this pixel,
// right, below, diagonal; they add up to 1024.
void bilinear_weights(int e, int f, int32_t out[4]);
