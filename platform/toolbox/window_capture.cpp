#include "platform/toolbox/window_capture.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/toolbox/surface.h"
#include "platform/toolbox/window_classes.h"
#include "platform/toolbox/window_content.h"

namespace bw::platform {
namespace {

// The window a wrap names, null once it has been disposed of.
WindowRef live_window(const CocoaWindow& wrapped) {
  if (wrapped.window == nullptr) return nullptr;
  const std::vector<WindowRef>& all = WindowOrder();
  return std::find(all.begin(), all.end(), wrapped.window) != all.end() ? wrapped.window : nullptr;
}

// An overlay's premultiplied word at the window's opacity, unpremultiplied.
uint32_t overlay_pixel(uint32_t premultiplied, double window_alpha) {
  const uint32_t a = premultiplied >> 24;
  if (a == 0) return 0;
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t c = (premultiplied >> shift) & 0xFF;
    out |= std::min<uint32_t>(255, (c * 255 + a / 2) / a) << shift;
  }
  const auto shown = uint32_t(std::lround(double(a) * window_alpha));
  return out | (std::min<uint32_t>(255, shown) << 24);
}

}  // namespace

CocoaWindow WrapCarbonWindow(WindowRef window) {
  return CocoaWindow{window};
}

void ReleaseCocoaWindow(CocoaWindow* wrapped) {
  if (wrapped != nullptr) wrapped->window = nullptr;
}

void HideCocoaWindow(const CocoaWindow& wrapped) {
  if (WindowRef window = live_window(wrapped)) HideWindow(window);
}

void ShowCocoaWindow(const CocoaWindow& wrapped) {
  WindowRef window = live_window(wrapped);
  if (window == nullptr) return;
  ShowWindow(window);
  SelectWindow(window);
  // A window without pixels of its own has its content drawn now.
  if (window->surface == nullptr) (void)toolbox_window_content(window);
}

cg::ArgbImage CaptureWindowImage(const CocoaWindow& wrapped) {
  WindowRef window = live_window(wrapped);
  if (window == nullptr) return {};
  ShowCocoaWindow(wrapped);
  const RegionRect& b = window->bounds;
  cg::ArgbImage image = cg::MakeArgbImage(b.right - b.left, b.bottom - b.top);
  if (image.IsEmpty()) return image;
  const bool overlay = window->window_class == kOverlayWindowClass;
  if (!overlay) std::fill(image.pixels.begin(), image.pixels.end(), 0xFFFFFFFFu);
  const Surface* s = window->surface != nullptr ? window->surface : toolbox_window_content(window);
  if (s == nullptr) return image;
  const int32_t width = std::min(s->width(), image.width);
  const int32_t height = std::min(s->height(), image.height);
  const double window_alpha = std::clamp(double(window->alpha), 0.0, 1.0);
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t* from = s->pixels() + size_t(y) * size_t(s->width());
    uint32_t* to = image.pixels.data() + size_t(y) * size_t(image.width);
    for (int32_t x = 0; x < width; ++x)
      to[x] = overlay ? overlay_pixel(from[x], window_alpha) : (from[x] | 0xFF000000u);
  }
  return image;
}

}  // namespace bw::platform
