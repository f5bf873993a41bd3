// The digital-oil stroke path: input points are averaged with their
// neighbours, resampled along a Catmull-Rom curve and turned into stamps
// spaced by the brush size (denser on curves). A sharp reversal turns the
// brush around with a rounded cap; the first and last stamps and a stroke
// of one point get their own shapes. Each stamp picks paint up along its
// new edge and deposits the footprint between the previous edge and it.
#include <algorithm>
#include <cmath>

#include "BrushEngine/models/TexturedTriangles.h"
#include "BrushEngine/models/digital_oil/DigitalOilTool.h"

namespace {

// The turn between two unit moves: 2 for a straight run, less the more
// they turn.
float OilTurn(const OilPoint& motion, const OilPoint& previous) {
  return point5_length(motion + previous);
}

// ceil(size / 5) smoothing passes: the loop runs while size / 5 > i.
int32_t OilEndSmoothingPasses(float size) {
  int32_t n = 0;
  while (size / 5.0f > float(n) && n < kOilMaxBristles) ++n;
  return n;
}

}  // namespace

float tilt_stretch_factor(float t) {
  if (t <= 0.3142f) return 1.0f;
  return std::min(2.0f, 1.6852f * t + 0.4706f);
}

void CDigitalOilTool::UpdateOrientation() {
  orientation_ = AnglePinned() ? point5_from_xy(std::cos(angle_), -std::sin(angle_)) : motion_;
}

void CDigitalOilTool::EdgeAt(const OilPoint& c, OilPoint* a, OilPoint* b) const {
  const float w = half_size_;
  *a = c;
  a->x += w * orientation_.y;
  a->y += w * -orientation_.x;
  *b = c;
  b->x += w * -orientation_.y;
  b->y += w * orientation_.x;
}

void CDigitalOilTool::AdvanceNoise(float k) {
  const float d = point5_length(stamp_position_ - previous_stamp_position_);
  const int64_t next = int64_t(noise_position_) + round_half_away(k + k * d);
  noise_position_ = int32_t(std::clamp<int64_t>(next, 0, INT32_MAX));
}

void CDigitalOilTool::LoadPaintForStroke(const OilPoint& p) {
  LoadPaint(CloneMode() ? &p : nullptr);
}

void CDigitalOilTool::SmoothBristles() {
  const int32_t n = std::clamp(count_, 1, kOilMaxBristles);
  auto pass = [n](std::array<int32_t, kOilMaxBristles>& a) {
    uint32_t previous = uint32_t(a[0]);
    for (int32_t i = 0; i < n; ++i) {
      const uint32_t here = uint32_t(a[size_t(i)]);
      const uint32_t next = i + 1 < n ? uint32_t(a[size_t(i + 1)]) : here;
      a[size_t(i)] = int32_t((previous + 2u * here + next) >> 2);
      previous = here;
    }
  };
  pass(amount_);
  if (DrawsDepth()) pass(depth_);
}

void CDigitalOilTool::FeedPoint(const OilPoint& p) {
  if (path_primed_ == 0) {
    path_.fill(p);
    path_primed_ = 1;
  }
  OilPoint v = p - stamp_position_;
  float d = point5_length(v);
  if (d > 0.901f) {
    previous_stamp_position_ = stamp_position_;
    previous_motion_ = motion_;
    path_[3] = path_[2];
    path_[2] = path_[1];
    path_[1] = path_[0];
    path_[0] = point5_from_xy(p.x, p.y);
    if (point5_length(path_[2] - path_[1]) < 1.42f && point5_length(path_[1] - path_[0]) < 1.42f) {
      path_[1] = (path_[2] + path_[0]) / 2.0f;
      v = path_[0] - path_[2];
      d = point5_length(v);
    }
    stamp_position_ = path_[1];
    motion_ = d > 0.0f ? v / d : v;
  }
  UpdateOrientation();
}

