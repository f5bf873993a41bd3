#include "BrushEngine/DeformableMedia/CDeformableBrush.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "BrushEngine/DeformableMedia/SpineGeometry.h"
#include "BrushEngine/dabs/Animators.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"

namespace {

constexpr uint32_t kDeformableSizeInvert = 0x8;  // behaviour flag SizeInvert
constexpr int32_t kDeformableControlSpines = 5;
constexpr int32_t kDeformableJoints = 3;

double Fixed(int32_t v) {
  return double(v) / 65536.0;
}

// A media coordinate back to a 16.16 picture value, rounded half up and
// held to the 32-bit range.
int32_t MediaToFixed(double v) {
  const double scaled = std::trunc(v * 65536.0 + 0.5);
  if (!(scaled > double(std::numeric_limits<int32_t>::min()))) {
    return std::numeric_limits<int32_t>::min();
  }
  if (scaled >= double(std::numeric_limits<int32_t>::max())) {
    return std::numeric_limits<int32_t>::max();
  }
  return int32_t(scaled);
}

}  // namespace

deformable_settings deformable_settings_of(const brush_variant& v) {
  deformable_settings s;
  s.kind = v.dab_type;
  s.profile_kind = v.oil_profile;
  s.fanness = v.dm_fanness;
  s.roundness = v.dm_roundness;
  s.profile = v.dm_profile;
  s.length = v.dm_length;
  s.rigidity = v.dm_rigidity;
  s.friction = v.dm_friction;
  s.height_min = v.dm_height_min;
  return s;
}

// ---- CDeformableBrush -------------------------------------------------------

double CDeformableBrush::RampFactor() const {
  const int32_t c = point_counter_;
  const int32_t r = ramp_length_;
  // Before any stroke has set a ramp the pressure is taken whole.
  if (r <= 0 || c > r) return 1.0;
  return double(c) * double(c) / (double(r) * double(r));
}

bool CDeformableBrush::MediaDiffers(const deformable_settings& s) const {
  if (!media_) return true;
  const CDeformableMedia& m = *media_;
  return m.kind() != s.kind || m.fanness() != 0.1 + 0.35 * s.fanness ||
         m.roundness() != 0.1 + 0.9 * s.roundness || m.profile_amount() != s.profile ||
         m.length_factor() != s.length || m.rigidity() != s.rigidity ||
         m.friction() != s.friction || m.profile_kind() != s.profile_kind ||
         min_height_ != 0.35 + 0.65 * s.height_min || m.debug();
}

void CDeformableBrush::BuildMedia(const bristle_offsets& bristles, const deformable_settings& s,
                                  int32_t m) {
  min_height_ = 0.35 + 0.65 * s.height_min;
  height_range_ = 1.1 - min_height_;
  control_spines_ = m;
  joints_ = kDeformableJoints;
  const brush_variant* v = engine_current_variant();
  deformable_media_setup setup;
  setup.radius = v != nullptr ? v->radius : 0.0;
  setup.boost = v != nullptr ? v->boost : 0.0;
  setup.fanness = 0.1 + 0.35 * s.fanness;
  setup.roundness = 0.1 + 0.9 * s.roundness;
  setup.profile = s.profile;
  setup.length = s.length;
  setup.rigidity = s.rigidity;
  setup.friction = s.friction;
  setup.control_spines = m;
  setup.joints = joints_;
  setup.kind = s.kind;
  setup.profile_kind = s.profile_kind;
  media_ = std::make_unique<CDeformableMedia>();
  media_->Build(bristles, setup);
}

double CDeformableBrush::RootHeight(const stroke_point& p) const {
  if (is_knife_kind(media_->kind())) return 0;
  return ((1 - Fixed(p.pressure)) * (1.1 - min_height_) + min_height_) * media_->bristle_length();
}

// ---- CDeformableBristleBrush ------------------------------------------------

void CDeformableBristleBrush::Configure(const deformable_bristle_fields& set,
                                        const deformable_settings& s) {
  const bool same_count = media_ && media_->bristle_set() != nullptr &&
                          media_->bristle_set()->bristle_count() == set.count;
  if (same_count && !MediaDiffers(s)) return;
  if (media_ || !tips_.empty() || !profiles_.empty()) Release();
  bristle_count_ = std::max(set.count, 0);
  BuildMedia(set.offsets(), s, kDeformableControlSpines);
  tips_.assign(size_t(bristle_count_), {0, 0, 0, 1});
  profiles_.assign(size_t(bristle_count_), 0.0);
}

