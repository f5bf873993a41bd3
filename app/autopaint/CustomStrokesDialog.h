// The custom-strokes dialog (command "Custom Strokes"): the random-stroke
// settings of a run (the stroke, the randomness, pressure, length and
// rotation with their random switches, the brush size and the stroke
// count) edited on a working copy. OK makes the copy the run's settings and,
// when they no longer match the chosen style, the custom style; Cancel
// changes nothing.
//
// Items of dialog 800: 1 OK, 2 Cancel, 3 the stroke pop-up's label, 4 the
// pop-up over the stroke menu, 6, 8, 10, 12, 14 and 16 the sliders, 7, 9
// and 11 the random switches; 5, 13 and 15 are labels.
//
// Main thread only.
#pragma once

#include <cstdint>

namespace bw::autopaint {

inline constexpr int16_t kCustomStrokesDialog = 800;

inline constexpr int16_t kCustomStrokeItemPopup = 4;
inline constexpr int16_t kCustomStrokeItemRandomness = 6;
inline constexpr int16_t kCustomStrokeItemRandomPressure = 7;
inline constexpr int16_t kCustomStrokeItemPressure = 8;
inline constexpr int16_t kCustomStrokeItemRandomLength = 9;
inline constexpr int16_t kCustomStrokeItemLength = 10;
inline constexpr int16_t kCustomStrokeItemRandomRotation = 11;
inline constexpr int16_t kCustomStrokeItemRotation = 12;
inline constexpr int16_t kCustomStrokeItemBrushSize = 14;
inline constexpr int16_t kCustomStrokeItemStrokeCount = 16;

// The rotation slider: a full turn in 16.16 radians, stepped by one degree.
inline constexpr int32_t kRotationSliderMaximum = 411776;
inline constexpr int32_t kRotationSliderStep = 1143;

// Runs the dialog; true when it ended with OK. Nothing happens without a
// behaviour or when the dialog cannot be loaded.
bool EditCustomStrokes();

}  // namespace bw::autopaint
