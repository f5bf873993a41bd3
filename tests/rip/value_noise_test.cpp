#include "rip/ValueNoise.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

namespace {

TEST(ValueNoise, LatticeValuesAndTheHalfwayBlend) {
  const gCRandom zero(0, 0);
  const struct {
    int32_t position;
    uint32_t value;
  } line[] = {{0, 13619}, {1 << 16, 40156}, {-(1 << 16), 17269}, {0x8000, 26887}};
  for (const auto& c : line) EXPECT_EQ(mixer_value_noise(zero, c.position), c.value) << c.position;
  gCRandom seven;
  seven.Seed(7);
  EXPECT_EQ(seven.seed(1), 0);
  EXPECT_EQ(mixer_value_noise(seven, 5 << 16), 18663u);
  seven.Seed(-3);
  EXPECT_EQ(seven.seed(1), -1);

  EXPECT_EQ(mixer_value_noise2(zero, 0, 0), 17236u);
  EXPECT_EQ(value_noise_2d(zero, 3 << 16, 4 << 16), 50553u);
}

TEST(ValueNoise, SmoothBetweenLatticePointsInBothDirections) {
  const gCRandom noise(11, 0);
  // One 1/256 step of a lattice cell moves the value by a few hundredths of
  // its range at most: the field is continuous, also across cell borders.
  for (int32_t p = -(3 << 16); p < (3 << 16); p += 256) {
    ASSERT_LE(std::abs(int(mixer_value_noise(noise, p + 256)) - int(mixer_value_noise(noise, p))),
              1200);
    ASSERT_LE(std::abs(int(mixer_value_noise2(noise, p + 256, 0x12345)) -
                       int(mixer_value_noise2(noise, p, 0x12345))),
              1200);
    ASSERT_LE(std::abs(int(mixer_value_noise2(noise, 0x12345, p + 256)) -
                       int(mixer_value_noise2(noise, 0x12345, p))),
              1200);
  }
}

// The field along one X, its lattice hashes taken once, gives the values
// of the two-dimensional noise at every Y (cell borders, negative and wrapped
// positions, other seeds).
TEST(ValueNoise, AlongOneXAsTheField) {
  for (const int32_t seed : {0, 11, -3}) {
    gCRandom noise;
    noise.Seed(seed);
    for (const int32_t x : {0, 0x8000, 3 << 16, -(5 << 16) + 77, INT32_MAX, INT32_MIN}) {
      const ValueNoiseAtX at(noise, x);
      for (int64_t y = -(3 << 16); y < (3 << 16); y += 4099)
        ASSERT_EQ(at(int32_t(y)), mixer_value_noise2(noise, x, int32_t(y))) << seed << " " << x;
      for (const int32_t y : {INT32_MAX, INT32_MIN, 0xFFFF, 0x10000})
        ASSERT_EQ(at(y), mixer_value_noise2(noise, x, y)) << seed << " " << x << " " << y;
    }
  }
}

}  // namespace
