#include "rip/DTCurvePolyline.h"

#include <cmath>

namespace {

// Deeper than a curve of 10,000 pixels needs at the usual half-pixel
// tolerance (4,096 steps per segment); it stops the halving of
// pieces that can never become flat (a zero tolerance, non-finite points).
constexpr int kMaxSplitDepth = 12;

// The bit pattern 0x26901D7D.
constexpr float kTinyChord = 1e-15f;

bool Flatten(DTCurvePolyline* polyline, DTPoint p0, DTPoint c1, DTPoint c2, DTPoint p3,
             float* running_length, float tolerance, int depth) {
  const DTPoint d = p3 - p0;
  const float len = dt_length(d);
  const DTPoint u1 = c1 - p0;
  const DTPoint u2 = p3 - c2;
  const float reach = len * tolerance;
  const bool near_chord = reach > std::fabs(dt_cross(u1, d)) && reach > std::fabs(dt_cross(u2, d));
  const float tol2 = tolerance * tolerance;
  const bool short_piece =
      tolerance > len && tol2 > dt_length_squared(u1) && tol2 > dt_length_squared(u2);
  if (near_chord || short_piece || depth >= kMaxSplitDepth)
    return polyline_append(polyline, p3, running_length, len);
  const DTPoint m01 = (p0 + c1) * 0.5f;
  const DTPoint m12 = (c1 + c2) * 0.5f;
  const DTPoint m23 = (c2 + p3) * 0.5f;
  const DTPoint m012 = (m01 + m12) * 0.5f;
  const DTPoint m123 = (m12 + m23) * 0.5f;
  const DTPoint mid = (m012 + m123) * 0.5f;
  return Flatten(polyline, p0, m01, m012, mid, running_length, tolerance, depth + 1) &&
         Flatten(polyline, mid, m123, m23, p3, running_length, tolerance, depth + 1);
}

}  // namespace

bool polyline_append(DTCurvePolyline* polyline, DTPoint point, float* running_length, float step) {
  DTPoint tangent{1.0f, 0.0f};
  if (polyline->points.count() > 0) {
    if (!(step > 0.0f) || !std::isfinite(step)) return true;
    tangent = (point - polyline->points.last()) / step;
    polyline->tangents.last() = tangent;
  }
  const float length = *running_length + step;
  if (!polyline->points.append(point)) return false;
  if (!polyline->tangents.append(tangent)) {
    polyline->points.set_count(polyline->points.count() - 1);
    return false;
  }
  if (!polyline->lengths.append(length)) {
    polyline->points.set_count(polyline->points.count() - 1);
    polyline->tangents.set_count(polyline->tangents.count() - 1);
    return false;
  }
  *running_length = length;
  return true;
}

bool polyline_flatten_segment(DTCurvePolyline* polyline, DTPoint p0, const DTCurveSegment& segment,
                              float* running_length, float tolerance) {
  return Flatten(polyline, p0, segment.c1, segment.c2, segment.end, running_length, tolerance, 0);
}

bool polyline_build(DTCurvePolyline* polyline, DTPoint start, DTArray<DTCurveSegment>* segments,
                    float tolerance) {
  polyline->points.set_count(0);
  polyline->tangents.set_count(0);
  polyline->lengths.set_count(0);
  float running = 0.0f;
  if (!polyline_append(polyline, start, &running, 1.0f)) return false;
  DTPoint from = start;
  for (DTCurveSegment& segment : *segments) {
    if (!polyline_flatten_segment(polyline, from, segment, &running, tolerance)) return false;
    segment.last_index = int32_t(polyline->points.count()) - 1;
    from = segment.end;
  }
  const uint32_t n = polyline->points.count();
  for (uint32_t i = 1; i + 1 < n; ++i) {
    const DTPoint across = polyline->points[i + 1] - polyline->points[i - 1];
    const float len = dt_length(across);
    polyline->tangents[i] = len < kTinyChord ? DTPoint{1.0f, 0.0f} : across / len;
  }
  return true;
}

void polyline_destroy(DTCurvePolyline* polyline) {
  polyline->points.destroy();
  polyline->tangents.destroy();
  polyline->lengths.destroy();
}
