#include "app/text/DTCurveTransformation.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/os/endian.h"
#include "rip/CoverageKernels.h"
#include "rip/DTLineCanvas.h"
#include "rip/DTPlaceRaster.h"
#include "rip/FixedGeometry.h"
#include "rip/ScanConverter.h"

namespace dt_curve_transformation_detail {

// 2 pi as the float the rotation wraps with.
constexpr float kTwoPi = 6.2831855f;
constexpr float kPolylineTolerance = 0.5f;
// A click nearer than this to the curve splits it instead of extending it.
constexpr float kSplitDistance = 4.0f;
constexpr float kControlBoundsMargin = 10.0f;

float Dot(DTPoint p, DTPoint q) {
  return p.x * q.x + p.y * q.y;
}

DTPoint Lerp(DTPoint p, DTPoint q, float t) {
  return p * (1.0f - t) + q * t;
}

// Grows every side of a rectangle that is not empty by d.
void Grow(DTRect* r, float d) {
  float_rect_inset(r, -d, -d);
}

void AddSquare(DTRect* r, DTPoint centre, float half) {
  float_rect_add_point(r, DTPoint{centre.x - half, centre.y - half});
  float_rect_add_point(r, DTPoint{centre.x + half, centre.y + half});
}

float LoadFloat(const uint8_t* p, bool host) {
  if (!host) return bw::platform::LoadBEFloat(p);
  float f;
  std::memcpy(&f, p, sizeof f);
  return f;
}

// The point of index 3k + 1, 3k + 2 or 3k + 3 within segment k: c1, c2, end.
DTPoint& SegmentPoint(DTCurveSegment& segment, int32_t index) {
  const int32_t which = (index - 1) % 3;
  if (which == 0) return segment.c1;
  if (which == 1) return segment.c2;
  return segment.end;
}

// To the nearest whole pixel, pinned to the 32-bit range; not a number is 0.
int32_t WindowCoordinate(float f) {
  if (std::isnan(f)) return 0;
  if (f >= 2147483520.0f) return INT32_MAX;
  if (f <= -2147483648.0f) return INT32_MIN;
  return int32_t(std::lround(f));
}

bw::platform::OverlayPoint WindowPoint(DTPoint p) {
  return bw::platform::OverlayPoint{WindowCoordinate(p.x), WindowCoordinate(p.y)};
}

}  // namespace dt_curve_transformation_detail

namespace dtct = dt_curve_transformation_detail;

DTCurveTransformation::DTCurveTransformation() {
  SetDirectionAngle(0.0f);
  SetDefaultCurve();
}

DTCurveTransformation::~DTCurveTransformation() {
  polyline_destroy(&polyline_);
}

void DTCurveTransformation::SetDefaultCurve() {
  origin_ = DTPoint{0.0f, 0.0f};
  base_.set_count(0);
  base_.append(
      DTCurveSegment{{70.0f, -70.0f}, {130.0f, -70.0f}, {200.0f, 0.0f}, 0, kCurveNodeDefault});
  rotation_ = 0.0f;
  RebuildCurrent();
}

void DTCurveTransformation::RebuildCurrent() {
  const float s = std::sin(rotation_);
  const float c = std::cos(rotation_);
  const DTPoint o = origin_;
  auto rotate = [&](DTPoint p) {
    const DTPoint d = p - o;
    return o + DTPoint{c * d.x + s * d.y, c * d.y - s * d.x};
  };
  start_ = rotate(origin_);
  // A copy that cannot be had leaves the segments that fitted.
  if (!segments_.copy_from(base_)) segments_.set_count(0);
  for (DTCurveSegment& segment : segments_) {
    segment.c1 = rotate(segment.c1);
    segment.c2 = rotate(segment.c2);
    segment.end = rotate(segment.end);
  }
  RebuildPolyline();
}

void DTCurveTransformation::RebuildPolyline() {
  // A polyline that cannot grow is short until the next change rebuilds it.
  polyline_build(&polyline_, start_, &segments_, dtct::kPolylineTolerance);
  RebuildHandles();
}

