#include "platform/toolbox/theme_buttons.h"

#include <algorithm>

#include "platform/toolbox/surface.h"

namespace bw::platform {

namespace {

constexpr uint32_t kFace = 0xDDDDDD;
constexpr uint32_t kPressedFace = 0x999999;
constexpr uint32_t kInactiveFace = 0xEEEEEE;
constexpr uint32_t kOutline = 0x555555;
constexpr uint32_t kInactiveOutline = 0xBBBBBB;
constexpr uint32_t kInnerEdge = 0xFFFFFF;
constexpr uint32_t kBoxInside = 0xFFFFFF;
constexpr uint32_t kBoxPressedInside = 0xBBBBBB;
constexpr uint32_t kMark = 0x000000;
constexpr uint32_t kInactiveMark = 0x999999;

struct Painter {
  Surface& s;
  RegionRect clip;
  void fill(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t rgb) const {
    left = std::max({left, clip.left, 0});
    top = std::max({top, clip.top, 0});
    right = std::min({right, clip.right, s.width()});
    bottom = std::min({bottom, clip.bottom, s.height()});
    for (int32_t y = top; y < bottom; ++y)
      std::fill_n(s.pixels() + size_t(y) * size_t(s.width()) + size_t(left),
                  std::max(0, right - left), rgb & 0xFFFFFFu);
  }
  void frame(const RegionRect& r, uint32_t rgb) const {
    fill(r.left, r.top, r.right, r.top + 1, rgb);
    fill(r.left, r.bottom - 1, r.right, r.bottom, rgb);
    fill(r.left, r.top, r.left + 1, r.bottom, rgb);
    fill(r.right - 1, r.top, r.right, r.bottom, rgb);
  }
};

void draw_bevel(const Painter& p, const RegionRect& r, bool active, bool in) {
  const uint32_t face = !active ? kInactiveFace : in ? kPressedFace : kFace;
  p.fill(r.left, r.top, r.right, r.bottom, face);
  if (active && !in && r.right - r.left > 2 && r.bottom - r.top > 2) {
    p.fill(r.left + 1, r.top + 1, r.right - 1, r.top + 2, kInnerEdge);
    p.fill(r.left + 1, r.top + 1, r.left + 2, r.bottom - 1, kInnerEdge);
  }
  p.frame(r, active ? kOutline : kInactiveOutline);
}

void draw_check_box(const Painter& p, const RegionRect& r, int16_t state, bool checked) {
  const bool active = state != kThemeStateInactive;
  const bool pressed = state == kThemeStateCheckBoxPressed;
  p.fill(r.left, r.top, r.right, r.bottom, pressed ? kBoxPressedInside : kBoxInside);
  p.frame(r, active ? kOutline : kInactiveOutline);
  if (!checked) return;
  // A tick of two strokes, two pixels thick, inside the outline.
  const uint32_t mark = active ? kMark : kInactiveMark;
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  if (w < 7 || h < 7) {
    p.fill(r.left + 2, r.top + 2, r.right - 2, r.bottom - 2, mark);
    return;
  }
  const int32_t x0 = r.left + 3, y0 = r.top + h / 2;
  const int32_t xm = r.left + w * 5 / 12, ym = r.bottom - 4;
  const int32_t x1 = r.right - 3, y1 = r.top + 3;
  auto stroke = [&](int32_t ax, int32_t ay, int32_t bx, int32_t by) {
    for_each_line_pixel(ax, ay, bx, by,
                        [&](int32_t x, int32_t y) { p.fill(x, y, x + 1, y + 2, mark); });
  };
  stroke(x0, y0, xm, ym);
  stroke(xm, ym, x1, y1);
}

}  // namespace

void DrawThemeButton(Surface& surface, const RegionRect& bounds, const RegionRect& clip,
                     int16_t kind, int16_t state, int16_t value, int16_t /*adornment*/) {
  if (bounds.right <= bounds.left || bounds.bottom <= bounds.top) return;
  const Painter p{surface, clip};
  switch (kind) {
    case kThemeSmallBevelButton:
      draw_bevel(p, bounds, state != kThemeStateInactive, value == kThemeButtonOn);
      break;
    case kThemeSmallCheckBox:
      draw_check_box(p, bounds, state, value == kThemeButtonOn);
      break;
    default:
      break;
  }
}

}  // namespace bw::platform
