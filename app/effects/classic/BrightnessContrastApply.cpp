#include "app/effects/classic/BrightnessContrastApply.h"

#include <algorithm>

#include "app/effects/classic/BrightnessContrast.h"

namespace bw::effectsclassic {

int32_t brightness_contrast_from_percent(int16_t v) {
  return std::clamp<int32_t>((int32_t(v) - 50) * kBrightnessContrastStep, -kBrightnessContrastLimit,
                             kBrightnessContrastLimit);
}

void brightness_contrast_apply(int16_t brightness, int16_t contrast) {
  BrightnessContrastValues& values = brightness_contrast_values();
  values.brightness = brightness_contrast_from_percent(brightness);
  values.contrast = brightness_contrast_from_percent(contrast);
  build_brightness_contrast_tables();
  (void)brightness_contrast_kernel(0);
  reset_brightness_contrast();
}

}  // namespace bw::effectsclassic