void CDigitalOilTool::StampAlongPath(const OilPoint& p, IntRect* rect) {
  const int32_t n = int32_t(point5_length(path_[0] - path_[1]) + 0.0001f);
  if (n < 2) {
    path_[0] = (path_[1] + p) / 2.0f;
    return;
  }
  path_[3] = path_[2];
  path_[2] = path_[1];
  path_[1] = path_[0];
  path_[0] = p;
  path_[1] = (path_[2] + path_[0]) / 2.0f;
  OilPoint c = path_[1];
  const float step = 1.0f / float(n);
  const int32_t spacing = std::max(min_spacing_, round_half_away(size_) >> 4);
  // A fill's rows may be painted while the next stamps' paths are worked
  // out and their edges read.
  overlap_fills_ = true;
  for (float t = 0.0f; t < 1.0f; t += step) {
    const OilPoint q = catmull_rom_2d(path_[3], path_[2], path_[1], path_[0], t);
    c.x = q.x;
    c.y = q.y;
    const OilPoint v = c - stamp_position_;
    const float d = point5_length(v);
    const float turn = OilTurn(motion_, previous_motion_);
    const bool stamp =
        d > float(spacing) || (turn < 1.9999f && d > 1.42f) || (turn < 1.999f && d > 0.0f);
    if (!stamp) continue;
    previous_stamp_position_ = stamp_position_;
    previous_motion_ = motion_;
    motion_ = v / d;
    UpdateOrientation();
    stamp_position_ = c;
    stamp_count_ += 1;
    IntRect r = empty_brush_rect();
    Stamp(c, &r);
    union_int_rect(rect, r);
  }
  overlap_fills_ = false;
}

void CDigitalOilTool::Stamp(const OilPoint& c, IntRect* rect) {
  phase_ = 2;
  const float w = half_size_;
  const float turn = OilTurn(motion_, previous_motion_);
  OilPoint A, B;
  if (turn >= 1.42f) {
    EdgeAt(c, &A, &B);
    PickUpAndSmooth(A, B);
    A.tilt = c.tilt;
    DepositEdge(A, B, rect);
  } else {
    // A reversal: a cap of length w rounds the stroke off where it turns,
    // then the stroke starts again w behind c with the bristles mirrored
    // (which the rows of the fill before read).
    FinishPendingFill();
    check_overlap_ = 0;
    ClearFootprintHistory();
    phase_ = 3;
    OilPoint a0 = edge_a_, a1 = edge_b_;
    edge_a_ = a0 + previous_motion_ * w;
    edge_b_ = a1 + previous_motion_ * w;
    PickUpAndSmooth(a0, a1);
    a0.tilt = c.tilt;
    DepositEdge(a0, a1, rect);
    mirrored_ = mirrored_ != 0 ? 0 : 1;
    EdgeAt(c, &A, &B);
    edge_a_ = A - motion_ * w;
    edge_b_ = B - motion_ * w;
    PickUpAndSmooth(A, B);
    A.tilt = c.tilt;
    ClearFootprintHistory();
    DepositEdge(A, B, rect);
    check_overlap_ = 1;
  }
  AdvanceNoise(50.0f);
}

bool CDigitalOilTool::StartStroke(const OilPoint& start, const OilPoint& p, IntRect* rect) {
  LoadPaintForStroke(start);
  const OilPoint a = p;
  // A pen that has not moved keeps waiting: the stroke's end paints it as
  // one dab.
  if (a.x == start.x && a.y == start.y) return true;
  OilPoint v = a - start;
  const int32_t n = int32_t(point5_length(v));
  if (n < min_spacing_) return true;
  v = v * float(min_spacing_) / float(n);
  for (int32_t i = 0; i <= 6; ++i) FeedPoint(a - v * float(6 - i) / 6.0f);
  // The previous edge lies behind the stroke's start.
  OilPoint ea, eb;
  EdgeAt(previous_stamp_position_, &ea, &eb);
  const OilPoint back = motion_ * (size_ * tilt_stretch_factor(start.tilt));
  edge_a_ = ea - back;
  edge_b_ = eb - back;
  OilPoint A, B;
  EdgeAt(p, &A, &B);
  stamp_count_ += 1;
  phase_ = 1;
  PickUpAlongEdge(A, B);
  for (int32_t i = OilEndSmoothingPasses(size_); i > 0; --i) SmoothBristles();
  A.tilt = p.tilt;
  // The first stamp's rows, too, may be painted while the path goes on.
  overlap_fills_ = true;
  DepositEdge(A, B, rect);
  overlap_fills_ = false;
  AdvanceNoise(50.0f);
  return false;
}

