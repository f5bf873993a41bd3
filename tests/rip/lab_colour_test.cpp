// Packed pixels as L*a*b*: the reference colours, the ignored top byte and
// the distance the script harness compares documents by.
#include "rip/LabColour.h"

#include <gtest/gtest.h>

namespace lab_colour_test {
namespace {

TEST(LabColour, KnownColoursConvert) {
  struct Case {
    uint32_t pixel;
    float l, a, b;
  };
  // Channels are taken as stored (no gamma): grey 0x80 is a linear half.
  const Case cases[] = {
      {0x00000000u, 0.0f, 0.0f, 0.0f},
      {0x00FFFFFFu, 100.0f, 0.0496f, -0.0778f},
      {0x00FF0000u, 53.2406f, 80.1318f, 67.1812f},
      {0x0000FF00u, 87.7351f, -86.1454f, 83.1403f},
      {0x000000FFu, 32.2957f, 79.2155f, -107.9361f},
      {0x00808080u, 76.1895f, 0.0395f, -0.0618f},
      // Below the cube-root threshold: the linear part.
      {0x00010101u, 3.5424f, 0.0045f, -0.0071f},
  };
  for (const Case& c : cases) {
    const LabColour lab = rgb_to_lab(c.pixel);
    EXPECT_NEAR(lab.l, c.l, 0.005) << std::hex << c.pixel;
    EXPECT_NEAR(lab.a, c.a, 0.005) << std::hex << c.pixel;
    EXPECT_NEAR(lab.b, c.b, 0.005) << std::hex << c.pixel;
  }
}

TEST(LabColour, TopByteIsIgnoredAndDistanceIsEuclidean) {
  const LabColour red = rgb_to_lab(0x00FF0000u);
  const LabColour red_opaque = rgb_to_lab(0xFFFF0000u);
  EXPECT_EQ(lab_distance(red, red_opaque), 0.0f);
  EXPECT_NEAR(lab_distance(rgb_to_lab(0), rgb_to_lab(0x00FFFFFFu)), 100.0f, 0.05);
  EXPECT_EQ(lab_distance({0, 0, 0}, {3, 4, 12}), 13.0f);
}

}  // namespace
}  // namespace lab_colour_test
