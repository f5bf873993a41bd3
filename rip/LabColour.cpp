#include "rip/LabColour.h"

#include <cmath>

namespace {

// The RGB-to-XYZ rows scaled by 1/255 (in single precision) so they apply
// to channel values 0..255 directly.
constexpr float kScale = 0.00392157f;
constexpr float kMatrix[3][3] = {
    {0.412453f * kScale, 0.357580f * kScale, 0.180423f * kScale},
    {0.212671f * kScale, 0.715160f * kScale, 0.072169f * kScale},
    {0.019334f * kScale, 0.119193f * kScale, 0.950227f * kScale},
};
constexpr float kThreshold = 0.008856f;

float cube_root_or_linear(float t) {
  if (t > kThreshold) return float(std::pow(double(t), double(0.3333333134651184)));
  return 7.787f * t + 0.13793f;
}

}  // namespace

LabColour rgb_to_lab(uint32_t pixel) {
  const float rgb[3] = {float((pixel >> 16) & 0xFF), float((pixel >> 8) & 0xFF),
                        float(pixel & 0xFF)};
  float xyz[3];
  for (int i = 0; i < 3; ++i)
    xyz[i] = (kMatrix[i][0] * rgb[0] + kMatrix[i][1] * rgb[1]) + kMatrix[i][2] * rgb[2];
  const float x = xyz[0] * 1.05244f, y = xyz[1], z = xyz[2] * 0.919553f;
  const float fx = cube_root_or_linear(x), fy = cube_root_or_linear(y), fz = cube_root_or_linear(z);
  LabColour lab;
  lab.l = y > kThreshold ? 116.0f * fy - 16.0f : 903.3f * y;
  lab.a = 500.0f * (fx - fy);
  lab.b = 200.0f * (fy - fz);
  return lab;
}

float lab_distance(const LabColour& first, const LabColour& second) {
  const float dl = second.l - first.l, da = second.a - first.a, db = second.b - first.b;
  return std::sqrt((dl * dl + da * da) + db * db);
}