void CDigitalOilTool::StartStraightStroke(const OilPoint& start, const OilPoint& p, IntRect* rect) {
  if (!straight_started_) {
    const OilPoint v = p - start;
    const int32_t n = int32_t(point5_length(v));
    // A line shorter than the spacing is left to the stroke's end, which
    // paints it as one dab.
    if (n < min_spacing_) return;
    // A hair over the spacing, so that rounding never leaves the first step
    // short of it.
    const OilPoint q = start + v * (float(min_spacing_) + 0.001f) / float(n);
    IntRect r = empty_brush_rect();
    if (StartStroke(start, q, &r)) return;
    union_int_rect(rect, r);
    straight_started_ = true;
  }
  // The line is painted once: each point extends it from its last stamp in
  // steps of about 4 pixels.
  const OilPoint v = p - stamp_position_;
  const int32_t n = int32_t(point5_length(v));
  const int32_t steps = n >> 2;
  if (steps <= 0) return;
  const OilPoint s = v / float(steps);
  OilPoint c = stamp_position_;
  for (int32_t i = 0; i < steps; ++i) {
    c = c + s;
    previous_stamp_position_ = stamp_position_;
    previous_motion_ = motion_;
    motion_ = point5_normalised(s);
    UpdateOrientation();
    stamp_position_ = c;
    stamp_count_ += 1;
    IntRect r = empty_brush_rect();
    Stamp(c, &r);
    union_int_rect(rect, r);
  }
  overlap_fills_ = false;
  FinishPendingFill();
}

void CDigitalOilTool::DabAtPoint(const OilPoint& p, IntRect* rect) {
  LoadPaintForStroke(p);
  const OilPoint a = p;
  OilPoint b = stamp_position_;
  if (stamp_position_ == OilPoint{} || stamp_position_ == a) {
    b.x = a.x + float(min_spacing_);
    b.y = a.y + float(min_spacing_);
  }
  OilPoint v = a - b;
  const int32_t n = int32_t(point5_length(v));
  if (n >= min_spacing_) {
    v = v * float(min_spacing_) / float(n);
    for (int32_t i = 0; i <= 6; ++i) FeedPoint(a - v * float(6 - i) / 6.0f);
  }
  UpdateOrientation();
  phase_ = 0;
  const float w = half_size_;
  OilPoint A, B;
  EdgeAt(p, &A, &B);
  A = A + motion_ * (w * 0.5f);
  B = B + motion_ * (w * 0.5f);
  edge_a_ = A - motion_ * w;
  edge_b_ = B - motion_ * w;
  DepositEdge(A, B, rect);
  AdvanceNoise(100.0f);
}

void CDigitalOilTool::FinishAtPoint(const OilPoint& p, IntRect* rect) {
  if (stamp_count_ == 0) {
    DabAtPoint(p, rect);
  } else {
    phase_ = 4;
    const OilPoint m = motion_ * (size_ * tilt_stretch_factor(p.tilt));
    OilPoint A, B;
    EdgeAt(p, &A, &B);
    A = A + m;
    B = B + m;
    if (OilTurn(motion_, previous_motion_) < 1.42f) {
      std::swap(edge_a_, edge_b_);
      mirrored_ = mirrored_ != 0 ? 0 : 1;
    }
    PickUpAlongEdge(A, B);
    for (int32_t i = OilEndSmoothingPasses(size_); i > 0; --i) SmoothBristles();
    A.tilt = p.tilt;
    DepositEdge(A, B, rect);
    AdvanceNoise(100.0f);
  }
  SaveDirtyColours();
}
