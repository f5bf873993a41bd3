// Distort: the current image layer carried through the perspective map that
// takes the four corners of its bounds to four points (the "distort" script
// command; the toolbox's interactive distortion is another operation).
//
// With u, v in 0..1 across the source bounds the destination is
//   x = (a u + b v + c) / (g u + h v + 1),  y = (d u + e v + f) / (g u + h v + 1),
// fitted to the corners (a parallelogram takes the affine branch, g = h = 0);
// the inverse is the adjugate with its u row times the source width and its
// v row times the height, so that it gives source pixel positions. The new
// pixels cover the corners' bounds grown by one pixel on every side; a
// destination whose source point falls outside the source takes the colour
// plane's fill value. Oversampled, each pixel is the mean of nine samples
// (thirds of a pixel apart), each byte (sum + 4) / 9. The layer keeps its
// place in the list; its planes, size, place and outlines are swapped for
// the new ones under one undo step (Undo gives the old ones back). Its
// outlines (friskets) are mapped with it, every point and control point; a
// layer without one first gets an outline over its bounds, so the new layer
// shows where the old one went. A current shape, or a
// group of shapes only, has instead every point of the selected shapes
// mapped, with u, v taken across the union of their bounds.
//
// A quadrilateral that folds onto a line (no inverse), corners that are no
// numbers, and a result whose side would pass 16382 pixels change nothing:
// the play fails with a message and records nothing.
//
// Record type 43 (418 bytes): int32 0 (the layer), the 33 reals of
// DistortQuad as 12-byte extended reals, the source rectangle (4 x int16),
// the oversampled flag (int16). Text: three lines, "distort top %d left %d
// bottom %d right %d[ oversampled]", "quad1 p0X %8.3f .. p3Y", "quad2 p01X
// .. p30Y" (reals that would not read back in "%8.3f" print with the digits
// they need). A reader recomputes the coefficients and the midpoints: a
// "quad2" line that disagrees with "quad1" plays the same.
// Main thread only.
#pragma once

#include <cstdint>

#include "app/services/Status.h"
#include "rip/GeometryTypes.h"

class layer;

namespace fximage {

inline constexpr int32_t kDistortRecordBytes = 418;
// Entry 155 of string table 1.
inline constexpr int16_t kDistortProgressEntry = 155;
// Message 16 of table 1: the corners give no map (they fold onto a line or
// are no numbers) or a result too large.
inline constexpr int16_t kAlertDistortRefused = 16;

struct DistortQuad {
  // p0 top-left, p1 top-right, p2 bottom-right, p3 bottom-left: x, y each.
  double corners[8] = {};
  // The images of the top, right, bottom and left edges' midpoints.
  double midpoints[8] = {};
  // a, d, g, b, e, h, c, f.
  double forward[8] = {};
  // A'W, D'H, G', B'W, E'H, H', C'W, F'H, I'.
  double inverse[9] = {};
};

// Fits the coefficients to the corners for a source of width x height
// pixels; false (nothing usable) when the corners give no inverse.
bool distort_setup_mapping(DistortQuad* quad, int32_t width, int32_t height);
void distort_forward(const DistortQuad& quad, double u, double v, double* x, double* y);
void distort_edge_midpoints(DistortQuad* quad);

// Distorts the current layer of the current document (corners in canvas
// pixels). Success also when there is nothing to distort (no layer, or one
// that is not an image layer).
Status distort_current_layer(const DistortQuad& corners, bool oversampled);

void register_distort();

}  // namespace fximage
