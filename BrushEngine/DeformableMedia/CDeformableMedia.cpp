#include "BrushEngine/DeformableMedia/CDeformableMedia.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "BrushEngine/DeformableMedia/CWeightsGrid.h"
#include "BrushEngine/DeformableMedia/SpineDebugView.h"

namespace {

constexpr double kMediaPi = std::numbers::pi;
// Below this many bristles a pass runs on the calling thread: a team would
// cost more than it saves (the result is the same either way).
constexpr int32_t kMediaParallelBristles = 512;

// One stylus angle (turns) moved a fraction v of the way towards its new
// value along the shorter way around the circle.
double SmoothTurn(double old_value, double new_value, double v) {
  if (std::fabs(new_value - old_value) < 0.5) return old_value + v * (new_value - old_value);
  double w = old_value > new_value ? old_value + v * (new_value + 1 - old_value)
                                   : old_value + v * (new_value - 1 - old_value);
  if (w > 1) w -= 1;
  if (w < 0) w += 1;
  return w;
}

void AddTranslation(double out[4], const Mat4& t, const double origin[4]) {
  for (int k = 0; k < 3; ++k) out[k] = t.m[3][k] + origin[k];
}

}  // namespace

// The tip profiles by the names their table gives each kind; the table
// counts from 0 ("Cusp"), one below the variant's profile codes.
enum TipProfile : int32_t {
  kTipCubic = 1,
  kTipLinear = 2,
  kTipRounded = 3,
  kTipWaterColor = 4,
  kTipPointedRake = 8,
  kTipFlatRake = 9,
  kTipFlat = 10,
};

double tip_profile(int32_t kind, double p, double t) {
  const double e = 1 - t;
  switch (kind) {
    case kTipCubic:
      return (1 - p) + p * e * e;
    case kTipLinear:
      return (1 - p) + p * (3 * e * e - 2 * e * e * e);
    case kTipRounded:
      return (1 - p) + p * e;
    case kTipWaterColor:
      return (1 - p) + p * (1 - t * t);
    case kTipPointedRake: {
      if (e >= 0.25) return 1;
      const double s = 1 - e / 0.25;
      return (1 - p) + p * (1 - s * s);
    }
    case kTipFlatRake:
      return std::sin(10 * kMediaPi * e) * ((1 - p) + p * e);
    case kTipFlat:
      return std::sin(10 * kMediaPi * e);
    default:
      return 1;
  }
}

CInterpolatedSpineTips::CInterpolatedSpineTips() {
  SetUp(kWeightsGridPoints, 2, 0, 200, 0.01);
}

void CInterpolatedSpineTips::Evaluate(double* f, double* c, const double* w) {
  double energy = 0, sum = 0;
  double mean[3] = {0, 0, 0};
  const int32_t m = control_spines != nullptr
                        ? std::min<int32_t>(control_count, int32_t(control_spines->size()))
                        : 0;
  for (int32_t j = 0; j < m; ++j) {
    const CSpine& spine = (*control_spines)[size_t(j)];
    if (spine.joint_count() == 0) continue;
    const double* p = spine.joint(0).position;
    double d2 = 0;
    for (int k = 0; k < 3; ++k) {
      const double d = p[k] - target[k];
      d2 += d * d;
      mean[k] += w[j] * p[k];
    }
    energy += w[j] * w[j] * d2;
    sum += w[j];
  }
  double miss = 0;
  for (int k = 0; k < 3; ++k) miss += (mean[k] - target[k]) * (mean[k] - target[k]);
  *f = energy;
  c[0] = sum - 1;
  c[1] = miss;
}

