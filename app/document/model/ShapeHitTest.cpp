#include "app/document/model/ShapeHitTest.h"

#include "app/document/model/FloaterKinds.h"
#include "app/document/model/Picture.h"

namespace {

struct ShapeHitState {
  LongPoint last_hit_point{0, 0};
};

ShapeHitState& State() {
  static ShapeHitState state;
  return state;
}

constexpr int64_t kHitOne = 0x10000;

}  // namespace

LongPoint get_last_hit_point() {
  return State().last_hit_point;
}

void set_last_hit_point(LongPoint p) {
  State().last_hit_point = p;
}

bool shape_outline_hit_test(LongPoint point, shape* s, void* view, int32_t inverse_zoom) {
  ShapeHitState& state = State();
  state.last_hit_point = point;
  if (s == nullptr) return false;

  ShapeKind& kind = shape_kind();
  if (kind.control_point_hit(view, s)) return true;

  // Two screen pixels in picture units.
  const int32_t tolerance = static_cast<int32_t>(2u * uint32_t(inverse_zoom));

  // Bounds widened by 1.0 on every side; compared in 64 bits so that shapes
  // near the ends of the coordinate range do not wrap around.
  const IntRect b = kind.outline_bounds(s);
  if (point.x < b.left - kHitOne || point.x > b.right + kHitOne || point.y < b.top - kHitOne ||
      point.y > b.bottom + kHitOne)
    return false;
  if ((s->flags & (kFloaterHidden | kFloaterLocked)) != 0) return false;

  return kind.outline_hit(s, point, tolerance);
}

void reset_shape_hit_test_for_tests() {
  State() = ShapeHitState{};
}
