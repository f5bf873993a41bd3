// Brightness/Contrast run by another operation on the current paint
// target, with values 0..100 (50 neutral) as the underpainting's sliders
// give them: no dialog, no undo entry of its own, no progress, nothing
// recorded. The effect's own values and tables are back to neutral after.
#pragma once

#include <cstdint>

namespace bw::effectsclassic {

// 0..100 to the effect's 16.16 value: (v - 50) slider steps, held to its
// limits.
int32_t brightness_contrast_from_percent(int16_t v);
void brightness_contrast_apply(int16_t brightness, int16_t contrast);

}  // namespace bw::effectsclassic
