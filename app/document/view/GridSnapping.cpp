#include "app/document/view/GridSnapping.h"

#include <cmath>

#include "app/document/view/ViewOverlays.h"

namespace {

struct SnapState {
  bool snap = true;
};
SnapState& snap_state() {
  static SnapState s;
  return s;
}

int32_t snap_axis(int32_t v, float offset, float spacing) {
  if (spacing == 0.0f) return v;
  const double e = (double(v) / 65536.0 - double(offset)) / double(spacing);
  if (!(std::fabs(e) < 32767.0)) return v;
  auto n = int16_t(e);
  if (e - 0.5 > n)
    n = int16_t(n + 1);
  else if (n > e + 0.5)
    n = int16_t(n - 1);
  return int32_t(0.5 + (double(offset) + double(n) * double(spacing)) * 65536.0);
}

}  // namespace

bool snap_to_grid() {
  return snap_state().snap;
}
void set_snap_to_grid(bool snap) {
  snap_state().snap = snap;
}

bool snap_point_to_grid(int32_t* x, int32_t* y) {
  const GridSettings& g = grid_settings();
  if (g.shown == 0 || !snap_state().snap || g.type >= 32) return false;
  const int16_t k = g.type;
  if (x != nullptr && (k == kGridLines || k == kGridVertical || k == kGridDots))
    *x = snap_axis(*x, g.origin_h, g.spacing_h);
  if (y != nullptr && (k == kGridLines || k == kGridHorizontal || k == kGridDots))
    *y = snap_axis(*y, g.origin_v, g.spacing_v);
  return true;
}

void reset_grid_snapping_for_tests() {
  snap_state() = SnapState{};
}
