#include "app/palettes/ColourSwatchLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

ColourSwatchLayout colour_swatch_layout(int32_t width) {
  ColourSwatchLayout layout;
  const int32_t n = std::max(1, int32_t(std::floor(float(width - 3) / 18.0f)));
  if (n == 1) {
    layout.swatches = {41};
    return layout;
  }
  layout.pitch = float(kSwatchSide) + float(width - kSwatchSide * n) / float(n - 1);
  // The block of 34, the middle run and 41 takes e slots; at least the two
  // ends, never more than the row.
  const int32_t e = std::clamp(int32_t(std::min(8.0f, float(n) / 3.0f)), 2, n);
  const int32_t h = (e - 2) / 2;
  for (int32_t k = 0; k < n - e; ++k) layout.swatches.push_back(k);
  layout.swatches.push_back(34);
  for (int32_t i = 0; i < e - 2; ++i) layout.swatches.push_back(38 - h + i);
  layout.swatches.push_back(41);
  return layout;
}

int32_t colour_swatch_at(const ColourSwatchLayout& layout, int32_t x) {
  for (size_t k = 0; k < layout.swatches.size(); ++k) {
    const float left = float(k) * layout.pitch;
    if (float(x) >= left && float(x) <= left + float(kSwatchSide)) return layout.swatches[k];
  }
  return -1;
}

std::string colour_swatch_help_text(uint32_t colour) {
  char text[32];
  std::snprintf(text, sizeof text, "R:%u G:%u B:%u", unsigned((colour >> 16) & 0xFF),
                unsigned((colour >> 8) & 0xFF), unsigned(colour & 0xFF));
  return text;
}
