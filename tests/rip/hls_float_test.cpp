// The HLS conversions against the straightforward double-precision form they
// were first written in (kept here as the oracle): every packed colour in
// each direction, so that the blend modes and the colour wheel built on them
// keep their results to the bit; and the two HLS blend modes' rows, pinned
// by digest over random rows at several opacities.
#include "rip/BlendModes.h"
#include "rip/FixedMath.h"
#include "rip/HlsFloat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

uint32_t OracleByte(double v) {
  return static_cast<uint32_t>(static_cast<uint16_t>(round_float_to_short(static_cast<float>(v)))) &
         0xFFu;
}

uint32_t oracle_rgb_to_hls(uint32_t pixel) {
  const double r = static_cast<double>((pixel >> 16) & 0xFFu) / 255.0;
  const double g = static_cast<double>((pixel >> 8) & 0xFFu) / 255.0;
  const double b = static_cast<double>(pixel & 0xFFu) / 255.0;
  double max = r > g ? r : g;
  double min = r > g ? g : r;
  if (b > max) max = b;
  if (b < min) min = b;
  const double l = (max + min) / 2.0;
  const double delta = max - min;
  double h = 0.0;
  double s = 0.0;
  if (delta != 0.0) {
    s = l <= 0.5 ? delta / (max + min) : delta / (2.0 - max - min);
    if (s > 1.0) s = 1.0;
    if (r == max) {
      h = (g - b + 2.0 * delta) / (6.0 * delta);
    } else if (g == max) {
      h = (4.0 * delta - r + b) / (6.0 * delta);
    } else {
      h = (r - g) / (6.0 * delta);
    }
  }
  return (OracleByte(h * 256.0) << 24) | (OracleByte(s * 255.0) << 16) |
         (OracleByte(l * 255.0) << 8) | (pixel >> 24);
}

uint32_t oracle_hls_to_rgb(uint32_t hls) {
  const double h = static_cast<double>(hls >> 24) / 256.0;
  const double s = static_cast<double>((hls >> 16) & 0xFFu) / 255.0;
  const double l = static_cast<double>((hls >> 8) & 0xFFu) / 255.0;
  const double q = l <= 0.5 ? l * (1.0 + s) : l + s - l * s;
  const double p = 2.0 * l - q;
  const double d = q - p;
  const double P = std::min(p, 1.0);
  const double Q = std::min(q, 1.0);
  double red, green, blue;
  if (h < 0.1666666667) {
    red = std::min(p + 6.0 * d * h, 1.0);
    green = P;
    blue = Q;
  } else if (h < 0.3333333333) {
    red = Q;
    green = P;
    blue = std::min(p + d * (2.0 - 6.0 * h), 1.0);
  } else if (h < 0.5) {
    red = Q;
    green = p + 6.0 * d * (h - 1.0 / 3.0);
    blue = P;
  } else if (h < 0.6666666667) {
    red = std::min(p + d * (4.0 - 6.0 * h), 1.0);
    green = Q;
    blue = P;
  } else if (h < 0.8333333333) {
    red = P;
    green = Q;
    blue = std::min(p + d * (6.0 * h - 4.0), 1.0);
  } else {
    red = P;
    green = std::min(p + 6.0 * d * (1.0 - h), 1.0);
    blue = Q;
  }
  return (OracleByte(red * 255.0) << 16) | (OracleByte(green * 255.0) << 8) |
         OracleByte(blue * 255.0) | ((hls & 0xFFu) << 24);
}

// Every 24-bit colour (and word); the top byte is carried through, so each
// pass varies it too.
TEST(HlsFloatExhaustive, RgbToHlsMatchesTheOracleForEveryColour) {
  int mismatches = 0;
  for (uint32_t c = 0; c < (1u << 24); ++c) {
    const uint32_t pixel = c | ((c * 0x9Du) << 24);
    const uint32_t got = rgb_to_hls_float(pixel), want = oracle_rgb_to_hls(pixel);
    if (got != want && ++mismatches <= 5)
      ADD_FAILURE() << std::hex << pixel << ": " << got << " instead of " << want;
  }
  EXPECT_EQ(mismatches, 0);
}

