#include "rip/ShapeHitTest.h"

namespace {

struct ShapeHitState {
  LongPoint last_hit_point{0, 0};
};

ShapeHitState& State() {
  static ShapeHitState state;
  return state;
}

constexpr uint32_t kHiddenFlag = 0x40;
constexpr uint32_t kLockedFlag = 0x40000;
constexpr int64_t kHitOne = 0x10000;

}  // namespace

LongPoint get_last_hit_point() {
  return State().last_hit_point;
}

void set_last_hit_point(LongPoint p) {
  State().last_hit_point = p;
}

bool shape_outline_hit_test(LongPoint point, void* shape, void* view, int32_t inverse_zoom) {
  ShapeHitState& state = State();
  state.last_hit_point = point;
  const ShapeHitServices& s = bw::seams::current<ShapeHitServices>();
  if (!unset_members(s).empty()) return false;

  if (s.control_point_hit(view, shape)) return true;

  // Two screen pixels in picture units.
  const int32_t tolerance = static_cast<int32_t>(2u * uint32_t(inverse_zoom));

  // Bounds widened by 1.0 on every side; compared in 64 bits so that shapes
  // near the ends of the coordinate range do not wrap around.
  const IntRect b = s.shape_bounds(shape);
  if (point.x < b.left - kHitOne || point.x > b.right + kHitOne || point.y < b.top - kHitOne ||
      point.y > b.bottom + kHitOne)
    return false;
  if ((s.shape_flags(shape) & (kHiddenFlag | kLockedFlag)) != 0) return false;

  return s.outline_hit(shape, point, tolerance);
}

void reset_shape_hit_test_for_tests() {
  State() = ShapeHitState{};
}