void DTCurveTransformation::RebuildHandles() {
  ClearHandles();
  AddHandle(start_, 0, 0);
  for (uint32_t k = 0; k < segments_.count(); ++k) AddHandle(segments_[k].end, int32_t(k + 1), 0);
  const int32_t remembered = selected_;
  selected_ = -1;
  SelectNode(remembered);
}

bool DTCurveTransformation::SelectNode(int32_t k) {
  const int32_t n = int32_t(segments_.count());
  if (k > n) return false;
  if (k < 0) k = -1;
  if (k == selected_) return false;
  if (selected_ >= 0) {
    RemoveHandle(n + 1);
    RemoveHandle(n + 2);
  }
  selected_ = k;
  if (k >= 0) {
    if (k >= 1) AddHandle(segments_[uint32_t(k - 1)].c2, n + 1, 0);
    if (k < n) AddHandle(segments_[uint32_t(k)].c1, n + 2, 0);
  }
  return true;
}

DTPoint DTCurveTransformation::MapPoint(DTPoint p, DTPoint reference) const {
  const uint32_t n = polyline_.points.count();
  if (mode_ == kCurveModeNone || n <= 1) return p + start_;
  const DTArray<float>& lengths = polyline_.lengths;
  const DTPoint along = mode_ == kCurveModeRigid ? reference : p;
  const float last = lengths[n - 1];
  // Arc lengths begin at 1.0, not 0, so every point lands one unit earlier
  // along the curve than its x says. Stored layouts were made that way, and
  // text read from them must stay where it was placed.
  const float s = along.x + alignment_ * last;
  uint32_t i = 0;
  uint32_t j = 0;
  float e = 0.0f;
  if (s < 0.0f) {
    i = j = 0;
  } else if (s >= last) {
    i = j = n - 1;
  } else {
    // The largest i with L_i <= s; it lies below the last index because s
    // is below the last length.
    uint32_t lo = 0;
    uint32_t hi = n - 2;
    while (lo < hi) {
      const uint32_t mid = (lo + hi + 1) / 2;
      if (lengths[mid] > s) {
        hi = mid - 1;
      } else if (lengths[mid] < s) {
        lo = mid;
      } else {
        lo = mid;
        break;
      }
    }
    i = lo;
    j = i + 1;
    e = (s - lengths[i]) / (lengths[j] - lengths[i]);
  }
  const DTPoint pi = polyline_.points[i];
  const DTPoint pj = polyline_.points[j];
  const DTPoint ti = polyline_.tangents[i];
  const DTPoint tj = polyline_.tangents[j];
  const DTPoint base = (pi + ti * (s - lengths[i])) * (1.0f - e) + (pj + tj * (s - lengths[j])) * e;
  const DTPoint tangent = ti * (1.0f - e) + tj * e;
  const DTPoint normal{-tangent.y, tangent.x};
  DTPoint result = mode_ == kCurveModeSkew ? base + direction_ * along.y : base + normal * along.y;
  if (mode_ == kCurveModeRigid)
    result += tangent * (p.x - reference.x) + normal * (p.y - reference.y);
  return result;
}

void DTCurveTransformation::Translate(DTPoint p) {
  const DTPoint delta = p - start_;
  if (delta.x == 0.0f && delta.y == 0.0f) return;
  start_ = p;
  for (DTCurveSegment& segment : segments_) {
    segment.c1 += delta;
    segment.c2 += delta;
    segment.end += delta;
  }
  for (DTPoint& point : polyline_.points) point += delta;
  RebuildHandles();
}

bool DTCurveTransformation::CopyFrom(const DTCurveTransformation& other) {
  if (&other == this) return true;
  if (!base_.copy_from(other.base_)) return false;
  rotation_ = other.rotation_;
  origin_ = other.origin_;
  RebuildCurrent();
  Translate(other.start_);
  SelectNode(other.selected_);
  mode_ = other.mode_;
  display_flag_ = other.display_flag_;
  owner_value_ = other.owner_value_;
  alignment_ = other.alignment_;
  direction_ = other.direction_;
  return true;
}

bool DTCurveTransformation::SetMode(uint8_t m) {
  if (mode_ == m) return false;
  mode_ = m;
  return true;
}

