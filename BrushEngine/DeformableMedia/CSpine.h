// A control bristle of the deformable media: a chain of N rigid segments
// joined by joints that bend. At every stroke point the spine is placed
// under the brush root; on its solve period its joint angles are solved for
// the shape of least energy (bending against each joint's stiffness, plus
// friction of joints dragged across the canvas) that keeps every joint on
// or above the canvas.
//
// Knife kinds bend in one plane, one free angle per joint (variable i is c
// of joint 0 and b of joint i > 0); bristle kinds have two (variable i is a
// of joint i, variable N + i as for knives). The solver always has 2N
// variables; for knives the upper N stay 0.
//
// The spine is a pure numeric object: the variant values it needs (brush
// radius and boost) are handed in by the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "BrushEngine/DeformableMedia/CSqp.h"
#include "BrushEngine/DeformableMedia/SpineGeometry.h"

// What CSpine::Init needs.
struct spine_setup {
  int32_t joints = 1;
  int32_t kind = 5;       // the variant's dab type
  double half_width = 0;  // W, the half width of the footprint
  double offset_x = 0;    // px, py: the root's place on the footprint
  double offset_y = 0;
  double length = 0;         // L, the total length of the segments
  double initial_angle = 0;  // h: angle a of joint 0 (bristle kinds)
  double stiffness_falloff = 0;
  double friction = 0;
  double radius = 0;  // the variant's "radius" and "boost", for the
  double boost = 0;   // solve period
};

// Places a chain's root joint and its joints from the spine parameters
// (step 1 and 2 of CSpine::Init); the interpolated bristle spines of the
// media are set up the same way.
void init_root_joint(CJoint* root, int32_t kind, double px, double py);
void init_chain_joints(std::vector<CJoint>* joints, int32_t n, int32_t kind, double half_width,
                       double px, double length, double initial_angle, double stiffness_falloff);

class CSpine : public CSqp, public CJoint {
 public:
  CSpine();
  ~CSpine() override = default;

  void Init(const spine_setup& setup);
  // Places the spine with its root at p under orientation o and, when
  // `solve` is set, bends it (SolveStep) and places it again.
  void Update(const double p[4], const Mat4& o, bool solve, double boost);
  // Every joint position from the stored angles.
  void ForwardKinematics();
  // On the solve period: one solve, its result applied damped (each angle
  // moves by at most its change limited to pi/32 x (1 + boost), at least
  // 10 % of the way); a solve that does not converge changes nothing.
  void SolveStep(double boost);

  // Constraints c_i = -(height of joint i) first, then the energy; stores
  // the joint positions of x in the joints.
  void Evaluate(double* f, double* c, const double* x) override;

  int32_t joint_count() const { return int32_t(joints_.size()); }
  const CJoint& joint(int32_t i) const { return joints_[size_t(i)]; }
  CJoint& joint(int32_t i) { return joints_[size_t(i)]; }
  const CJoint& root_joint() const { return *this; }
  const double* root_position() const { return root_position_; }
  const Mat4& orientation() const { return orientation_; }
  const Mat4& root_transform() const { return root_transform_; }
  double drag_coefficient() const { return drag_; }
  int32_t kind() const { return kind_; }
  int32_t solve_counter() const { return solve_counter_; }
  void set_solve_counter(int32_t c) { solve_counter_ = c; }
  int32_t solve_period() const { return solve_period_; }

 private:
  // The angles of joint i with the free ones taken from x.
  void FreeAngles(const double* x, int32_t i, double* a, double* b, double* c) const;
  double Energy(const double* x) const;

  double root_position_[4] = {0, 0, 0, 1};
  Mat4 orientation_ = Mat4::Identity();
  Mat4 root_transform_ = Mat4::Identity();
  std::vector<CJoint> joints_;
  std::vector<double> angles_;
  double drag_ = 0;
  int32_t kind_ = 5;
  bool knife_ = false;
  int32_t solve_counter_ = 0;
  int32_t solve_period_ = 0;
};
