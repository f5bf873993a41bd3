#include "app/palettes/SeparatorObjects.h"

#include <algorithm>

#include "platform/toolbox/theme.h"

namespace pf = bw::platform;

namespace separator_objects_detail {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kRailGrey = 0x808080;
// Theme brush 40, the shadow of a pressed button.
constexpr pf::ThemeBrush kShadowBrush = pf::kThemeBrushPaletteBackground;

bool meets(const QDRect& a, const QDRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A one-pixel line between two window points, both included, in either
// direction; the buffer's extent clips it.
void line(PaletteDrawTarget& target, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t rgb) {
  pf::Surface& s = *target.buffer;
  const int32_t left = std::min(x0, x1) - target.left, right = std::max(x0, x1) - target.left;
  const int32_t top = std::min(y0, y1) - target.top, bottom = std::max(y0, y1) - target.top;
  for (int32_t y = std::max(top, 0); y <= std::min(bottom, s.height() - 1); ++y)
    for (int32_t x = std::max(left, 0); x <= std::min(right, s.width() - 1); ++x)
      s.pixels()[static_cast<size_t>(y) * static_cast<size_t>(s.width()) + static_cast<size_t>(x)] =
          rgb;
}

void vertical_line(PaletteDrawTarget& target, const QDRect& b, int32_t x, uint32_t rgb) {
  line(target, x, b.top, x, b.bottom, rgb);
}

void horizontal_line(PaletteDrawTarget& target, int32_t y, int32_t from, int32_t to, uint32_t rgb) {
  line(target, from, y, to, y, rgb);
}

bool control_phase(const PaletteDrawTarget& target, int16_t phase) {
  return phase == kPaletteDrawPhase && target.buffer != nullptr;
}

}  // namespace separator_objects_detail

namespace sd = separator_objects_detail;

uint32_t separator_shadow_colour() {
  pf::RGBColor16 c{0x8080, 0x8080, 0x8080};
  pf::GetThemeBrushColour(sd::kShadowBrush, &c);
  return (uint32_t(c.red >> 8) << 16) | (uint32_t(c.green >> 8) << 8) | uint32_t(c.blue >> 8);
}

bool vertical_rail_object::draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) {
  if (!sd::control_phase(target, phase) || !sd::meets(area, frame)) return false;
  const uint32_t colours[4] = {sd::kRailGrey, sd::kWhite, sd::kRailGrey, sd::kBlack};
  for (int32_t i = 0; i < 4; ++i) sd::vertical_line(target, bounds_, bounds_.left + i, colours[i]);
  return true;
}

bool vertical_divider_object::draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) {
  if (!sd::control_phase(target, phase) || !sd::meets(area, frame)) return false;
  sd::vertical_line(target, bounds_, bounds_.left, separator_shadow_colour());
  sd::vertical_line(target, bounds_, bounds_.left + 1, sd::kWhite);
  return true;
}

void vertical_divider_object::fit_to_label() {
  bounds_.right = static_cast<int16_t>(bounds_.left + 2);
  bounds_.bottom = static_cast<int16_t>(bounds_.top + 28);
  frame = bounds_;
}

bool horizontal_rail_object::draw(PaletteDrawTarget& target, const QDRect& /*area*/,
                                  int16_t phase) {
  if (!sd::control_phase(target, phase)) return false;
  const uint32_t shadow = separator_shadow_colour();
  const QDRect& b = bounds_;
  sd::horizontal_line(target, b.top, b.left + 3, b.right - 3, shadow);
  sd::horizontal_line(target, b.top + 1, b.left + 2, b.right - 2, sd::kWhite);
  sd::horizontal_line(target, b.top + 2, b.left + 1, b.right - 1, shadow);
  sd::horizontal_line(target, b.top + 3, b.left, b.right, sd::kBlack);
  return true;
}

bool horiz_divider_object::draw(PaletteDrawTarget& target, const QDRect& /*area*/, int16_t phase) {
  if (!sd::control_phase(target, phase)) return false;
  sd::horizontal_line(target, bounds_.top, bounds_.left, bounds_.right, separator_shadow_colour());
  sd::horizontal_line(target, bounds_.top + 1, bounds_.left, bounds_.right, sd::kWhite);
  return true;
}