bool DTCurveTransformation::SetDisplayFlag(uint8_t b) {
  if (display_flag_ == b) return false;
  display_flag_ = b;
  return true;
}

bool DTCurveTransformation::SetAlignmentValue(float f) {
  if (alignment_ == f) return false;
  alignment_ = f;
  return true;
}

void DTCurveTransformation::SetAlignment(int32_t k) {
  SetAlignmentValue(k == 0 ? 0.0f : k == 1 ? 0.5f : 1.0f);
}

void DTCurveTransformation::SetDirectionAngle(float degrees) {
  const float r = degrees * 6.283f / 360.0f;
  direction_ = DTPoint{float(std::sin(double(r))), float(std::cos(double(r)))};
}

bool DTCurveTransformation::RotateBy(double delta) {
  float r = float(double(rotation_) + delta);
  if (r < 0.0f) {
    r += dtct::kTwoPi;
  } else if (r >= dtct::kTwoPi) {
    r -= dtct::kTwoPi;
  }
  if (r == rotation_) return false;
  rotation_ = r;
  RebuildCurrent();
  return true;
}

bool DTCurveTransformation::ResetRotation() {
  if (rotation_ == 0.0f) return false;
  rotation_ = 0.0f;
  RebuildCurrent();
  return true;
}

DTPoint& DTCurveTransformation::CurrentPoint(int32_t index) {
  if (index == 0) return start_;
  return dtct::SegmentPoint(segments_[uint32_t((index - 1) / 3)], index);
}

void DTCurveTransformation::SyncBasePoint(int32_t index) {
  const double s = std::sin(double(rotation_));
  const double c = std::cos(double(rotation_));
  auto unrotate = [&](DTPoint d) {
    return DTPoint{float(c * d.x - s * d.y), float(c * d.y + s * d.x)};
  };
  if (index == 0) {
    if (segments_.count() == 0) return;
    origin_ = base_[0].c1 + unrotate(start_ - segments_[0].c1);
    return;
  }
  if (index < 0 || uint32_t((index - 1) / 3) >= base_.count()) return;
  DTCurveSegment& segment = base_[uint32_t((index - 1) / 3)];
  dtct::SegmentPoint(segment, index) = origin_ + unrotate(CurrentPoint(index) - start_);
}

bool DTCurveTransformation::AppendSegment(DTPoint p) {
  const uint32_t n = segments_.count();
  DTCurveSegment segment{};
  if (n > 0) {
    const DTCurveSegment& last = segments_[n - 1];
    segment.c1 = last.end * 2.0f - last.c2;
    segment.c2 = (segment.c1 + p) / 2.0f;
  } else {
    segment.c1 = start_ * 2.0f / 3.0f + p / 3.0f;
    segment.c2 = start_ / 3.0f + p * 2.0f / 3.0f;
  }
  segment.end = p;
  segment.node_flag = kCurveNodeSmooth;
  if (!segments_.append(segment)) return false;
  if (!base_.append(segment)) {
    segments_.set_count(n);
    return false;
  }
  for (int32_t i = 1; i <= 3; ++i) SyncBasePoint(int32_t(3 * n) + i);
  return true;
}

bool DTCurveTransformation::SplitSegment(float s, uint32_t step, uint32_t* split) {
  const uint32_t n = segments_.count();
  uint32_t k = 0;
  while (k < n && !(segments_[k].last_index > int32_t(step))) ++k;
  if (k == n) k = 0;
  *split = k;
  const DTArray<float>& lengths = polyline_.lengths;
  const int32_t a = k == 0 ? 0 : segments_[k - 1].last_index;
  const int32_t b = segments_[k].last_index;
  const int32_t points = int32_t(lengths.count());
  // A polyline cut short by a failed allocation may not reach the segment;
  // a segment of no length cannot hold the step. Either is split in the
  // middle.
  float t = 0.5f;
  if (a >= 0 && b >= 0 && a < points && b < points && lengths[uint32_t(b)] > lengths[uint32_t(a)])
    t = (s - lengths[uint32_t(a)]) / (lengths[uint32_t(b)] - lengths[uint32_t(a)]);
  DTCurveSegment& old = segments_[k];
  const DTPoint p0 = k == 0 ? start_ : segments_[k - 1].end;
  const DTPoint m1 = dtct::Lerp(p0, old.c1, t);
  const DTPoint m2 = dtct::Lerp(old.c1, old.c2, t);
  const DTPoint m3 = dtct::Lerp(old.c2, old.end, t);
  const DTPoint m4 = dtct::Lerp(m1, m2, t);
  const DTPoint m5 = dtct::Lerp(m2, m3, t);
  const DTPoint m6 = dtct::Lerp(m4, m5, t);
  const DTCurveSegment fresh{m1, m4, m6, 0, kCurveNodeSmooth};
  if (!segments_.insert(k, fresh)) return false;
  if (!base_.insert(k, fresh)) {
    segments_.remove(k, 1);
    return false;
  }
  segments_[k + 1].c1 = m5;
  segments_[k + 1].c2 = m3;
  for (int32_t i = 1; i <= 5; ++i) SyncBasePoint(int32_t(3 * k) + i);
  return true;
}

