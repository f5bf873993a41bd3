// What choosing a rectangle, oval, lasso or polygon selection tool tells the
// selection tools' palette: which of its four buttons shows the tool, and
// the two settings the palette's controls follow, the combine mode
// ("Selection Mode Update", 387) and the selections' anti-alias preference
// ("Mask Antialias", 291). Main thread only.
#pragma once

#include <cstdint>

namespace Quarn::Brushwerk::Tools {

inline constexpr int32_t kSourceSelectionModeUpdate = 387;
inline constexpr int32_t kSourceSelectionAntialias = 291;

// 7 (polygon) 0, 6 (lasso) 1, 5 (oval) 2, 4 (rectangle) 3, any other 0.
int16_t selection_tool_palette_button(int16_t tool_id);
// Publishes the combine mode (2, replacing, while no setting is kept) and
// the anti-alias preference for the palette of the tool; the tool switcher
// calls it for tools 4 to 7.
void update_selection_tool_palette(int16_t tool_id);

}  // namespace Quarn::Brushwerk::Tools
