// Uniform Catmull-Rom segments in single precision: the span from p1 to p2
// of four control values, evaluated at t = 0 (p1) .. 1 (p2). The brush tool
// fills the gaps between pointer samples with them, and a captured stroke
// is interpolated the same way.
//
// Coefficients of the span (per axis in two dimensions):
//   a = -0.5 p0 + 1.5 p1 - 1.5 p2 + 0.5 p3
//   b =      p0 - 2.5 p1 + 2.0 p2 - 0.5 p3
//   c = -0.5 p0          + 0.5 p2
//   d =             p1
// value(t) = a t^3 + b t^2 + c t + d.
//
// Pure functions; any thread.
#pragma once

namespace Quarn::Brushwerk::Tools {

struct CatmullRomSegment1D {
  float p0 = 0, p1 = 0, p2 = 0, p3 = 0;
  float a = 0, b = 0, c = 0, d = 0;
};

struct CatmullRomSegment2D {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0;
  float xa = 0, xb = 0, xc = 0, xd = 0;
  float ya = 0, yb = 0, yc = 0, yd = 0;
};

struct CatmullRomPoint {
  float x = 0;
  float y = 0;
};

void catmull_rom_segment_1d(CatmullRomSegment1D* segment);
float evaluate_segment_1d(const CatmullRomSegment1D& segment, float t);
void catmull_rom_segment_2d(CatmullRomSegment2D* segment);
CatmullRomPoint evaluate_segment_2d(const CatmullRomSegment2D& segment, float t);

}  // namespace Quarn::Brushwerk::Tools