int32_t DTCurveTransformation::AddNode(QDPoint v_h) {
  if (HitTest(v_h) >= 0) return -1;
  const DTPoint p{float(v_h.h), float(v_h.v)};
  const uint32_t count = polyline_.points.count();
  float best = dtct::kSplitDistance;
  float s = 0.0f;
  int64_t step = -1;
  for (uint32_t i = 0; i + 1 < count; ++i) {
    const DTPoint w = p - polyline_.points[i];
    const DTPoint t = polyline_.tangents[i];
    const float along = dtct::Dot(w, t);
    const float across = std::fabs(dt_cross(w, t));
    if (across < best && along >= 0.0f &&
        polyline_.lengths[i] + along <= polyline_.lengths[i + 1]) {
      best = across;
      s = polyline_.lengths[i] + along;
      step = i;
    }
  }
  int32_t node = -1;
  if (step < 0 || segments_.count() == 0) {
    const int32_t n = int32_t(segments_.count());
    if (AppendSegment(p)) node = n + 1;
  } else {
    uint32_t k = 0;
    if (SplitSegment(s, uint32_t(step), &k)) node = int32_t(k) + 1;
  }
  RebuildPolyline();
  return node;
}

bool DTCurveTransformation::DeleteNode(int32_t k) {
  const int32_t n = int32_t(segments_.count());
  if (n == 0 || k < 0 || k > n) return false;
  if (k == selected_) SelectNode(-1);
  uint32_t goes = 0;
  if (k == 0) {
    start_ = segments_[0].end;
    origin_ = base_[0].end;
    goes = 0;
  } else if (k < n) {
    segments_[uint32_t(k)].c1 = segments_[uint32_t(k - 1)].c1;
    base_[uint32_t(k)].c1 = base_[uint32_t(k - 1)].c1;
    goes = uint32_t(k - 1);
  } else {
    if (k > 1) {
      segments_[uint32_t(k - 2)].node_flag = kCurveNodeSmooth;
      base_[uint32_t(k - 2)].node_flag = kCurveNodeSmooth;
    }
    goes = uint32_t(k - 1);
  }
  segments_.remove(goes, 1);
  base_.remove(goes, 1);
  RebuildPolyline();
  return true;
}

bool DTCurveTransformation::IsSelectedNodeSmooth() const {
  if (selected_ < 0) return false;
  if (selected_ == 0) return true;
  return segments_[uint32_t(selected_ - 1)].node_flag == kCurveNodeSmooth;
}

bool DTCurveTransformation::SetNodeSmooth(uint8_t flag) {
  const int32_t n = int32_t(segments_.count());
  const int32_t k = selected_;
  if (k <= 0 || k >= n) return false;
  DTCurveSegment& in = segments_[uint32_t(k - 1)];
  DTCurveSegment& out = segments_[uint32_t(k)];
  if (in.node_flag == flag) return false;
  in.node_flag = flag;
  base_[uint32_t(k - 1)].node_flag = flag;
  if (flag != kCurveNodeSmooth) return true;
  const DTPoint a = in.end;
  const DTPoint e = out.c1 - a;
  const DTPoint f = in.c2 - a;
  const DTPoint g = e - f;
  const float g_length = dt_length(g);
  if (g_length < 1e-10f) {
    out.c1 = a + DTPoint{e.y, -e.x};
    in.c2 = a - DTPoint{e.y, -e.x};
  } else {
    const DTPoint u = g / g_length;
    out.c1 = a + u * dt_length(e);
    in.c2 = a - u * dt_length(f);
  }
  SyncBasePoint(3 * k - 1);
  SyncBasePoint(3 * k + 1);
  RebuildPolyline();
  return true;
}