void CInterpolatedSpineTips::Update(const std::vector<CSpine>& control, double damping) {
  const int32_t count = bristle_count();
  const int32_t m = std::min<int32_t>(control_count, int32_t(control.size()));
  if (count == 0 || m == 0) return;
  const double* w = weights.data();
  CInterpolatedSpine* spines = bristles.data();

  // UpdateRoot
#pragma omp parallel for schedule(static) if (count >= kMediaParallelBristles)
  for (int32_t b = 0; b < count; ++b) {
    const double* row = w + size_t(b) * size_t(control_count);
    for (int c = 0; c < 4; ++c) {
      double sum = 0;
      for (int32_t k = 0; k < m; ++k) sum += row[k] * control[size_t(k)].position[c];
      spines[b].position[c] = sum;
    }
  }

  // UpdateJoints
  const int32_t joints = control[0].joint_count();
#pragma omp parallel for schedule(static) if (count >= kMediaParallelBristles)
  for (int32_t b = 0; b < count; ++b) {
    const double* row = w + size_t(b) * size_t(control_count);
    CInterpolatedSpine& spine = spines[b];
    const int32_t own = std::min<int32_t>(joints, int32_t(spine.joints.size()));
    for (int32_t j = 0; j < own; ++j) {
      for (int c = 0; c < 4; ++c) {
        double sum = 0;
        for (int32_t k = 0; k < m; ++k) {
          const CSpine& spine_k = control[size_t(k)];
          if (j < spine_k.joint_count()) sum += row[k] * spine_k.joint(j).position[c];
        }
        spine.joints[size_t(j)].position[c] = sum;
      }
    }
  }

  // ApplyDamping: the tips drawn towards the tip of the last (centre) spine.
  const CSpine& centre = control[size_t(m - 1)];
  const int32_t tip = centre.joint_count() - 1;
  if (tip < 0) return;
  const double ref_x = centre.joint(tip).position[0];
  const double ref_y = centre.joint(tip).position[1];
#pragma omp parallel for schedule(static) if (count >= kMediaParallelBristles)
  for (int32_t b = 0; b < count; ++b) {
    CInterpolatedSpine& spine = spines[b];
    if (tip >= int32_t(spine.joints.size())) continue;
    double* p = spine.joints[size_t(tip)].position;
    p[0] = ref_x + (p[0] - ref_x) * damping;
    p[1] = ref_y + (p[1] - ref_y) * damping;
  }
}

void CDeformableMedia::Build(const bristle_offsets& bristles, const deformable_media_setup& s) {
  brush_joint_.position[0] = brush_joint_.position[1] = brush_joint_.position[2] = 0;
  brush_joint_.length = 0;
  brush_joint_.a = brush_joint_.b = brush_joint_.c = 0;
  fanness_ = s.fanness;
  roundness_ = s.roundness;
  profile_amount_ = s.profile;
  length_factor_ = s.length;
  rigidity_ = s.rigidity;
  friction_ = s.friction;
  spread_radius_ = s.radius * std::numbers::sqrt2;
  bristle_length_ = s.length * s.radius;
  kind_ = s.kind;
  profile_kind_ = s.profile_kind;

  // Control spines: a row across the footprint for knives, else a ring of
  // m - 1 around a centre spine.
  const int32_t m = std::clamp(s.control_spines, 1, kWeightsGridPoints);
  const double a = spread_radius_;
  const double length = bristle_length_;
  control_.assign(size_t(m), CSpine());
  const bool knife = is_knife_kind(s.kind);
  for (int32_t k = 0; k < m; ++k) {
    spine_setup setup;
    setup.joints = s.joints;
    setup.kind = s.kind;
    setup.half_width = a;
    setup.length = length;
    setup.stiffness_falloff = s.rigidity;
    setup.friction = s.friction;
    setup.radius = s.radius;
    setup.boost = s.boost;
    if (knife) {
      // One spine alone stands in the middle of the row.
      const double x = m > 1 ? -a + double(k) * 2 * a / double(m - 1) : 0.0;
      setup.offset_x = x;
      setup.initial_angle = kMediaPi / 2 - (kMediaPi / 2) * s.fanness * (a != 0 ? x / a : 0.0);
    } else if (k < m - 1) {
      const double theta = double(k + 1) * 2 * kMediaPi / double(m - 1);
      setup.offset_x = a * table_cos(theta);
      setup.offset_y = a * table_sin(theta);
      setup.initial_angle = (1 - s.fanness) * kMediaPi / 2;
    } else {
      setup.initial_angle = kMediaPi / 2;
    }
    control_[size_t(k)].Init(setup);
  }
  const Mat4 o = orientation_transform(0, brush_joint_.a, brush_joint_.b, brush_joint_.c);
  for (CSpine& spine : control_) spine.Update(brush_joint_.position, o, false, s.boost);

  tips_ = std::make_unique<CInterpolatedSpineTips>();
  tips_->control_count = m;
  tips_->control_spines = &control_;
  tips_->kind = s.kind;
  tips_->profile_kind = s.profile_kind;
  BuildBristles(bristles, s.joints);
  if (debug_ && spine_debug_sink() != nullptr)
    spine_debug_sink()->Open(spine_debug_view_size(*this));
}

