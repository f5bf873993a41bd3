// The deformable bristle media of one brush: a few control spines (CSpine)
// placed on the brush footprint, a row of them for palette knives and a ring
// around a centre spine otherwise, and for bristle brushes one interpolated
// spine per bristle that follows the control spines with fixed weights from
// the weights grid. The brush bases (CDeformableBrush.h) build the media,
// reset it at each stroke start and update it at every stroke point; the
// bent bristle tips are then read back.
//
// The media works in a frame whose y axis points up, with z the height
// above the canvas; angles of the stylus are in turns.
//
// Threads: everything runs on the thread that paints the stroke, except the
// bristle follow (CInterpolatedSpineTips::Update), three parallel loops over
// the bristles with a static schedule, one after another. Each iteration
// writes only its own bristle's joints and reads the control spines and
// the weights, so the result is the same at any thread count.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "BrushEngine/DeformableMedia/CSpine.h"
#include "BrushEngine/DeformableMedia/CSqp.h"
#include "BrushEngine/DeformableMedia/SpineGeometry.h"

// The footprint offsets (pixels from the brush centre) of `count` bristle
// records, `stride` bytes apart: the bristle brush hands its own records.
struct bristle_offsets {
  const float* x = nullptr;  // the first record's offset x
  const float* y = nullptr;  // and offset y
  size_t stride = 0;
  int32_t count = 0;

  float X(int32_t i) const { return At(x, i); }
  float Y(int32_t i) const { return At(y, i); }

 private:
  float At(const float* first, int32_t i) const {
    return *reinterpret_cast<const float*>(reinterpret_cast<const char*>(first) +
                                           size_t(i) * stride);
  }
};

// How strongly a bristle reaches the canvas, from its distance t from the
// footprint centre (in brush radii), for the variant's "oil-profile" kind and
// the profile amount p.
double tip_profile(int32_t kind, double amount, double t);

// One bristle that follows the control spines; its root joint is the base.
class CInterpolatedSpine : public CJoint {
 public:
  virtual ~CInterpolatedSpine() = default;

  Mat4 root_transform = Mat4::Identity();
  double bristle_length = 0;
  double profile = 0;
  double offset_x = 0, offset_y = 0;
  int32_t kind = 5;
  std::vector<CJoint> joints;
};

// The bristle set: the bristle spines and their weights (B x m, row b the
// weights of bristle b). Its problem states the weights problem with the
// control spines' first joints as control points; the weights are taken
// from the weights grid instead, and the problem is never solved.
class CInterpolatedSpineTips : public CSqp {
 public:
  CInterpolatedSpineTips();

  void Evaluate(double* f, double* c, const double* w) override;
  // UpdateRoot, UpdateJoints, then ApplyDamping(d), each one parallel loop.
  void Update(const std::vector<CSpine>& control, double damping);

  int32_t bristle_count() const { return int32_t(bristles.size()); }

  std::vector<CInterpolatedSpine> bristles;
  std::vector<double> weights;  // B x m
  int32_t control_count = 0;
  const std::vector<CSpine>* control_spines = nullptr;  // the media's, not owned
  double target[4] = {0, 0, 0, 1};
  int32_t kind = 5;
  int32_t profile_kind = 1;
};

// What CDeformableMedia::Build needs: the variant's radius and boost, the
// brush's derived deformable values, the shape of the spines and the kinds.
struct deformable_media_setup {
  double radius = 0;
  double fanness = 0;    // 0.1 + 0.35 "dm-fanness"
  double roundness = 0;  // 0.1 + 0.9 "dm-roundness"
  double profile = 0;    // "dm-profile"
  double length = 0;     // "dm-length"
  double rigidity = 0;   // "dm-rigidity"
  double friction = 0;   // "dm-friction"
  int32_t control_spines = 5;
  int32_t joints = 3;
  int32_t kind = 5;          // "dab-type"
  int32_t profile_kind = 1;  // "oil-profile"
  double boost = 0;          // "boost", for the spines' solve periods
};

// The inputs of one update of the media.
struct deformable_media_input {
  double root[4] = {0, 0, 0, 1};               // R, the brush root in the media's frame
  double bearing = 0, tilt = 0, rotation = 0;  // turns
  double damping = 1;  // d, 0 .. 1: how far the tips stay from the centre spine's
  bool first = false;  // the first point of a stroke: no angle smoothing
  double boost = 0;    // the variant's "boost"
};

class CDeformableMedia {
 public:
  CDeformableMedia() = default;
  CDeformableMedia(const CDeformableMedia&) = delete;
  CDeformableMedia& operator=(const CDeformableMedia&) = delete;

  // Builds the control spines and the bristle set. m must lie in 1 .. 5
  // (the grid's control points); it is held to that range.
  void Build(const bristle_offsets& bristles, const deformable_media_setup& setup);
  // At the start of a bristle stroke: the root to the canvas origin, the
  // smoothed angles to 0, the control spines placed there and each set to
  // solve at its next solving update.
  void Reset();
  void Update(const deformable_media_input& input);

  std::array<double, 4> GetControlTip(int32_t k) const;
  std::array<double, 4> GetBristleTip(int32_t b) const;
  double GetBristleProfile(int32_t b) const;
  // The mean tip (x, y) of the bristles minus the root (x, y); (0, 0)
  // without bristles.
  std::array<double, 2> GetTipCentroidOffset() const;

  const CJoint& brush_joint() const { return brush_joint_; }
  const double* mid_axis() const { return mid_axis_; }
  const double* tip_axis() const { return tip_axis_; }
  const std::vector<CSpine>& control_spines() const { return control_; }
  const CInterpolatedSpineTips* bristle_set() const { return tips_.get(); }
  double spread_radius() const { return spread_radius_; }
  double bristle_length() const { return bristle_length_; }
  int32_t kind() const { return kind_; }
  int32_t profile_kind() const { return profile_kind_; }
  double fanness() const { return fanness_; }
  double roundness() const { return roundness_; }
  double profile_amount() const { return profile_amount_; }
  double length_factor() const { return length_factor_; }
  double rigidity() const { return rigidity_; }
  double friction() const { return friction_; }
  bool debug() const { return debug_; }

 private:
  void BuildBristles(const bristle_offsets& bristles, int32_t joints);

  CJoint brush_joint_;
  double mid_axis_[4] = {0, 0, 0, 1}, mid_axis_previous_[4] = {0, 0, 0, 1};
  double tip_axis_[4] = {0, 0, 0, 1}, tip_axis_previous_[4] = {0, 0, 0, 1};
  double spread_radius_ = 0;
  double bristle_length_ = 0;
  std::vector<CSpine> control_;
  std::unique_ptr<CInterpolatedSpineTips> tips_;
  int32_t kind_ = 5;
  int32_t profile_kind_ = 1;
  double fanness_ = 0, roundness_ = 0, profile_amount_ = 0, length_factor_ = 0;
  double rigidity_ = 0, friction_ = 0;
  // The spine debug view is not built: the brush bases always leave the
  // flag clear.
  bool debug_ = false;
};
