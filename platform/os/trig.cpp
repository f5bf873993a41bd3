#include "platform/os/trig.h"

#include <cmath>

namespace bw::platform {

namespace {
constexpr double kFixedOne = 65536.0;
constexpr double kFractOne = 1073741824.0;  // 2^30

// Results lie within +-pi * 65536 or +-2^30, so the rounded value always fits.
int32_t RoundToInt(double v) {
  return static_cast<int32_t>(std::lround(v));
}
}  // namespace

int32_t FixATan2(int32_t x, int32_t y) {
  if (x == 0 && y == 0) return 0;
  return RoundToInt(std::atan2(double(y), double(x)) * kFixedOne);
}

int32_t FracCos(int32_t angle) {
  return RoundToInt(std::cos(double(angle) / kFixedOne) * kFractOne);
}

int32_t FracSin(int32_t angle) {
  return RoundToInt(std::sin(double(angle) / kFixedOne) * kFractOne);
}

}  // namespace bw::platform