void CDeformableMedia::BuildBristles(const bristle_offsets& offsets, int32_t joint_count) {
  const int32_t count = std::max(offsets.count, 0);
  const int32_t m = tips_->control_count;
  const double r = spread_radius_ / std::numbers::sqrt2;  // the brush radius
  const bool knife = is_knife_kind(kind_);
  const bool flat = is_flat_kind(kind_);
  // Footprint places in brush radii; a brush of no size has every bristle at
  // its centre.
  auto per_radius = [r](double v) { return r > 0 ? v / r : 0.0; };
  tips_->bristles.assign(size_t(count), CInterpolatedSpine());
  tips_->weights.assign(size_t(count) * size_t(m), 0.0);
  for (int32_t i = 0; i < count; ++i) {
    const double x = offsets.X(i);
    const double y = offsets.Y(i);
    double y_squeezed = y * roundness_;
    if (flat) {
      const double o = r * (1 - 0.3 * roundness_);
      const double g = 0.3 * roundness_ * r;
      const double across = 1 - per_radius(std::fabs(x)) * per_radius(std::fabs(x));
      // A bristle on the footprint's edge (|x| = R, so y = 0) stays on the
      // axis; the formula would give 0 x infinity there.
      if (across <= 0) {
        y_squeezed = 0;
      } else {
        const double f = 0.3 / std::sqrt(across);
        if (std::fabs(x) > o && g > 0) {
          const double q = (std::fabs(x) - o) / g;
          y_squeezed = y * f * (roundness_ * std::sqrt(std::max(0.0, 1 - q * q)) + 1 - roundness_);
        } else {
          y_squeezed = y * f;
        }
      }
    }
    double h;
    if (knife) {
      const double v = x + r;
      h = per_radius(std::sqrt(v * v + y_squeezed * y_squeezed));
      if (v < 0) h = -h;
    } else {
      h = per_radius(std::sqrt(x * x + y_squeezed * y_squeezed));
    }

    CInterpolatedSpine& spine = tips_->bristles[size_t(i)];
    spine.kind = kind_;
    spine.bristle_length = bristle_length_;
    spine.profile = tip_profile(profile_kind_, profile_amount_, std::fabs(h));
    spine.offset_x = knife ? x + r : x;
    spine.offset_y = y_squeezed;
    const double initial = kMediaPi / 2 - h * fanness_ * kMediaPi / 2;
    init_root_joint(&spine, kind_, spine.offset_x, spine.offset_y);
    init_chain_joints(&spine.joints, joint_count, kind_, spread_radius_, spine.offset_x,
                      bristle_length_, initial, 0.0);
    for (CJoint& j : spine.joints) j.stiffness = 0;

    // Placed once in its own frame.
    constexpr double kOrigin[4] = {0, 0, 0, 1};
    spine.root_transform = joint_transform(spine.length, spine.a, spine.b, spine.c);
    set_joint_position(&spine, kOrigin, spine.root_transform);
    Mat4 t = spine.root_transform;
    for (CJoint& j : spine.joints) {
      const Mat4 l = joint_transform(j.length, j.a, j.b, j.c) * t;
      set_joint_position(&j, kOrigin, l);
      t = l;
    }

    const grid_weights w = weights_grid_lookup(per_radius(x), per_radius(y));
    for (int32_t k = 0; k < m; ++k)
      tips_->weights[size_t(i) * size_t(m) + size_t(k)] = w[size_t(k)];
    if (!spine.joints.empty()) {
      for (int k = 0; k < 4; ++k) tips_->target[k] = spine.joints[0].position[k];
    }
  }
}

void CDeformableMedia::Reset() {
  brush_joint_.position[0] = brush_joint_.position[1] = brush_joint_.position[2] = 0;
  brush_joint_.length = 0;
  brush_joint_.a = brush_joint_.b = brush_joint_.c = 0;
  const Mat4 o = orientation_transform(0, 0, 0, 0);
  for (CSpine& spine : control_) {
    spine.Update(brush_joint_.position, o, false, 0);
    spine.set_solve_counter(0);
  }
}

