#include "BrushEngine/DeformableMedia/CSpine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr double kSpinePi = std::numbers::pi;
}  // namespace

void init_root_joint(CJoint* root, int32_t kind, double px, double py) {
  const double r = std::sqrt(px * px + py * py);
  if (is_knife_kind(kind)) {
    root->length = px < 0 ? -r : r;
    root->a = px < 0 ? kSpinePi / 4 : 3 * kSpinePi / 4;
    root->b = kSpinePi / 4;
    root->c = -kSpinePi / 2;
  } else {
    root->length = r;
    root->a = kSpinePi / 2;
    root->b = 0;
    if (r == 0) {
      root->c = 0;
    } else {
      root->c = std::atan(py / px);
      if (px < 0) root->c += kSpinePi;
    }
  }
}

void init_chain_joints(std::vector<CJoint>* joints, int32_t n, int32_t kind, double half_width,
                       double px, double length, double initial_angle, double stiffness_falloff) {
  const bool knife = is_knife_kind(kind);
  joints->assign(size_t(std::max(n, 0)), CJoint{});
  const double sum = double(n) * double(n + 1) / 2;
  // The knife shortens its segments away from the middle by the whole-pixel
  // part of the offset; a footprint of no width leaves them whole.
  const double knife_factor =
      knife && half_width != 0 ? 1 - std::fabs(std::trunc(px)) / half_width : 1.0;
  for (int32_t i = 0; i < n; ++i) {
    CJoint& j = (*joints)[size_t(i)];
    const double k = double(n - i);
    j.length = length * k / sum;
    if (knife) j.length *= knife_factor;
    double a = 0;
    if (i == 0) a = knife ? (px < 0 ? 3 * kSpinePi / 4 : kSpinePi / 4) : initial_angle;
    j.a = j.rest_a = a;
    j.stiffness = 10 * k * std::pow(5.0, stiffness_falloff * k) /
                  (double(n) * std::pow(5.0, stiffness_falloff * double(n)));
  }
}

CSpine::CSpine() = default;

void CSpine::Init(const spine_setup& s) {
  kind_ = s.kind;
  knife_ = is_knife_kind(s.kind);
  init_root_joint(this, s.kind, s.offset_x, s.offset_y);
  init_chain_joints(&joints_, s.joints, s.kind, s.half_width, s.offset_x, s.length, s.initial_angle,
                    s.stiffness_falloff);
  const int32_t n = joint_count();
  angles_.assign(size_t(2 * n), 0.0);
  drag_ = (0.25 + s.friction) * 0.05;
  SetUp(2 * n, 0, n, 20, 1e-4);
  const double p0 = std::max(25.0, s.radius);
  const double p1 = std::max(5.0, s.radius / 5);
  solve_period_ = int32_t(std::trunc(p0 + s.boost * (p1 - p0)));
  solve_counter_ = 0;
}

void CSpine::FreeAngles(const double* x, int32_t i, double* a, double* b, double* c) const {
  const CJoint& j = joints_[size_t(i)];
  *a = j.a;
  *b = j.b;
  *c = j.c;
  const int32_t n = joint_count();
  const double bend = knife_ ? x[i] : x[n + i];
  if (i == 0) {
    *c = bend;
  } else {
    *b = bend;
  }
  if (!knife_) *a = x[i];
}

void CSpine::Evaluate(double* f, double* c, const double* x) {
  Mat4 t = root_transform_;
  for (int32_t i = 0; i < joint_count(); ++i) {
    double a, b, cz;
    FreeAngles(x, i, &a, &b, &cz);
    const Mat4 l = affine_product(joint_transform_smooth(joints_[size_t(i)].length, a, b, cz), t);
    c[i] = -(l.m[3][2] + root_position_[2]);
    for (int k = 0; k < 3; ++k) joints_[size_t(i)].position[k] = l.m[3][k] + root_position_[k];
    t = l;
  }
  *f = Energy(x);
}

