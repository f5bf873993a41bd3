// The theme's small buttons, drawn into a surface: the bevel button that
// frames a picture (kind 8) and the check box (kind 13) of the older
// palettes. The look is our own flat one: a light face with a one-pixel
// dark outline and a white inner edge at the top and left; pressed faces
// are darker and lose the inner edge; an inactive button is pale.
//
// Colours (0xRRGGBB): face 0xDDDDDD, pressed face 0x999999, inactive face
// 0xEEEEEE, outline 0x555555 (inactive 0xBBBBBB), inner edge 0xFFFFFF; the
// check box is white inside (0xBBBBBB pressed) and its mark black
// (0x999999 inactive).
//
// Main thread only.
#pragma once

#include <cstdint>

#include "platform/toolbox/region.h"

namespace bw::platform {

class Surface;

enum ThemeButtonKind : int16_t {
  kThemeSmallBevelButton = 8,
  kThemeSmallCheckBox = 13,
};

// Draw states. A check box is drawn pressed in state 1 and at rest in
// state 3; a bevel button is active in any state but 0 and shows its
// pressed face through its value.
inline constexpr int16_t kThemeStateInactive = 0;
inline constexpr int16_t kThemeStateActive = 1;
inline constexpr int16_t kThemeStateCheckBoxPressed = 1;
inline constexpr int16_t kThemeStateCheckBoxRest = 3;

// Values: off (0) and on (1: a bevel pressed in, a box checked).
inline constexpr int16_t kThemeButtonOff = 0;
inline constexpr int16_t kThemeButtonOn = 1;

// Draws the button over `bounds` (surface pixels), only where `clip` and
// the surface allow. Adornments are accepted and not drawn: our flat look
// has no default ring. Nothing for an unknown kind or an empty rectangle.
void DrawThemeButton(Surface& surface, const RegionRect& bounds, const RegionRect& clip,
                     int16_t kind, int16_t state, int16_t value, int16_t adornment);

}  // namespace bw::platform
