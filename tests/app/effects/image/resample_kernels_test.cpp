// The resampler's row passes: every vector form against the scalar
// reference, for each packed layout, over spans that start and end off a
// vector's width and over every weight entry.
#include "app/effects/image/ResampleKernels.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <array>
#include <random>
#include <vector>

#include "rip/CubicWeightTable.h"

namespace resample_kernels_test {

using fximage::resample_kernels::BoxAcross;
using fximage::resample_kernels::CubicAcross;
using fximage::resample_kernels::CubicRows;
using fximage::resample_kernels::LaneShape;

constexpr LaneShape kFourBytes{4, {0, 8, 16, 24}, 0xFF};
constexpr LaneShape kTopByte{1, {24, 0, 0, 0}, 0xFF};
constexpr LaneShape kTenBitFields{3, {0, 10, 20, 0}, 0x3FF};
constexpr int32_t kWidth = 203;
constexpr int32_t kSpans[][2] = {{0, kWidth}, {3, 200}, {17, 18}, {5, 5}};

TEST(ResampleKernels, BilinearRowsOnEveryTargetMatchTheScalarReference) {
  std::mt19937 rng(11);
  std::vector<uint32_t> upper(kWidth), lower(kWidth);
  for (int32_t x = 0; x < kWidth; ++x) {
    // Lanes at their ends (0 and all ones) beside noise.
    upper[size_t(x)] = x % 5 == 0 ? 0xFFFFFFFFu : rng();
    lower[size_t(x)] = x % 7 == 0 ? 0u : rng();
  }
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    SCOPED_TRACE(hwy::TargetName(target));
    for (const LaneShape& shape : {kFourBytes, kTopByte, kTenBitFields})
      for (int32_t fy : {0, 1, 32768, 40000, 65535})
        for (const auto& span : kSpans) {
          std::vector<uint32_t> fast(kWidth, 7), oracle(kWidth, 7);
          fximage::resample_kernels::bilinear_rows(upper.data(), lower.data(), fy, shape, span[0],
                                                   span[1], fast.data());
          fximage::resample_kernels::bilinear_rows_scalar(upper.data(), lower.data(), fy, shape,
                                                          span[0], span[1], oracle.data());
          ASSERT_EQ(fast, oracle) << "lanes " << shape.lanes << " fy " << fy << " span " << span[0]
                                  << ".." << span[1];
        }
  }
  hwy::SetSupportedTargetsForTest(0);
}

TEST(ResampleKernels, CubicRowsOnEveryTargetMatchTheScalarReference) {
  build_cubic_weight_table();
  std::mt19937 rng(12);
  // Filtered bytes times 32 with the overshoot on both sides, so the clamp
  // to 0 and to 255 is reached.
  std::uniform_int_distribution<int> value(-1200, 9300);
  std::vector<int16_t> rings(size_t(4) * 4 * kWidth);
  for (auto& v : rings) v = int16_t(value(rng));
  CubicRows rows{};
  for (int l = 0; l < 4; ++l)
    for (int k = 0; k < 4; ++k)
      rows.rings[l][k] = rings.data() + (size_t(l) * 4 + size_t(k)) * kWidth;
  const int16_t* weights = cubic_weights_fixed();
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    SCOPED_TRACE(hwy::TargetName(target));
    for (const LaneShape& shape : {kFourBytes, kTopByte})
      for (int entry = 0; entry < 256; ++entry)
        for (const auto& span : kSpans) {
          std::vector<uint32_t> fast(kWidth, 7), oracle(kWidth, 7);
          fximage::resample_kernels::cubic_rows(rows, weights + 4 * entry, shape, span[0], span[1],
                                                fast.data());
          fximage::resample_kernels::cubic_rows_scalar(rows, weights + 4 * entry, shape, span[0],
                                                       span[1], oracle.data());
          ASSERT_EQ(fast, oracle) << "lanes " << shape.lanes << " entry " << entry << " span "
                                  << span[0] << ".." << span[1];
        }
  }
  hwy::SetSupportedTargetsForTest(0);
}

