#include "app/materials/DialogSliders.h"

#include <algorithm>
#include <cstdio>

namespace bp = bw::platform;

std::string dialog_slider_text(const DialogSlider& slider) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f",
                double(slider.value) / double(std::max(1, slider.divisor)));
  return text;
}

void draw_dialog_slider(DialogSlider& slider, bp::DialogCanvas& canvas) {
  slider.bounds = canvas.bounds;
  const bp::RegionRect& r = canvas.bounds;
  const int32_t right = std::max(r.left + 1, r.right - kDialogSliderTextWidth);
  const int32_t middle = (r.top + r.bottom) / 2;
  const int64_t span = std::max<int64_t>(1, int64_t(slider.maximum) - slider.minimum);
  const auto at =
      int32_t(r.left + (right - r.left) * (int64_t(slider.value) - slider.minimum) / span);
  bp::FillDialogRect(canvas, r, 0xFFFFFF);
  bp::FillDialogRect(canvas, {middle - 1, r.left, middle + 1, right}, 0x808080);
  bp::FillDialogRect(canvas, {r.top + 1, at - 2, r.bottom - 1, at + 3}, 0x404040);
  bp::DrawDialogText(canvas, dialog_slider_text(slider), right + 4, r.top, 0);
}

void track_dialog_slider(DialogSlider& slider, int32_t h) {
  const int32_t width =
      std::max(1, slider.bounds.right - slider.bounds.left - kDialogSliderTextWidth);
  const int64_t x = std::clamp(h - slider.bounds.left, 0, width);
  const int64_t span = int64_t(slider.maximum) - slider.minimum;
  slider.value = int32_t(slider.minimum + (x * span + width / 2) / width);
}
