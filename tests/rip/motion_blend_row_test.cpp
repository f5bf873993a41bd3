// The directional blur's row blend and its byte-row pass: every vector form
// against the scalar reference, over random channel rows, the weights' and
// strengths' ends and lengths around each vector width.
#include "rip/MotionBlendRow.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <random>
#include <vector>

namespace {

TEST(MotionBlendRow, EveryTargetMatchesTheScalarReference) {
  constexpr int kLength = 300;
  std::mt19937 rng(11);
  // Pair sums reach 510 and the differences -510: the ends occur often.
  auto channel_row = [&] {
    std::vector<int32_t> r(kLength + 1);
    for (int32_t& v : r) {
      const uint32_t k = rng() % 4;
      v = k == 0 ? 0 : k == 1 ? 255 : int32_t(rng() % 256);
    }
    return r;
  };
  const std::vector<int32_t> f0 = channel_row(), f1 = channel_row(), b0 = channel_row(),
                             b1 = channel_row();
  const int32_t weights[] = {0, 1, 0x7FFF, 0x8000, 0xFFFF, 0x10000, 12345};
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    SCOPED_TRACE(hwy::TargetName(target));
    for (int32_t wx : weights) {
      for (int32_t wy : weights) {
        for (int n : {1, 3, 4, 7, 8, 15, 16, 17, 31, 33, 64, kLength}) {
          std::vector<int32_t> fast(size_t(n) + 1, -1), oracle(size_t(n) + 1, -1);
          motion_blend::motion_blend_row(f0.data(), f1.data(), b0.data(), b1.data(), wx, wy, n,
                                         fast.data());
          motion_blend::motion_blend_row_scalar(f0.data(), f1.data(), b0.data(), b1.data(), wx, wy,
                                                n, oracle.data());
          ASSERT_EQ(fast, oracle) << "wx " << wx << " wy " << wy << " n " << n;
        }
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

TEST(MotionPassRow, EveryTargetMatchesTheScalarReference) {
  constexpr int kBytes = 1200;
  std::mt19937 rng(13);
  auto byte_row = [&] {
    std::vector<uint8_t> r(kBytes + 4);
    for (uint8_t& v : r) {
      const uint32_t k = rng() % 4;
      v = k == 0 ? 0 : k == 1 ? 255 : uint8_t(rng());
    }
    return r;
  };
  const std::vector<uint8_t> f0 = byte_row(), f1 = byte_row(), b0 = byte_row(), b1 = byte_row(),
                             centre = byte_row();
  const int32_t weights[] = {0, 1, 0x7FFF, 0x8000, 0x8001, 0xFFFF, 0x10000, 12345, 54321};
  const int32_t strengths[] = {-1, 0, 1, 0x7FFF, 0x8000, 0xFFFF, 0x10000};
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    SCOPED_TRACE(hwy::TargetName(target));
    for (int32_t pixel_bytes : {1, 4}) {
      for (int32_t wx : weights) {
        for (int32_t wy : weights) {
          for (int32_t strength : strengths) {
            for (int n : {1, 4, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, kBytes}) {
              std::vector<uint8_t> fast(size_t(n) + 1, 0xA5), oracle(size_t(n) + 1, 0xA5);
              motion_blend::motion_pass_row(f0.data(), f1.data(), b0.data(), b1.data(),
                                            centre.data(), fast.data(), n, pixel_bytes, wx, wy,
                                            strength);
              motion_blend::motion_pass_row_scalar(f0.data(), f1.data(), b0.data(), b1.data(),
                                                   centre.data(), oracle.data(), n, pixel_bytes, wx,
                                                   wy, strength);
              ASSERT_EQ(fast, oracle) << "bytes " << pixel_bytes << " wx " << wx << " wy " << wy
                                      << " strength " << strength << " n " << n;
            }
          }
        }
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

}  // namespace