bool DTCurveTransformation::MoveHandleTo(int32_t key, QDPoint v_h, bool mirror, bool toggle) {
  const int32_t n = int32_t(segments_.count());
  const DTPoint q{float(v_h.h), float(v_h.v)};
  if (key < 0) return false;
  if (key <= n) {
    const int32_t k = key;
    if (k == 0 && IsStartAnchored()) {
      Translate(q);
      return true;
    }
    DTPoint& node = CurrentPoint(3 * k);
    const DTPoint delta = q - node;
    node = q;
    if (k > 0) segments_[uint32_t(k - 1)].c2 += delta;
    if (k < n) segments_[uint32_t(k)].c1 += delta;
    if (k == 0) {
      // The base copy is kept relative to the start. Moving the start alone
      // moves every other point relative to it, so all of them are written
      // back; writing back only the start and its handle would lose the drag
      // at the next rotation or save.
      SyncBasePoint(0);
      for (int32_t i = 1; i <= 3 * n; ++i) SyncBasePoint(i);
    } else {
      SyncBasePoint(3 * k);
      SyncBasePoint(3 * k - 1);
      if (k < n) SyncBasePoint(3 * k + 1);
    }
  } else {
    const int32_t m = selected_;
    if (m < 0 || n == 0) return false;
    int32_t moved = 0;
    if (m == 0) {
      moved = 1;
    } else if (m == n) {
      moved = 3 * n - 1;
    } else {
      const int32_t t = key - n;
      if (t != 1 && t != 2) return false;
      moved = t == 1 ? 3 * m - 1 : 3 * m + 1;
      const int32_t opposite = t == 1 ? 3 * m + 1 : 3 * m - 1;
      DTCurveSegment& in = segments_[uint32_t(m - 1)];
      if (toggle) {
        in.node_flag = in.node_flag == kCurveNodeSmooth ? kCurveNodeCorner : kCurveNodeSmooth;
        base_[uint32_t(m - 1)].node_flag = in.node_flag;
      }
      if (in.node_flag == kCurveNodeSmooth) {
        const DTPoint a = in.end;
        const DTPoint w = q - a;
        DTPoint& other = CurrentPoint(opposite);
        if (mirror) {
          other = a - w;
        } else {
          const float w_length = dt_length(w);
          if (w_length > 1e-10f) other = a - w * (dt_length(other - a) / w_length);
        }
        SyncBasePoint(opposite);
      }
    }
    CurrentPoint(moved) = q;
    SyncBasePoint(moved);
  }
  RebuildPolyline();
  return true;
}