void CDeformableBristleBrush::BeginStroke(const deformable_bristle_fields& set,
                                          const stroke_point* first) {
  if (!media_ || first == nullptr) return;
  saved_first_ = *first;  // keeps the pressure for a single tap's mark
  media_->Reset();
  const brush_variant* v = engine_current_variant();
  const float boost = v != nullptr ? v->boost : 0.0f;
  ramp_length_ =
      int32_t(float(slow_ramp_) + float(fast_ramp_ - slow_ramp_) * boost);  // single precision
  origin_x_ = origin_y_ = 0;
  // The brush starts lifted: the first point is taken without pressure. The
  // caller's point is left as it is; only this update sees the change.
  stroke_point lifted = *first;
  lifted.pressure = 0;
  Update(set, &lifted, true);
  point_counter_ = 0;
  splay_ = 0;
  painted_ = false;
}

void CDeformableBristleBrush::StrokeTo(const deformable_bristle_fields& set,
                                       const stroke_point* from, const stroke_point* to,
                                       uint8_t sample, IntRect* affected) {
  if (!media_) return;
  Update(set, to, false);
  if (point_counter_ == 1) {
    PaintFirstPoint(from, to);
  } else if (point_counter_ >= 2) {
    PaintNextPoint(from, to, sample, affected);
    painted_ = true;
  }
  ++point_counter_;
}

void CDeformableBristleBrush::FinishStroke(const deformable_bristle_fields& set,
                                           IntRect* affected) {
  // Any stroke that ended before one of its points painted (one, two or
  // three points) leaves one mark at its first point with the full ramp;
  // otherwise its paint would be lost.
  if (media_ && saved_first_ && !painted_) {
    if (affected != nullptr) *affected = empty_brush_rect();
    const stroke_point saved = *saved_first_;
    point_counter_ = 0;
    Update(set, &saved, false);
    PaintFirstPoint(&saved, &saved);
    point_counter_ = ramp_length_;
    Update(set, &saved, false);
    PaintNextPoint(&saved, &saved, 0, affected);
    painted_ = true;
  }
  saved_first_.reset();
}

void CDeformableBristleBrush::Relax(const deformable_bristle_fields& set) {
  Update(set, nullptr, false);
}

