// Zoom Blur's sample sums: every vector form against the scalar reference,
// for each kind, over segments inside the picture, clamped at each edge,
// on one-pixel pictures, with every tail length, and far enough out that
// the 64-bit form takes over.
#include "app/effects/image/ZoomSamples.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <random>
#include <vector>

namespace zoom_samples_test {
namespace {

using namespace fximage::zoom_samples;

std::vector<uint32_t> Noise(int32_t width, int32_t height, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> pixels(size_t(width) * size_t(height));
  for (size_t i = 0; i < pixels.size(); ++i)
    // Channels at their ends (0 and 255) beside noise.
    pixels[i] = i % 7 == 0 ? 0xFF00FF00u : i % 11 == 0 ? 0x00FF00FFu : uint32_t(rng());
  return pixels;
}

TEST(ZoomSamples, VectorSumsOnEveryTargetMatchTheScalarReference) {
  const std::vector<uint32_t> wide = Noise(37, 23, 5), column = Noise(1, 9, 6),
                              dot = Noise(1, 1, 7);
  const Plane planes[] = {{wide.data(), 37, 23}, {column.data(), 1, 9}, {dot.data(), 1, 1}};
  constexpr int64_t kOne = 65536;
  std::mt19937 rng(8);
  std::uniform_int_distribution<int64_t> position(-6 * kOne, 44 * kOne), step(-kOne, kOne);
  std::vector<Segment> segments = {
      // Fixed ones: along an edge, across a corner, standing still, 32-bit ends.
      {0, 0, kOne / 3, 0, 120},
      {36 * kOne + 5, 22 * kOne + 9, 777, 901, 57},
      {-3 * kOne, -2 * kOne, 0, 0, 2},
      {2147483647 - 119 * 3, 5, 3, 0, 120},
      {-2147483647 - 1, 0, 1000, 1000, 119},
      // Past 32 bits: the 64-bit form.
      {int64_t(1) << 33, -(int64_t(1) << 34), -(int64_t(1) << 28), int64_t(1) << 27, 100},
  };
  for (int32_t n = 1; n <= 120; ++n)
    segments.push_back({position(rng), position(rng), step(rng), step(rng), n});
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    SCOPED_TRACE(hwy::TargetName(target));
    for (const Plane& plane : planes)
      for (Kind kind : {Kind::kColour, Kind::kTransparency, Kind::kOpacity, Kind::kClearness})
        for (const Segment& s : segments) {
          const Sums fast = zoom_sums(plane, kind, s), oracle = zoom_sums_scalar(plane, kind, s);
          ASSERT_TRUE(fast.r == oracle.r && fast.g == oracle.g && fast.b == oracle.b &&
                      fast.t == oracle.t)
              << "kind " << int(kind) << " width " << plane.width << " at " << s.x << "," << s.y
              << " step " << s.sx << "," << s.sy << " n " << s.n;
        }
  }
  hwy::SetSupportedTargetsForTest(0);
}

}  // namespace
}  // namespace zoom_samples_test
