// The passive separators of the older palettes: kinds 13 and 4 (the
// vertical rail, a four-line groove, and the vertical divider, two lines),
// kinds 25 and 5 (their horizontal counterparts, the rail with bevelled
// ends). None holds data beyond the object header (record size 0), takes a
// click or holds a value.
//
// They draw in the control phase only, one-pixel lines with both ends
// included, into the update's buffer. The vertical kinds draw only when the
// update meets their frame; the horizontal ones draw whenever asked, the
// buffer's own extent clipping what reaches the window. The dark line is
// the theme's brush 40, one constant grey.
#pragma once

#include "app/palettes/PaletteObject.h"

inline constexpr int16_t kVerticalDividerKind = 4;
inline constexpr int16_t kHorizontalDividerKind = 5;
inline constexpr int16_t kVerticalRailKind = 13;
inline constexpr int16_t kHorizontalRailKind = 25;

class vertical_rail_object : public palette_obj_base {
 public:
  bool draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) override;
};

class vertical_divider_object : public palette_obj_base {
 public:
  bool draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) override;
  // 2 pixels wide and 28 high from its top-left, whatever it was.
  void fit_to_label();
};

class horizontal_rail_object : public palette_obj_base {
 public:
  bool draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) override;
};

class horiz_divider_object : public palette_obj_base {
 public:
  bool draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) override;
};

// The colour the separators' dark lines take (0xRRGGBB).
uint32_t separator_shadow_colour();