void CDeformableBristleBrush::Update(const deformable_bristle_fields& set,
                                     const stroke_point* point, bool first) {
  if (!media_) return;
  CDeformableMedia& media = *media_;
  const double length = media.bristle_length();
  const double ramp = RampFactor();
  const brush_variant* v = engine_current_variant();

  deformable_media_input in;
  in.first = first;
  in.boost = v != nullptr ? v->boost : 0.0;
  double pressure = 0;
  if (point != nullptr) {
    pressure = Fixed(point->pressure) * ramp;
    in.root[0] = Fixed(point->x) - origin_x_;
    in.root[1] = -Fixed(point->y) - origin_y_;
    in.root[2] = RootHeight(*point);
    in.bearing = Fixed(point->bearing);
    in.tilt = Fixed(point->tilt);
    in.rotation = Fixed(point->rotation) + 0.125;
    // The size animator narrows the bristles towards the centre spine.
    float animated = 1.0f;
    if (v != nullptr) {
      const stroke_segment segment{point, 0, 0, 0};
      const int32_t a =
          evaluate_animator(v->radius_animator, (v->behavior_flags & kDeformableSizeInvert) != 0,
                            v->direction_size, 0, &segment, kAnimatorChannelSize);
      animated = float(a) / 65536.0f;
    }
    const float mrf = v != nullptr ? v->min_radius_fraction : 1.0f;
    in.damping = mrf + (1.0f - mrf) * animated;
  } else {
    in.root[0] = -origin_x_;
    in.root[1] = -origin_y_;
    in.root[2] = 1.1 * length;
    in.damping = 1;
  }
  media.Update(in);

  for (int32_t b = 0; b < bristle_count_; ++b) {
    tips_[size_t(b)] = media.GetBristleTip(b);
    profiles_[size_t(b)] = media.GetBristleProfile(b);
  }

  // Splay: a root moving against the handle's direction pushes the tips
  // apart, up to a limit set by rigidity and friction; moving with it lets
  // them close again.
  const CJoint& brush = media.brush_joint();
  const double vx = brush.position[0] - brush.previous[0];
  const double vy = brush.position[1] - brush.previous[1];
  const double vz = brush.position[2] - brush.previous[2];
  const Mat4 o = orientation_transform(0, brush.a, brush.b, brush.c);
  const double along = vx * o.m[2][0] + vy * o.m[2][1] + vz * o.m[2][2];
  const double step = 0.005 * ramp * std::sqrt(vx * vx + vy * vy);
  const double limit = (1 - media.rigidity()) * media.friction();
  splay_ = along < 0 ? std::min(splay_ + step, limit) : std::max(splay_ - step, 0.0);

  // The records: each tip pushed away from the root by the splay, and the
  // contact opacity of a tip within a quarter of the bristle length of the
  // canvas.
  const double s = splay_;
  const double shape = s < 0.5 ? 2 * s * s : 1 - 2 * (1 - s) * (1 - s);
  const double q = pressure >= 0.75 ? pressure : 0.33333 * pressure + 0.5;
  const double quarter = length / 4;
  const int32_t records = std::min(set.count, bristle_count_);
  for (int32_t i = 0; i < records; ++i) {
    const std::array<double, 4>& t = tips_[size_t(i)];
    set.At(set.x, i) = float(t[0] + (t[0] - brush.position[0]) * shape);
    set.At(set.y, i) = float(-t[1] - (t[1] - brush.position[1]) * shape);
    const double h = std::max(0.0, length * (1 - 0.8 * q) * (1 - profiles_[size_t(i)]) + t[2]);
    set.At(set.deformable_opacity, i) =
        h < quarter ? float((quarter - h) / quarter * pressure) : 0.0f;
  }

  // The root follows the pen with the centre of the tips, not itself.
  const std::array<double, 2> offset = media.GetTipCentroidOffset();
  origin_x_ = offset[0];
  origin_y_ = offset[1];

  if (auto draw = engine_state().callbacks.debug_draw) draw(0, 0, 0, 0, 0, 0);
}

void CDeformableBristleBrush::Release() {
  media_.reset();
  tips_.clear();
  profiles_.clear();
  bristle_count_ = 0;
}

// ---- CDeformableBitmapBrush -------------------------------------------------

void CDeformableBitmapBrush::Configure(const deformable_settings& s) {
  if (!MediaDiffers(s)) return;
  if (media_ || tip_) Release();
  BuildMedia(bristle_offsets{}, s, 1);
  tip_ = std::make_unique<std::array<double, 4>>(std::array<double, 4>{0, 0, 0, 1});
}

void CDeformableBitmapBrush::Update(stroke_point* point, bool first) {
  if (!media_) return;
  const brush_variant* v = engine_current_variant();
  deformable_media_input in;
  in.first = first;
  in.boost = v != nullptr ? v->boost : 0.0;
  in.damping = 1;
  if (point != nullptr) {
    in.root[0] = Fixed(point->x);
    in.root[1] = -Fixed(point->y);
    in.root[2] = RootHeight(*point);
    in.bearing = Fixed(point->bearing);
    in.tilt = Fixed(point->tilt);
    in.rotation = Fixed(point->rotation);
  } else {
    in.root[2] = 1.1 * media_->bristle_length();
  }
  media_->Update(in);
  if (point != nullptr) {
    *tip_ = media_->GetControlTip(0);
    point->x = MediaToFixed((*tip_)[0]);
    point->y = MediaToFixed(-(*tip_)[1]);
  }
}

void CDeformableBitmapBrush::Release() {
  media_.reset();
  tip_.reset();
}

float packed_triangle_area(uint32_t a, uint32_t b, uint32_t c) {
  auto u = [](uint32_t p) { return uint32_t(int32_t(int16_t(p & 0xFFFF))); };
  auto w = [](uint32_t p) { return uint32_t(int32_t(int16_t(p >> 16))); };
  // Unsigned arithmetic wraps where the signed products would overflow.
  const uint32_t area = (w(b) - w(a)) * (u(c) - u(a)) - (w(c) - w(a)) * (u(b) - u(a));
  return float(int32_t(area));
}