// The row form in vector lanes, in runs of an odd length so that every run
// ends in the scalar tail; converted in place, as the blend modes do.
TEST(HlsFloatExhaustive, RowFormMatchesTheOracleForEveryColour) {
  constexpr uint32_t kRun = 4093;
  std::vector<uint32_t> row(kRun);
  int mismatches = 0;
  for (uint32_t first = 0; first < (1u << 24); first += kRun) {
    const uint32_t n = std::min(kRun, (1u << 24) - first);
    for (uint32_t i = 0; i < n; ++i) row[i] = (first + i) | (((first + i) * 0x9Du) << 24);
    rgb_to_hls_float_row(row.data(), row.data(), static_cast<int32_t>(n));
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t pixel = (first + i) | (((first + i) * 0x9Du) << 24);
      if (row[i] != oracle_rgb_to_hls(pixel) && ++mismatches <= 5)
        ADD_FAILURE() << std::hex << pixel << ": " << row[i];
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(HlsFloatExhaustive, HlsToRgbMatchesTheOracleForEveryWord) {
  int mismatches = 0;
  for (uint32_t c = 0; c < (1u << 24); ++c) {
    const uint32_t hls = (c << 8) | ((c * 0x3Bu) & 0xFFu);
    const uint32_t got = hls_to_rgb_float(hls), want = oracle_hls_to_rgb(hls);
    if (got != want && ++mismatches <= 5)
      ADD_FAILURE() << std::hex << hls << ": " << got << " instead of " << want;
  }
  EXPECT_EQ(mismatches, 0);
}

uint64_t Fnv(const std::vector<uint32_t>& v) {
  uint64_t h = 1469598103934665603ull;
  for (uint32_t w : v)
    for (int k = 0; k < 4; ++k) h = (h ^ ((w >> (8 * k)) & 0xFFu)) * 1099511628211ull;
  return h;
}

// The rows the two HLS modes made before their conversions were rebuilt
// around tables: random destinations, sources and coverage bytes through
// the masked blend and the coverage painter, at full, half and a small
// opacity.
TEST(HlsBlendModes, RowsKeepTheirDigests) {
  struct Case {
    int16_t mode;
    int32_t opacity;
    uint64_t masked, coverage;
  };
  const Case cases[] = {
      {1, 0x10000, 0x8cd212e7a68bfea1ull, 0x54f7b03746a5770cull},
      {1, 0x8000, 0xe4c4a9fa55d2865aull, 0xa7aafe344edd15dcull},
      {1, 0x1234, 0x3b1beb056712be45ull, 0x1f0f5e1363c57279ull},
      {4, 0x10000, 0xff7badf0cf930e79ull, 0x23b08282257e022cull},
      {4, 0x8000, 0x2f39edbe390922a6ull, 0xd4cb9a7c3b0b35a3ull},
      {4, 0x1234, 0x0b688dedfbfc6b6eull, 0x257cd78c44d33b86ull},
  };
  constexpr int kCount = 4096;
  for (const Case& c : cases) {
    std::mt19937 gen(static_cast<uint32_t>(c.mode * 7 + c.opacity));
    std::vector<uint32_t> dest(kCount), source(kCount), dest2(kCount);
    std::vector<uint8_t> mask(kCount);
    std::vector<int32_t> coverage(kCount);
    for (int i = 0; i < kCount; ++i) {
      dest[size_t(i)] = gen();
      source[size_t(i)] = gen();
      mask[size_t(i)] = static_cast<uint8_t>(gen());
      coverage[size_t(i)] = static_cast<int32_t>(gen() & 0x1FFFFu);
    }
    dest2 = dest;
    argb_row_blend_masked(c.mode, c.opacity, dest.data(), source.data(), mask.data(), kCount);
    argb_row_paint_coverage(c.mode, c.opacity, dest2.data(), source[0], coverage.data(), kCount);
    EXPECT_EQ(Fnv(dest), c.masked) << c.mode << " " << c.opacity;
    EXPECT_EQ(Fnv(dest2), c.coverage) << c.mode << " " << c.opacity;
  }
}

}  // namespace