bool DTCurveTransformation::Draw(DTCurveDrawing* out, const IntRect& buffer,
                                 const DTMatrix& view) const {
  out->lines.set_count(0);
  out->squares.set_count(0);
  if (mode_ == kCurveModeNone) return true;
  DTMatrix m = view;
  dt_matrix_translate(&m, DTPoint{-float(buffer.left), -float(buffer.top)});
  const float k = dt_matrix_scale_factor(view);
  // A view that collapses the picture shows squares of one picture pixel.
  const float unit = k > 0.0f && std::isfinite(k) ? 1.0f / k : 1.0f;
  bool ok = true;
  auto line = [&](DTPoint a, DTPoint b) {
    ok = out->lines.append(DTCurveLine{dt_matrix_apply(m, a), dt_matrix_apply(m, b), 65536.0f,
                                       kCurveGuideColour}) &&
         ok;
  };
  auto square = [&](DTPoint c, float half) {
    DTCurveSquare sq{};
    const DTPoint corners[4] = {{c.x - half, c.y - half},
                                {c.x + half, c.y - half},
                                {c.x + half, c.y + half},
                                {c.x - half, c.y + half}};
    for (int i = 0; i < 4; ++i) sq.corners[i] = dt_matrix_apply(m, corners[i]);
    sq.opacity = 1.0f;
    sq.colour = kCurveGuideColour;
    ok = out->squares.append(sq) && ok;
  };
  const uint32_t count = polyline_.points.count();
  for (uint32_t i = 0; i + 1 < count; ++i) line(polyline_.points[i], polyline_.points[i + 1]);
  const int32_t n = int32_t(segments_.count());
  const int32_t sel = selected_;
  auto node_at = [&](int32_t node) {
    return node == 0 ? start_ : segments_[uint32_t(node - 1)].end;
  };
  if (sel >= 0 && sel <= n) {
    if (sel > 0) line(segments_[uint32_t(sel - 1)].c2, node_at(sel));
    if (sel < n) line(node_at(sel), segments_[uint32_t(sel)].c1);
  }
  for (int32_t node = 0; node <= n; ++node) square(node_at(node), 2.0f * unit);
  if (sel >= 0 && sel <= n) {
    if (sel > 0) square(segments_[uint32_t(sel - 1)].c2, unit);
    if (sel < n) square(segments_[uint32_t(sel)].c1, unit);
  }
  return ok;
}

bool DTCurveTransformation::Draw(const RasterBitmap& pixels, const IntRect& buffer,
                                 const DTMatrix& view) const {
  DTCurveDrawing drawing;
  if (!Draw(&drawing, buffer, view)) return false;
  return paint_curve_drawing(drawing, pixels, IntRect{0, 0, pixels.width, pixels.height});
}

DTRect DTCurveTransformation::DisplayBounds(float scale) const {
  DTRect r;
  empty_float_rect(&r);
  if (mode_ == kCurveModeNone) return r;
  const float unit = scale > 0.0f && std::isfinite(scale) ? 1.0f / scale : 1.0f;
  for (const DTPoint& p : polyline_.points) float_rect_add_point(&r, p);
  const int32_t n = int32_t(segments_.count());
  const int32_t sel = selected_;
  if (sel >= 0 && sel <= n) {
    if (sel > 0) float_rect_add_point(&r, segments_[uint32_t(sel - 1)].c2);
    if (sel < n) float_rect_add_point(&r, segments_[uint32_t(sel)].c1);
  }
  dtct::Grow(&r, unit);
  dtct::AddSquare(&r, start_, 2.0f * unit);
  for (const DTCurveSegment& segment : segments_) dtct::AddSquare(&r, segment.end, 2.0f * unit);
  if (sel >= 0 && sel <= n) {
    if (sel > 0) dtct::AddSquare(&r, segments_[uint32_t(sel - 1)].c2, unit);
    if (sel < n) dtct::AddSquare(&r, segments_[uint32_t(sel)].c1, unit);
  }
  return r;
}

DTRect DTCurveTransformation::ControlBounds() const {
  DTRect r;
  empty_float_rect(&r);
  if (mode_ == kCurveModeNone) return r;
  float_rect_add_point(&r, start_);
  for (const DTCurveSegment& segment : segments_) {
    float_rect_add_point(&r, segment.c1);
    float_rect_add_point(&r, segment.c2);
    float_rect_add_point(&r, segment.end);
  }
  dtct::Grow(&r, dtct::kControlBoundsMargin);
  return r;
}

size_t DTCurveTransformation::StoredSize() const {
  return kCurveStoredHeaderBytes + kCurveStoredSegmentBytes * size_t(base_.count());
}

void DTCurveTransformation::Write(uint8_t** cursor) const {
  uint8_t* p = *cursor;
  bw::platform::StoreBE32(p, base_.count());
  bw::platform::StoreBEFloat(p + 4, rotation_);
  bw::platform::StoreBEFloat(p + 8, alignment_);
  p += kCurveStoredHeaderBytes;
  for (const DTCurveSegment& segment : base_) {
    const DTPoint points[3] = {segment.c1 - origin_, segment.c2 - origin_, segment.end - origin_};
    for (size_t i = 0; i < 3; ++i) {
      bw::platform::StoreBEFloat(p + 8 * i, points[i].x);
      bw::platform::StoreBEFloat(p + 8 * i + 4, points[i].y);
    }
    bw::platform::StoreBE32(p + 24, uint32_t(int32_t(int8_t(segment.node_flag))));
    p += kCurveStoredSegmentBytes;
  }
  *cursor = p;
}

