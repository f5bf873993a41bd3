// The dab method codes: the values of a brush variant's "pen-type". What each
// method paints with (its procedures, its name in the variant file and its
// flags) is one row of the dab method table (DabMethodTable.h); this list
// only names the codes, for the stamps and row procedures that treat a few
// methods apart. Codes from 100 up are plug-in methods, which the classic
// dab path does not paint.
#pragma once

#include <cstdint>

enum PenType : int16_t {
  kPenNone = 0,  // an empty variant: no method
  kPenFlatOverwrite = 1,
  kPenOpacity = 2,
  kPenSubtractive = 3,
  kPenGrainFlatOpacity = 4,
  kPenGrainOpacity = 5,  // no name of its own: the variant file writes it in the plug-in form
  kPenGrainPenSubtractive = 6,
  kPenGrainThresholdOverwrite = 7,
  kPenGrainBandpassOpacity = 8,
  kPenGrainBandpassSubtractive = 9,
  kPenBandpassSubtractive = 10,
  kPenCloneOpacity = 11,
  kPenGrainCloneOpacity = 12,
  kPenCloneFlatOverwrite = 13,
  kPenGrainCloneBandpassOpacity = 14,
  kPenEraser = 15,
  kPenMaskColorize = 16,
  kPenDrop = 17,
  kPenCloneDrop = 18,
  kPenRemoveDensity = 19,
  kPenIncreaseDensity = 20,
  kPenGrainThresholdSubtractive = 21,
  kPenGrainWetSubtractive = 22,
  kPenWetRemoveDensity = 23,
  kPenWetDiffuseSubtractive = 24,
  kPenGrainDrop = 25,
  kPenHardDrop = 26,
  kPenHardGrainDrop = 27,
  kPenFrisket = 28,
  kPenFlatFrisket = 29,
  kPenGrainBandpassOpacityMask = 30,
  kPenGrainThresholdOverwriteMask = 31,
  kPenGrainPenOpacityMask = 32,
  kPenLinoleum = 33,
  kPenGrainColorize = 34,
  kPenGrainDigitalWetSubtractive = 35,
  kPenDigitalWetRemoveDensity = 36,
  kPenDigitalWetDiffuseSubtractive = 37,
  kPenGrainMarkerSubtractive = 38,
  kPenGrainMarkerOpacity = 39,
};

inline constexpr int16_t kFirstPenType = kPenFlatOverwrite;
inline constexpr int16_t kLastPenType = kPenGrainMarkerOpacity;

// The two markers: digital-wet methods that paint the colour plane directly
// and keep no wet paint.
constexpr bool is_marker_pen_type(int32_t type) {
  return type == kPenGrainMarkerSubtractive || type == kPenGrainMarkerOpacity;
}
// The digital watercolour methods and the two markers that follow them
// (35-39): they paint through the layer's wet-paint plane.
constexpr bool is_digital_wet_pen_type(int32_t type) {
  return type >= kPenGrainDigitalWetSubtractive && type <= kPenGrainMarkerOpacity;
}
// The drops that weight the displacement by the paper grain.
constexpr bool is_grain_drop_pen_type(int32_t type) {
  return type == kPenGrainDrop || type == kPenHardGrainDrop;
}
// The soft drops, which sample between pixels (the hard drops take the
// nearest pixel).
constexpr bool is_soft_drop_pen_type(int32_t type) {
  return type == kPenDrop || type == kPenGrainDrop;
}
