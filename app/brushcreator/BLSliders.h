// The Brush Creator's own sliders, both BLSlider (BLControls.h) on a
// logarithmic scale with a picture left of the track and the value right
// of it:
//
//   BLScaleSlider      the scratch pad's zoom, bound to the edit area's
//                      log10 zoom (16.16) from -0.6 (25 %) to 0.903 (800 %),
//                      steps of 1/64; shows 10^v x 100 "%". Moving it sets
//                      the current edit area's zoom; it broadcasts nothing.
//   BLBrushSizeSlider  the brush size, bound to the brush controls' size
//                      (ln of the radius, 16.16) from 0 (1.0) to 6.62
//                      (749.9), steps of 0.05; shows e^v as "%4.1f". A drag
//                      that changed it tells the brush-control palette's
//                      size control (data source 80), sets the variant's
//                      size, records one size command (105) and broadcasts
//                      its value message (the window gives it 3).
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/brushcreator/BLControls.h"

struct EditArea;

namespace Quarn::Brushwerk::BrushCreator {

inline constexpr int32_t kScaleSliderMinimum = int32_t(0xFFFF6667);  // -0.6
inline constexpr int32_t kScaleSliderMaximum = 0xE72B;               // 0.903
inline constexpr int32_t kScaleSliderStep = 0x400;                   // 1/64
inline constexpr int32_t kSizeSliderMinimum = 0;
inline constexpr int32_t kSizeSliderMaximum = 0x69EB8;  // 6.62
inline constexpr int32_t kSizeSliderStep = 0xCCD;       // 0.05
inline constexpr int16_t kScaleSliderPicture = 801;
inline constexpr int16_t kSizeSliderPicture = 800;
inline constexpr int16_t kBrushSizeCommand = 105;
inline constexpr int32_t kBrushSizeSource = 80;

// The labels: 10^v x 100 rounded half away from zero (with "%" when
// `unit`), and e^v with one decimal and no leading blanks.
void ScaleSliderLabel(int32_t value, unsigned char out[256], bool unit);
void BrushSizeSliderLabel(int32_t value, unsigned char out[256], bool unit);
// The scale slider's change: the current edit area's zoom becomes 10^v,
// recentred, and the area is redrawn; nothing without one.
void ScaleSliderChanged();

class BLScaleSlider : public BLSlider {
 public:
  // Bound to the edit area's document's zoom value (its own value without
  // one); the area is not owned.
  BLScaleSlider(const QDRect& frame, EditArea* area);
  EditArea* Area() const { return area_; }

 private:
  EditArea* area_;
};

class BLBrushSizeSlider : public BLSlider {
 public:
  explicit BLBrushSizeSlider(const QDRect& frame);
  void BroadcastValue() override;
};

}  // namespace Quarn::Brushwerk::BrushCreator