void CDeformableMedia::Update(const deformable_media_input& in) {
  const double length = bristle_length_;
  CJoint& brush = brush_joint_;
  // 1. The stylus angles, smoothed from point to point.
  if (in.first) {
    brush.a = in.bearing;
    brush.b = in.tilt;
    brush.c = in.rotation;
  } else {
    const double v = 0.01 + 0.09 * in.boost;
    brush.a = SmoothTurn(brush.a, in.bearing, v);
    brush.b = SmoothTurn(brush.b, in.tilt, v);
    brush.c = SmoothTurn(brush.c, in.rotation, v);
  }
  const Mat4 o = orientation_transform(0, brush.a, brush.b, brush.c);
  const bool knife = is_knife_kind(kind_);

  // 2. A knife's root rises just far enough to keep every first joint on
  // or above the canvas.
  double root[4] = {in.root[0], in.root[1], in.root[2], in.root[3]};
  if (knife) {
    double lowest = 0;
    for (CSpine& spine : control_) {
      spine.Update(root, o, false, in.boost);
      if (spine.joint_count() > 0) lowest = std::min(lowest, spine.joint(0).position[2]);
    }
    root[2] -= lowest;
  }

  // 3 - 5. The root and the handle's axis points.
  for (int k = 0; k < 3; ++k) {
    brush.previous[k] = brush.position[k];
    mid_axis_previous_[k] = mid_axis_[k];
    tip_axis_previous_[k] = tip_axis_[k];
    brush.position[k] = root[k];
  }
  AddTranslation(mid_axis_, orientation_transform(0.5 * length, brush.a, brush.b, brush.c), root);
  if (knife) {
    AddTranslation(tip_axis_,
                   joint_transform(1.5 * length, kMediaPi / 4, 0, 0) *
                       orientation_transform(0.5 * length, brush.a, brush.b, brush.c),
                   root);
  } else {
    AddTranslation(tip_axis_, orientation_transform(2 * length, brush.a, brush.b, brush.c), root);
  }

  // 6. The control spines bend against the canvas, each on its period.
  for (CSpine& spine : control_) spine.Update(brush.position, o, true, in.boost);

  // 7. The bristles follow.
  if (tips_) tips_->Update(control_, in.damping);

  // 8. A flagged media shows itself in the spine debug view, centred on
  // the root.
  if (debug_) draw_spine_debug_frame(*this, root[0], root[1], 1.0, true);
}

std::array<double, 4> CDeformableMedia::GetControlTip(int32_t k) const {
  if (k < 0 || size_t(k) >= control_.size()) return {0, 0, 0, 1};
  const CSpine& spine = control_[size_t(k)];
  const double* p =
      spine.joint_count() > 0 ? spine.joint(spine.joint_count() - 1).position : spine.position;
  return {p[0], p[1], p[2], p[3]};
}

std::array<double, 4> CDeformableMedia::GetBristleTip(int32_t b) const {
  if (!tips_ || b < 0 || b >= tips_->bristle_count()) return {0, 0, 0, 1};
  const CInterpolatedSpine& spine = tips_->bristles[size_t(b)];
  const double* p = spine.joints.empty() ? spine.position : spine.joints.back().position;
  return {p[0], p[1], p[2], p[3]};
}

double CDeformableMedia::GetBristleProfile(int32_t b) const {
  if (!tips_ || b < 0 || b >= tips_->bristle_count()) return 0;
  return tips_->bristles[size_t(b)].profile;
}

std::array<double, 2> CDeformableMedia::GetTipCentroidOffset() const {
  if (!tips_ || tips_->bristle_count() == 0 || control_.empty()) return {0, 0};
  const int32_t tip = control_.back().joint_count() - 1;
  double sx = 0, sy = 0;
  for (const CInterpolatedSpine& spine : tips_->bristles) {
    const double* p = tip >= 0 && tip < int32_t(spine.joints.size())
                          ? spine.joints[size_t(tip)].position
                          : spine.position;
    sx += p[0];
    sy += p[1];
  }
  const double n = double(tips_->bristle_count());
  return {sx / n - brush_joint_.position[0], sy / n - brush_joint_.position[1]};
}
