// The codes of a brush variant that the document reads through its brush
// services (the tool option pane, the conditions) and the engine switches
// on: the dab type ("dab-type" of the variant file) and the method category
// of the "Brush Method" pop-up. Both are stored as numbers; a switch casts
// the number to its family.
#pragma once

#include <cstdint>

// Dab types 0 to 4 are painted by the classic dab path; from 5 up each is a
// brush model of its own.
enum class DabType : int16_t {
  kCircular = 0,
  kSinglePixel = 1,
  kStaticBristle = 2,
  kCaptured = 3,
  kEraser = 4,
  kCamelHair = 5,
  kFlat = 6,
  kPaletteKnife = 7,
  kBristleSpray = 8,
  kAirbrush = 9,
  kPixelAirbrush = 10,
  kLineAirbrush = 11,
  kProjection = 12,
  kRendered = 13,
  kLiquidInkCamelHair = 14,
  kLiquidInkFlat = 15,
  kLiquidInkPaletteKnife = 16,
  kLiquidInkBristleSpray = 17,
  kLiquidInkAirbrush = 18,
  kWaterColorCamelHair = 19,
  kWaterColorFlat = 20,
  kWaterColorPaletteKnife = 21,
  kWaterColorBristleSpray = 22,
  kWaterColorAirbrush = 23,
  kBlendCamelHair = 24,
  kBlendFlat = 25,
  kDigitalOilTool = 26,
};

// The families of methods the "Brush Method" pop-up offers (0 to 9).
enum class MethodCategory : int16_t {
  kSubtractive = 0,
  kCover = 1,
  kEraser = 2,
  kDrop = 3,
  kCoverShared = 4,  // shows the cover family's methods under its own id
  kClone = 5,
  kWet = 6,
  kDigitalWet = 7,
  kMarker = 8,
  kPlugin = 9,
};
