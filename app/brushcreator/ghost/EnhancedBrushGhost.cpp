#include "app/brushcreator/ghost/EnhancedBrushGhost.h"

#include <algorithm>
#include <cmath>

#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/DabTypes.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/stroke/RakeStrokes.h"
#include "BrushEngine/stroke/VariantPredicates.h"
#include "app/brushcreator/ghost/GhostImage.h"
#include "app/tools/TiltMapper.h"
#include "app/tools/VariantSwap.h"

namespace Quarn::Brushwerk::BrushCreator {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr float kTiltThreshold = 2.0f;
constexpr float kTurnThreshold = 4.0f;
constexpr float kWheelThreshold = 2.0f;

bool squeezed(const brush_variant& v) {
  return v.min_x_squeeze < 1.0f || v.min_y_squeeze < 1.0f || v.max_x_squeeze < 1.0f ||
         v.max_y_squeeze < 1.0f;
}

// The bristle forms of every medium: camel hair, flat, palette knife and
// bristle spray.
bool bristle_form(int32_t dab_type) {
  return dab_type_has_form(dab_type, DabForm::kCamelHair) ||
         dab_type_has_form(dab_type, DabForm::kFlat) ||
         dab_type_has_form(dab_type, DabForm::kPaletteKnife) ||
         dab_type_has_form(dab_type, DabForm::kBristleSpray);
}

float at_least_one(double v) {
  return float(std::max(1.0, std::trunc(v)));
}

brush_variant& empty_variant() {
  static brush_variant v;
  return v;
}

}  // namespace

const brush_variant& CEnhancedBrushGhost::Variant() {
  const brush_variant* v = Tools::variant_swap_variant_or_current(Tools::get_variant_swap());
  return v != nullptr ? *v : empty_variant();
}

bool ghost_uses_bristle_flag(const brush_variant& v) {
  return (v.behavior_flags & kDeformableBrushFlag) != 0 && bristle_form(v.dab_type);
}

void CEnhancedBrushGhost::ComputeGeometry() {
  const brush_variant& v = Variant();
  const int32_t zoom = current_ghost_zoom();
  const double side = ghost_dab_size(v.dab_type, ghost_screen_radius(v, zoom));
  const float turned = 360.0f - float(double(v.base_angle) * kDegreesPerRadian);
  float width = 0.0f, height = 0.0f;
  if (is_flat_dab_type(v)) {
    width = at_least_one(side * 0.3);
    height = float(side);
    angle_ = 0.0f;
  } else if (ghost_uses_bristle_flag(v)) {
    width = at_least_one(side * std::max(0.15, double(v.dm_roundness)));
    height = float(side);
    angle_ = 0.0f;
  } else if (is_palette_knife_dab_type(v)) {
    width = float(side);
    height = at_least_one(side * 0.05);
    angle_ = 0.0f;
  } else if (squeezed(v)) {
    // The squeeze follows the pen's tilt along the variant's tilt curve.
    const double f = Tools::tilt_mapper().Lookup(double(tilt_) / 90.0);
    height = at_least_one(side * (v.max_y_squeeze + (v.min_y_squeeze - v.max_y_squeeze) * f));
    width = at_least_one(side * (v.max_x_squeeze + (v.min_x_squeeze - v.max_x_squeeze) * f));
    angle_ = turned;
  } else {
    height = at_least_one(side * v.thinness);
    width = float(side);
    angle_ = turned;
  }
  half_width_ = width / 2.0f;
  half_height_ = height / 2.0f;
}

float CEnhancedBrushGhost::GetMinimumRadius() const {
  return std::max(2.2f * std::max(half_width_, half_height_), 40.0f);
}

