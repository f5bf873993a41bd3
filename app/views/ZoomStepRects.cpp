#include "app/views/ZoomStepRects.h"

#include <algorithm>

#include "app/services/GeneralPreferencesRecord.h"

namespace zoom_step_rects_detail {

constexpr uint8_t kDisplayFlagBit = 0x08;  // of the option byte: 0x0800 of the first word

constexpr int32_t kStepByInverseScale[17] = {0, 0,  2,  3,  4,  5,  6,  6, 8,
                                             8, 10, 10, 12, 12, 12, 12, 16};

// The multiple of `step` at or below v (at or above with `up`). Floored
// rather than truncated, so a rectangle reaching left of 0 still grows
// outward instead of losing its first pixels.
int16_t snap_coordinate(int16_t v, int32_t step, bool up) {
  int32_t r = int32_t(v) % step;
  if (r == 0) return v;
  if (r < 0) r += step;
  const int32_t snapped = int32_t(v) - r + (up ? step : 0);
  return int16_t(std::clamp<int32_t>(snapped, INT16_MIN, INT16_MAX));
}

}  // namespace zoom_step_rects_detail

namespace bw::views {

bool zoom_step_display_flag() {
  return (general_preferences().u8(gp::kOptions) & zoom_step_rects_detail::kDisplayFlagBit) != 0;
}

int32_t zoom_sampling_step(int32_t zoom) {
  if (zoom <= 0) return 0;
  const int64_t s = (int64_t(1) << 32) / zoom;
  if (s >= 0x14000 && s <= 0x17FFF) return 5;
  if (s >= 0x18000 && s <= 0x1FFFF) return 3;
  return zoom_step_rects_detail::kStepByInverseScale[std::min<int64_t>(s >> 16, 16)];
}

}  // namespace bw::views

void snap_rect_to_zoom_step(QDRect* rect, int32_t zoom) {
  using zoom_step_rects_detail::snap_coordinate;
  if (rect == nullptr || !bw::views::zoom_step_display_flag()) return;
  const int32_t step = bw::views::zoom_sampling_step(zoom);
  if (step == 0) return;
  rect->top = snap_coordinate(rect->top, step, false);
  rect->left = snap_coordinate(rect->left, step, false);
  rect->bottom = snap_coordinate(rect->bottom, step, true);
  rect->right = snap_coordinate(rect->right, step, true);
}