bool DTCurveTransformation::Read(const uint8_t** cursor, size_t* remaining, bool host_floats) {
  if (*remaining < kCurveStoredHeaderBytes) return false;
  const uint8_t* p = *cursor;
  const int32_t count = int32_t(bw::platform::LoadBE32(p));
  // The count comes from the record: it must fit the bytes that are there.
  if (count < 0 ||
      size_t(count) > (*remaining - kCurveStoredHeaderBytes) / kCurveStoredSegmentBytes)
    return false;
  // A float the geometry cannot take whole marks a damaged record: it would
  // reach the layout's matrices and the integer bounds made from them.
  bool usable = true;
  const auto load = [&](const uint8_t* at) {
    const float v = dtct::LoadFloat(at, host_floats);
    usable = usable && std::isfinite(v) && std::fabs(v) <= kMostStoredCoordinate;
    return v;
  };
  const float rotation = load(p + 4);
  const float alignment = load(p + 8);
  DTArray<DTCurveSegment> read;
  if (!usable || !read.set_capacity(uint32_t(count))) return false;
  const uint8_t* q = p + kCurveStoredHeaderBytes;
  for (int32_t i = 0; i < count; ++i, q += kCurveStoredSegmentBytes) {
    DTCurveSegment segment{};
    segment.c1 = DTPoint{load(q), load(q + 4)};
    segment.c2 = DTPoint{load(q + 8), load(q + 12)};
    segment.end = DTPoint{load(q + 16), load(q + 20)};
    if (!usable) return false;
    segment.node_flag = uint8_t(bw::platform::LoadBE32(q + 24) & 0xFFu);
    read.append(segment);
  }
  if (!base_.copy_from(read)) return false;
  rotation_ = rotation;
  alignment_ = alignment;
  origin_ = DTPoint{0.0f, 0.0f};
  RebuildCurrent();
  const size_t used = StoredSize();
  *cursor = p + used;
  *remaining -= used;
  return true;
}

bool paint_curve_drawing(const DTCurveDrawing& drawing, const RasterBitmap& pixels,
                         const IntRect& clip) {
  const DTLineCanvas canvas{&clip, &pixels};
  for (const DTCurveLine& line : drawing.lines)
    draw_aa_line(canvas, line.from.x, line.from.y, line.to.x, line.to.y, line.opacity, line.colour);
  if (drawing.squares.count() == 0) return true;
  CScanConverter* converter = shared_scan_converter();
  if (converter == nullptr) return false;
  // The corners are in buffer pixels already.
  DTMatrix identity;
  set_affine_transform(&identity, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
  const int16_t normal = text_composite_kernel(0);
  for (const DTCurveSquare& square : drawing.squares) {
    DTRect bounds;
    empty_float_rect(&bounds);
    for (const DTPoint& p : square.corners) float_rect_add_point(&bounds, p);
    if (!render_quad(converter, bounds, square.corners, square.colour, square.opacity, normal,
                     identity, pixels, clip))
      return false;
  }
  return true;
}

bool show_curve_overlay(void* window, const bw::platform::OverlayRect& clip,
                        const DTCurveDrawing& drawing) {
  bw::platform::OutlineOverlay* overlay = bw::platform::GetOutlineOverlay();
  if (overlay == nullptr || window == nullptr || drawing.lines.count() == 0) return false;
  bw::platform::OverlayOutline outline;
  outline.kind = bw::platform::OverlayOutline::Kind::kPolyline;
  outline.points.push_back(dtct::WindowPoint(drawing.lines[0].from));
  for (uint32_t i = 0; i < drawing.lines.count(); ++i) {
    if (i > 0 && !(drawing.lines[i].from == drawing.lines[i - 1].to)) break;
    outline.points.push_back(dtct::WindowPoint(drawing.lines[i].to));
  }
  overlay->Show(window, clip, outline);
  return true;
}