TEST(ResampleKernels, CubicAcrossOnEveryTargetMatchesTheScalarReference) {
  build_cubic_weight_table();
  std::mt19937 rng(13);
  constexpr int32_t kSource = 80;
  std::vector<uint32_t> src(kSource + 3);
  for (size_t i = 0; i < src.size(); ++i) src[i] = i % 3 == 0 ? (rng() & 1) * 0xFFFFFFFFu : rng();
  // Taps that stay, step by one and jump (enlarging and shrinking), with
  // every weight entry somewhere along the row.
  std::vector<int32_t> taps(kWidth);
  std::vector<int16_t> weights(size_t(4) * kWidth);
  for (int32_t x = 0; x < kWidth; ++x) {
    taps[size_t(x)] = int32_t((x * 5 / 13 + (x % 11 == 0 ? 3 : 0)) % kSource);
    const int16_t* w = cubic_weights_fixed() + 4 * ((x * 37) & 0xFF);
    for (int k = 0; k < 4; ++k) weights[size_t(k) * kWidth + size_t(x)] = w[k];
  }
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    SCOPED_TRACE(hwy::TargetName(target));
    for (const LaneShape& shape : {kFourBytes, kTopByte})
      for (const auto& span : kSpans) {
        std::vector<int16_t> fast(size_t(4) * kWidth, 7), oracle(size_t(4) * kWidth, 7);
        const auto pass = [&](std::vector<int16_t>& h) {
          return CubicAcross{
              src.data(),
              taps.data(),
              {weights.data(), weights.data() + kWidth, weights.data() + 2 * kWidth,
               weights.data() + 3 * kWidth},
              {h.data(), h.data() + kWidth, h.data() + 2 * kWidth, h.data() + 3 * kWidth}};
        };
        fximage::resample_kernels::cubic_across(pass(fast), shape, span[0], span[1]);
        fximage::resample_kernels::cubic_across_scalar(pass(oracle), shape, span[0], span[1]);
        ASSERT_EQ(fast, oracle) << "lanes " << shape.lanes << " span " << span[0] << ".."
                                << span[1];
      }
  }
  hwy::SetSupportedTargetsForTest(0);
}

// Spans of reductions from barely one (1.01:1) to the longest the vector
// form takes, whole and fractional, with a few single-pixel spans.
TEST(ResampleKernels, BoxAcrossOnEveryTargetMatchesTheScalarReference) {
  std::mt19937 rng(14);
  for (int32_t ratio_hundredths : {101, 200, 370, 400, 1650, 25550}) {
    const int32_t dc = 37;
    const int32_t sc = dc * ratio_hundredths / 100;
    std::vector<uint32_t> src(size_t(sc) + 1);
    for (size_t i = 0; i < src.size(); ++i) src[i] = i % 4 == 0 ? (rng() & 1) * 0xFFFFFFFFu : rng();
    src[size_t(sc)] = src[size_t(sc) - 1];
    const int64_t step = (int64_t(sc) << 16) / dc;
    std::vector<int32_t> spans(size_t(4) * dc);
    int64_t start = 0;
    for (int32_t x = 0; x < dc; ++x, start += step) {
      const int64_t end = start + step;
      spans[size_t(x)] = int32_t(start >> 16);
      spans[size_t(dc + x)] = x % 9 == 4 ? int32_t(start >> 16) : std::min(int32_t(end >> 16), sc);
      spans[size_t(2 * dc + x)] = int32_t(0xFFFF - (start & 0xFFFF));
      spans[size_t(3 * dc + x)] = int32_t(end & 0xFFFF);
    }
    const int32_t inverse = int32_t((int64_t(dc) << 16) / sc) & 0xFFFF;
    for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
      hwy::SetSupportedTargetsForTest(target);
      SCOPED_TRACE(hwy::TargetName(target));
      for (const LaneShape& shape : {kFourBytes, kTopByte})
        for (const auto& span : {std::array<int32_t, 2>{0, dc}, std::array<int32_t, 2>{3, 30}}) {
          std::vector<int32_t> fast(size_t(4) * dc, 7), oracle(size_t(4) * dc, 7);
          const auto pass = [&](std::vector<int32_t>& out) {
            return BoxAcross{
                src.data(),
                sc,
                {spans.data(), spans.data() + dc, spans.data() + 2 * dc, spans.data() + 3 * dc},
                inverse,
                {out.data(), out.data() + dc, out.data() + 2 * dc, out.data() + 3 * dc}};
          };
          fximage::resample_kernels::box_across_bytes(pass(fast), shape, span[0], span[1]);
          fximage::resample_kernels::box_across_bytes_scalar(pass(oracle), shape, span[0], span[1]);
          ASSERT_EQ(fast, oracle) << "ratio " << ratio_hundredths << "/100 lanes " << shape.lanes
                                  << " span " << span[0] << ".." << span[1];
        }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

}  // namespace resample_kernels_test
