// The codes of a brush variant that the document reads through its brush
// services (the tool option pane, the conditions) and the engine switches
// on: the dab type ("dab-type" of the variant file) and the method category
// of the "Brush Method" pop-up. Both are stored and exchanged as numbers,
// so they stay plain enums.
#pragma once

#include <cstdint>

// Dab types 0 to 4 are painted by the classic dab path; from 5 up each is a
// brush model of its own.
enum DabType : int16_t {
  kDabCircular = 0,
  kDabSinglePixel = 1,
  kDabStaticBristle = 2,
  kDabCaptured = 3,
  kDabEraser = 4,
  kDabCamelHair = 5,
  kDabFlat = 6,
  kDabPaletteKnife = 7,
  kDabBristleSpray = 8,
  kDabAirbrush = 9,
  kDabPixelAirbrush = 10,
  kDabLineAirbrush = 11,
  kDabProjection = 12,
  kDabRendered = 13,
  kDabLiquidInkCamelHair = 14,
  kDabLiquidInkFlat = 15,
  kDabLiquidInkPaletteKnife = 16,
  kDabLiquidInkBristleSpray = 17,
  kDabLiquidInkAirbrush = 18,
  kDabWaterColorCamelHair = 19,
  kDabWaterColorFlat = 20,
  kDabWaterColorPaletteKnife = 21,
  kDabWaterColorBristleSpray = 22,
  kDabWaterColorAirbrush = 23,
  kDabBlendCamelHair = 24,
  kDabBlendFlat = 25,
  kDabDigitalOilTool = 26,
};

// The families of methods the "Brush Method" pop-up offers (0 to 9).
enum MethodCategory : int16_t {
  kMethodSubtractive = 0,
  kMethodCover = 1,
  kMethodEraserFamily = 2,
  kMethodDrop = 3,
  kMethodCoverShared = 4,  // shows the cover family's methods under its own id
  kMethodCloneFamily = 5,
  kMethodWet = 6,
  kMethodDigitalWet = 7,
  kMethodMarker = 8,
  kMethodPluginFamily = 9,
};