double CSpine::Energy(const double* x) const {
  const int32_t n = joint_count();
  double bending = 0;
  for (int32_t i = 0; i < n; ++i) {
    const CJoint& j = joints_[size_t(i)];
    const double rest = i == 0 ? j.rest_c : j.rest_b;
    if (knife_) {
      const double e = x[i] - rest;
      bending += 0.5 * j.stiffness * e * e;
    } else {
      const double theta =
          std::acos(table_cos_smooth(x[i] - j.rest_a) * table_cos_smooth(x[n + i] - rest));
      bending += 0.5 * j.stiffness * theta * theta;
    }
  }
  double drag = 0;
  if (n > 1) {
    // d is minus the handle direction: e = -(v . d) = v . row 2.
    const double* handle = orientation_.m[2];
    double beta = 0;
    for (int32_t jn = 1; jn < n; ++jn) {
      const CJoint& j = joints_[size_t(jn)];
      const CJoint& before = joints_[size_t(jn - 1)];
      if (knife_) {
        beta += (j.b - j.rest_b) / kSpinePi * j.stiffness;
      } else {
        beta += std::acos(table_cos(j.a - j.rest_a) * table_cos(j.b - j.rest_b)) / kSpinePi *
                j.stiffness;
      }
      // Only a joint that touched the canvas drags across it.
      if (!(j.previous[2] < 0.01)) continue;
      const double mx = j.position[0] - j.previous[0];
      const double my = j.position[1] - j.previous[1];
      const double mz = j.position[2] - j.previous[2];
      const double moved = std::sqrt(mx * mx + my * my + mz * mz);
      double v[3] = {before.previous[0] - j.previous[0], before.previous[1] - j.previous[1],
                     before.previous[2] - j.previous[2]};
      const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      double e = 0;
      if (l > 0.001) {
        for (double& component : v) component /= l;
        e = -(v[0] * -handle[0] + v[1] * -handle[1] + v[2] * -handle[2]);
      }
      const double h = std::sqrt(v[0] * v[0] + v[1] * v[1]) * beta;
      drag += drag_ * moved * h * (1 - e);
    }
  }
  return bending + drag;
}

void CSpine::ForwardKinematics() {
  Mat4 t = root_transform_;
  for (CJoint& j : joints_) {
    const Mat4 l = affine_product(joint_transform(j.length, j.a, j.b, j.c), t);
    set_joint_position(&j, root_position_, l);
    t = l;
  }
}

void CSpine::SolveStep(double boost) {
  const int32_t n = joint_count();
  const double max_change = kSpinePi / 32 * (1 + boost);
  // The free angles, in the solver's order.
  std::vector<double*> stored;
  stored.reserve(size_t(2 * n));
  if (!knife_) {
    for (int32_t i = 0; i < n; ++i) stored.push_back(&joints_[size_t(i)].a);
  }
  for (int32_t i = 0; i < n; ++i) {
    stored.push_back(i == 0 ? &joints_[0].c : &joints_[size_t(i)].b);
  }
  std::fill(angles_.begin(), angles_.end(), 0.0);
  for (size_t k = 0; k < stored.size(); ++k) angles_[k] = *stored[k];

  if (solve_counter_ == 0 && n > 0 && Solve(angles_.data())) {
    for (size_t k = 0; k < stored.size(); ++k) {
      const double wrapped = std::fmod(angles_[k], 2 * kSpinePi);
      const double delta = wrapped - *stored[k];
      *stored[k] = *stored[k] + delta * std::max(0.1, 1 - std::fabs(delta) / max_change);
    }
  }
  solve_counter_ = solve_counter_ == solve_period_ ? 0 : solve_counter_ + 1;
}

void CSpine::Update(const double p[4], const Mat4& o, bool solve, double boost) {
  for (int k = 0; k < 4; ++k) root_position_[k] = p[k];
  orientation_ = o;
  root_transform_ = joint_transform(length, a, b, c) * o;
  set_joint_position(this, p, root_transform_);
  ForwardKinematics();
  if (solve) {
    SolveStep(boost);
    ForwardKinematics();
  }
}