void CEnhancedBrushGhost::ComputeRakeOffsets() {
  rake_count_ = 0;
  leftmost_ = rightmost_ = 0;
  const brush_variant& v = Variant();
  const rake_bristle* bristles = get_rake_bristles();
  if (v.stroke_type != kRakeStrokeType || bristles == nullptr) return;
  const int32_t* slot = engine_state().globals.stroke_angle;
  const int32_t stroke_angle = slot != nullptr && *slot != kNoDirection ? *slot : 0;
  const double theta = double(stroke_angle) / 65536.0;
  const int32_t n = std::clamp<int32_t>(v.njitter, 0, std::min(kMaxRakeOffsets, kRakeBristleCount));
  const int32_t contact = ghost_round16(v.contact_angle);
  for (int32_t i = 0; i < n; ++i) {
    double d = double(bristles[i].angle) - stroke_angle;
    while (d > kRakePi) d -= kRakeTwoPi;
    while (d < -kRakePi) d += kRakeTwoPi;
    if (v.pressure_radius != 0 && contact != 0) d = d * kRakeHalfPi / contact;
    const double length = d / 65536.0 * double(v.bristle_scale) * double(v.radius);
    rake_offsets_[size_t(i)] = {float(-length * std::sin(theta)), float(length * std::cos(theta))};
  }
  rake_count_ = n;
  // The bristles with the smallest and the largest x offset: the ends of
  // the capsule drawn across them.
  for (int32_t i = 1; i < n; ++i) {
    if (rake_offsets_[size_t(i)].x < rake_offsets_[size_t(leftmost_)].x) leftmost_ = i;
    if (rake_offsets_[size_t(i)].x > rake_offsets_[size_t(rightmost_)].x) rightmost_ = i;
  }
}

int32_t CEnhancedBrushGhost::ComputeOverlaySize(int32_t* width, int32_t* height) {
  float extent_x = half_width_, extent_y = half_height_;
  if (Variant().stroke_type == kRakeStrokeType) {
    ComputeRakeOffsets();
    float far_x = 0.0f, far_y = 0.0f;
    for (int32_t i = 0; i < rake_count_; ++i) {
      far_x = std::max(far_x, std::fabs(rake_offsets_[size_t(i)].x));
      far_y = std::max(far_y, std::fabs(rake_offsets_[size_t(i)].y));
    }
    const float zoom = float(current_ghost_zoom()) / 65536.0f;
    extent_x = std::max(half_width_, (far_x + half_width_) * zoom);
    extent_y = std::max(half_height_, (far_y + half_height_) * zoom);
  }
  double r = std::max({double(extent_x), double(extent_y), double(GetMinimumRadius())});
  // A huge brush at a high zoom gets an overlay no larger than the edit
  // area it is shown over, not a window of hundreds of megabytes.
  const int32_t half_limit = ghost_side_limit(view_) / 2;
  r = std::min(r, double(half_limit));
  const auto whole = int32_t(std::trunc(r));
  const int32_t side = 2 * whole + 2 * int32_t(GetMargin());
  *width = side;
  *height = side;
  return 2 * whole;
}

void CEnhancedBrushGhost::SetPenState(const BrushGhostPenState& state) {
  const brush_variant& v = Variant();
  bool changed = v.stroke_type == kRakeStrokeType;
  const float tilt = state.tilt * 90.0f;
  if (std::fabs(tilt - tilt_) > kTiltThreshold) {
    tilt_ = tilt;
    changed = true;
  }
  const float bearing = 360.0f - state.bearing * 360.0f;
  if (std::fabs(bearing - bearing_) > kTurnThreshold) {
    bearing_ = bearing;
    changed = true;
  }
  const float rotation = 360.0f - state.rotation * 360.0f;
  if (std::fabs(rotation - rotation_) > kTurnThreshold) {
    rotation_ = rotation;
    changed = true;
  }
  if (std::fabs(state.wheel - wheel_) > kWheelThreshold) {
    wheel_ = state.wheel;
    changed = true;
  }
  if (!changed) return;
  if (squeezed(v)) ComputeGeometry();
  if (v.stroke_type == kRakeStrokeType) ComputeRakeOffsets();
  RedrawOverlay();
}

bool CEnhancedBrushGhost::MoveTo(int32_t x, int32_t y, bool erase_only) {
  if (shown_ && x == last_x_ && y == last_y_) return true;
  const bool was_valid = valid_;
  if (!was_valid) Erase();
  if (!erase_only) {
    if (!valid_) {
      valid_ = CreateOverlay();
      if (!valid_) return false;
    }
    PlaceOverlay(x, y);
  }
  if (was_valid) Erase();
  last_x_ = x;
  last_y_ = y;
  shown_ = !erase_only;
  return true;
}

void CEnhancedBrushGhost::Invalidate() {
  valid_ = false;
  ReleaseOverlay();
}

}  // namespace Quarn::Brushwerk::BrushCreator
