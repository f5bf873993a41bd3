#include "app/materials/LibraryIcons.h"

std::vector<uint8_t> shrink_to_stored_icon(const std::vector<uint32_t>& big, int32_t source,
                                           int32_t side) {
  std::vector<uint8_t> icon;
  if (source <= 0 || side <= 0 || big.size() < size_t(source) * size_t(source)) return icon;
  for (int32_t v : {0, 0, side, side}) {
    icon.push_back(uint8_t(uint32_t(v) >> 8));
    icon.push_back(uint8_t(v));
  }
  for (int32_t y = 0; y < side; ++y) {
    const int32_t y0 = y * source / side;
    const int32_t y1 = (y + 1) * source / side;
    for (int32_t x = 0; x < side; ++x) {
      const int32_t x0 = x * source / side;
      const int32_t x1 = (x + 1) * source / side;
      uint32_t sum[4] = {};
      for (int32_t sy = y0; sy < y1; ++sy)
        for (int32_t sx = x0; sx < x1; ++sx)
          for (int b = 0; b < 4; ++b)
            sum[b] += (big[size_t(sy) * size_t(source) + size_t(sx)] >> (24 - 8 * b)) & 0xFF;
      const auto n = uint32_t((y1 - y0) * (x1 - x0));
      for (uint32_t b : sum) icon.push_back(uint8_t((b + n / 2) / n));
    }
  }
  return icon;
}
