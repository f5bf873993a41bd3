// Row compositing kernels: weights, method colours, the dissolve draws and
// the floating-point kernels onto transparent destinations.
#include "rip/CompositeHelpers.h"
#include "rip/CompositeKernels.h"
#include "rip/CompositeKernelsSimd.h"
#include "rip/CompositeMethods.h"
#include "rip/PackedColour.h"
#include "rip/RIPGlobals.h"
#include "rip/Renderer.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>
#include <omp.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using V = CompositeVariant;
using Row = CompositeRow;

constexpr uint32_t Grey(uint32_t top, uint32_t v) {
  return (top << 24) | (v * 0x010101u);
}

class KernelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetCompositeState();
    SetDyeTables(GetRIPGlobals(), Renderer::getAbsorptionTable(), Renderer::getDensityTable());
  }
  void TearDown() override {
    ResetCompositeState();
    SetDyeTables(GetRIPGlobals(), nullptr, nullptr);
  }

  // Runs one kernel on a single pixel at the given opacity.
  static uint32_t Run(CompositeKernel k, uint16_t opacity, uint32_t d, uint32_t s) {
    SetCompositeOpacity(GetRIPGlobals(), opacity);
    k(&d, &s, 1);
    return d;
  }
  static uint32_t RunRow(Row row, V v, uint16_t opacity, uint32_t d, uint32_t s) {
    return Run(CompositeKernelFor(row, v), opacity, d, s);
  }
};

std::vector<uint32_t> RandomPixels(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::vector<uint32_t> v(n);
  // Mix in the corner values that stress the arithmetic.
  const uint32_t corners[] = {0x00000000, 0xFFFFFFFF, 0xFF000000, 0x00FFFFFF,
                              0x80808080, 0x7F7F7F7F, 0x01FF00FF, 0xFE00FF00};
  for (size_t i = 0; i < n; ++i) v[i] = i < 8 ? corners[i] : uint32_t(gen());
  return v;
}

TEST_F(KernelTest, IntegerKernelsNeverChangeTheDestinationTopByte) {
  const std::vector<uint32_t> dst0 = RandomPixels(2000, 1);
  const std::vector<uint32_t> src = RandomPixels(2000, 2);
  std::vector<CompositeKernel> kernels = {composite_mask_grey, composite_mask_grey_opaque};
  for (int r = 0; r < kCompositeRowCount; ++r) {
    for (int v = 0; v < kCompositeVariantCount; ++v) {
      if (V(v) != V::onto_transparent) kernels.push_back(CompositeKernelFor(Row(r), V(v)));
    }
  }
  ASSERT_EQ(kernels.size(), 2u + 21u * 9u);
  for (uint16_t opacity : {uint16_t(1), uint16_t(0x8000), uint16_t(0xFFFE), uint16_t(0xFFFF)}) {
    SetCompositeOpacity(GetRIPGlobals(), opacity);
    for (size_t k = 0; k < kernels.size(); ++k) {
      std::vector<uint32_t> dst = dst0;
      dissolve_seed(0, 5);
      kernels[k](dst.data(), src.data(), int16_t(dst.size()));
      for (size_t i = 0; i < dst.size(); ++i) {
        ASSERT_EQ(dst[i] >> 24, dst0[i] >> 24) << "kernel " << k << " pixel " << i;
      }
    }
  }
}

TEST_F(KernelTest, CountsOfZeroOrLessDoNothing) {
  uint32_t d = 0x11223344;
  const uint32_t s = 0;
  SetCompositeOpacity(GetRIPGlobals(), 0xFFFF);
  for (int r = 0; r < kCompositeRowCount; ++r) {
    for (int v = 0; v < kCompositeVariantCount; ++v) {
      CompositeKernelFor(Row(r), V(v))(&d, &s, 0);
      CompositeKernelFor(Row(r), V(v))(&d, &s, -5);
    }
  }
  EXPECT_EQ(d, 0x11223344u);
}

TEST_F(KernelTest, NormalMatchesThePackedInterpolation) {
  const std::vector<uint32_t> d = RandomPixels(500, 3);
  const std::vector<uint32_t> s = RandomPixels(500, 4);
  for (uint16_t w :
       {uint16_t(1), uint16_t(0x3FFF), uint16_t(0x8000), uint16_t(0xC001), uint16_t(0xFFFE)}) {
    for (size_t i = 0; i < d.size(); ++i) {
      const uint32_t got = RunRow(Row::normal, V::plain, w, d[i], s[i]);
      EXPECT_EQ(got, (d[i] & 0xFF000000u) | lerp_rgb(d[i], s[i], w));
    }
  }
}

TEST_F(KernelTest, NormalAlphaWeights) {
  // At 0x8000 an opaque source mixes by exactly 0x8000; a transparent one
  // leaves the destination word as it was.
  EXPECT_EQ(Run(composite_normal, 0x8000, Grey(0x40, 0), Grey(0, 255)), Grey(0x40, 127));
  EXPECT_EQ(Run(composite_normal, 0x8000, 0xC0123456, 0xFFFFFFFF), 0xC0123456u);
  // Ts = 1 uses the alpha weight ((0xFFFF - 257) x 0x8000) >> 16 = 32639.
  EXPECT_EQ(Run(composite_normal, 0x8000, Grey(0, 0), Grey(1, 255)),
            Grey(0, (16319 * 255 + 0x3FFF) >> 15));
  // Full opacity: opaque sources replace the colour, Ts = 128 mixes by 32639.
  EXPECT_EQ(Run(composite_normal_opaque, 0xFFFF, Grey(0x33, 10), 0x00ABCDEF), 0x33ABCDEFu);
  EXPECT_EQ(Run(composite_normal_opaque, 0xFFFF, Grey(0x33, 10), 0xFFABCDEF), Grey(0x33, 10));
  EXPECT_EQ(Run(composite_normal_opaque, 0xFFFF, Grey(0, 0), Grey(128, 255)),
            Grey(0, (16319 * 255 + 0x3FFF) >> 15));
}

TEST_F(KernelTest, WeightsByVariant) {
  // With the normal method, d = 0 and s = 255 in every channel, the result
  // channel is (((w >> 1) x 255 + 0x3FFF) >> 15): compare weights through it.
  auto through = [](uint32_t w) { return ((w >> 1) * 255 + 0x3FFF) >> 15; };
  struct Case {
    Row row;
    V v;
    uint16_t o;
    uint32_t ts, md, w;
  } cases[] = {
      {Row::normal, V::plain, 0x8000, 77, 99, 0x8000},
      {Row::normal, V::masked, 0x8000, 0, 128, (128u * 257 * 0x8000) >> 16},
      {Row::normal, V::inverse_masked, 0x8000, 0, 128, ((0xFFFFu - 128 * 257) * 0x8000) >> 16},
      {Row::normal, V::alpha_masked, 0xFFFF, 0, 255, 65024},
      {Row::normal, V::alpha_inverse_masked, 0xFFFF, 10, 20, (0xFFFFu * 245 * 235) >> 16},
      {Row::normal, V::coverage, 0x8000, 200, 0, (200u * 257 * 0x8000) >> 16},
      {Row::normal, V::coverage_masked, 0xFFFF, 255, 255, 65024},
      {Row::normal, V::coverage_inverse_masked, 0xFFFF, 255, 0, 65024},
      {Row::normal_full_opacity, V::plain, 0xFFFF, 9, 9, 0xFFFF},
      {Row::normal_full_opacity, V::masked, 0xFFFF, 0, 100, 100u * 257},
      {Row::normal_full_opacity, V::alpha_masked, 0xFFFF, 0, 255, 65025},
      {Row::normal_full_opacity, V::coverage_inverse_masked, 0xFFFF, 200, 55, 200u * 200},
  };
  for (const Case& c : cases) {
    const uint32_t got = RunRow(c.row, c.v, c.o, Grey(c.md, 0), Grey(c.ts, 255));
    EXPECT_EQ(got, Grey(c.md, through(c.w))) << int(c.row) << " " << int(c.v);
  }
  // alpha_masked at full weight falls short of 255 (65,024, not 0xFFFF).
  EXPECT_EQ(RunRow(Row::normal, V::alpha_masked, 0xFFFF, Grey(255, 0), Grey(0, 255)),
            Grey(255, 253));
}

TEST_F(KernelTest, MethodColoursAtFullWeight) {
  struct Case {
    Row row;
    uint32_t d, s, expected;
  } cases[] = {
      {Row::multiply, 255, 255, 254},   {Row::multiply, 100, 50, 19},
      {Row::screen, 0, 0, 0},           {Row::screen, 100, 50, 131},
      {Row::overlay, 128, 0, 0},        {Row::overlay, 100, 50, 39},
      {Row::overlay, 200, 50, 166},     {Row::soft_light, 100, 50, 85},
      {Row::soft_light, 100, 200, 121}, {Row::hard_light, 100, 200, 188},
      {Row::hard_light, 100, 50, 39},   {Row::darken, 100, 50, 50},
      {Row::lighten, 100, 50, 100},     {Row::invert, 100, 7, 155},
      {Row::difference, 255, 255, 1},   {Row::difference, 10, 200, 189},
      {Row::normal, 3, 250, 250},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunRow(c.row, V::plain, 0xFFFF, Grey(0x5A, c.d), Grey(0, c.s)),
              Grey(0x5A, c.expected))
        << int(c.row) << " d=" << c.d << " s=" << c.s;
  }
  // Difference scales the source by the weight before the difference.
  EXPECT_EQ(RunRow(Row::difference, V::plain, 0x8000, Grey(0, 200), Grey(0, 200)), Grey(0, 100));
}

TEST_F(KernelTest, LighterByLuminanceNeedsAStrictlyBrighterSource) {
  const uint32_t d = 0x00804020;
  EXPECT_EQ(RunRow(Row::lighter_luminance, V::plain, 0xFFFF, d, 0x00402080), d);  // darker source
  // Equal luminance (30R+59G+11B) leaves the pixel.
  EXPECT_EQ(RunRow(Row::lighter_luminance, V::plain, 0xFFFF, 0x000B0000, 0x0000001E), 0x000B0000u);
  EXPECT_EQ(RunRow(Row::lighter_luminance, V::plain, 0xFFFF, d, 0x00FFFFFF), 0x00FFFFFFu);
}

TEST_F(KernelTest, HsvSaturationWithAGreySource) {
  const uint32_t d = 0xAA3366CC;
  const uint32_t grey = Grey(0, 90);
  for (int v = 0; v < kCompositeVariantCount; ++v) {
    if (V(v) == V::onto_transparent) continue;
    const uint32_t got = RunRow(Row::hsv_saturation, V(v), 0xFFFF, d, grey);
    if (V(v) == V::coverage_inverse_masked) {
      // Coverage 0 would give weight 0; use full coverage over mask 0
      // (weight 65,024): the pixel moves toward its own grey.
      const uint32_t desat = RunRow(Row::hsv_saturation, V(v), 0xFFFF, 0x003366CC, Grey(255, 90));
      const uint32_t grey_of_d = hsv_to_rgb(rgb_to_hsv(0x003366CC) & 0xFF00FFFFu);
      EXPECT_EQ(desat, lerp_rgb(0x003366CC, grey_of_d, 65024));
      EXPECT_NE(desat, 0x003366CCu);
    } else {
      EXPECT_EQ(got, d) << v;
    }
  }
  // A saturated source changes the saturation.
  EXPECT_NE(RunRow(Row::hsv_saturation, V::plain, 0xFFFF, 0x00806060, 0x00FF0000), 0x00806060u);
}

TEST_F(KernelTest, HueAndLightnessMethods) {
  // HSV hue of red onto a blue pixel: the destination's saturation and value
  // with red's hue.
  const uint32_t d = 0x00202080;
  EXPECT_EQ(RunRow(Row::hsv_hue, V::plain, 0xFFFF, d, 0x00FF0000),
            hsv_to_rgb((rgb_to_hsv(0x00FF0000) & 0xFF000000u) | (rgb_to_hsv(d) & 0x00FFFF00u)));
  EXPECT_EQ(RunRow(Row::hsv_value, V::plain, 0xFFFF, Grey(0, 100), Grey(0, 200)), Grey(0, 200));
  EXPECT_EQ(RunRow(Row::hsv_color, V::plain, 0xFFFF, Grey(0, 255), 0x00FF0000), 0x00FF0000u);
  // HLS colour of pure red over mid grey: red's hue and saturation, grey's
  // lightness.
  EXPECT_EQ(
      RunRow(Row::hls_color, V::plain, 0xFFFF, Grey(0, 128), 0x00FF0000),
      hls_to_rgb((rgb_to_hls(0x00FF0000) & 0xFFFF0000u) | (rgb_to_hls(Grey(0, 128)) & 0xFF00u)));
  // Lightness to hue: the source's lightness becomes the hue.
  const uint32_t l2h = RunRow(Row::lightness_to_hue, V::plain, 0xFFFF, 0x00FF0000, Grey(0, 0));
  EXPECT_EQ(l2h, hls_to_rgb(rgb_to_hls(0x00FF0000) & 0x00FFFF00u));
}

TEST_F(KernelTest, DyeKernels) {
  // A white dye (absorbance 0) adds nothing; black darkens.
  const uint32_t d = 0x20406080;
  EXPECT_EQ(RunRow(Row::dye_absorption, V::plain, 0xFFFF, d, 0x00FFFFFF), d);
  const uint32_t darker = RunRow(Row::dye_absorption, V::plain, 0x8000, d, 0x00000000);
  EXPECT_EQ(darker >> 24, 0x20u);
  EXPECT_LT(darker & 0xFF, 0x80u);
  // The alpha kernel skips fully transparent sources.
  EXPECT_EQ(Run(composite_dye_absorption, 0xFFFF, d, 0xFF000000), d);
  // Dye blend at full weight gives the source colour, at none the destination.
  EXPECT_EQ(RunRow(Row::dye_blend, V::plain, 0xFFFF, d, 0x00123456), 0x20123456u);
  EXPECT_EQ(RunRow(Row::dye_blend, V::alpha, 0xFFFF, d, 0xFF123456), d);
  // Without tables the dye kernels leave the destination alone.
  SetDyeTables(GetRIPGlobals(), nullptr, nullptr);
  EXPECT_EQ(RunRow(Row::dye_absorption, V::plain, 0x8000, d, 0), d);
  EXPECT_EQ(RunRow(Row::dye_blend, V::onto_transparent, 0x8000, d, 0), d);
}

TEST_F(KernelTest, MaskGrey) {
  EXPECT_EQ(Run(composite_mask_grey_opaque, 0xFFFF, 0x7F123456, 0x40FFFFFF), Grey(0x7F, 0x40));
  EXPECT_EQ(Run(composite_mask_grey, 0x8000, Grey(0x11, 0), 0xFF000000), Grey(0x11, 127));
}

TEST_F(KernelTest, DissolveIsAFunctionOfPositionAndSeed) {
  // The draws: k = ((x + i) << 16) + y hashed, low 16 bits.
  dissolve_seed(3, -7);
  const uint32_t expected = dissolve_hash((3u << 16) + uint32_t(-7)) & 0xFFFF;
  EXPECT_EQ(dissolve_draw(), expected);
  EXPECT_EQ(DissolveCounter(), 4u);

  const uint16_t opacity = 0x8000;
  const std::vector<uint32_t> src = RandomPixels(300, 9);
  std::vector<uint32_t> row1(300, Grey(0, 0)), row2(300, Grey(0, 0));
  SetCompositeOpacity(GetRIPGlobals(), opacity);
  dissolve_seed(40, 12);
  composite_dissolve(row1.data(), src.data(), 300);
  dissolve_seed(40, 12);
  composite_dissolve(row2.data(), src.data(), 300);
  EXPECT_EQ(row1, row2);
  EXPECT_EQ(DissolveCounter(), 340u);

  // A draw is taken for every pixel, so later decisions do not depend on
  // earlier pixels' values: change pixel 0 to fully transparent.
  std::vector<uint32_t> src2 = src;
  src2[0] = 0xFF000000;
  std::vector<uint32_t> row3(300, Grey(0, 0));
  dissolve_seed(40, 12);
  composite_dissolve(row3.data(), src2.data(), 300);
  for (size_t i = 1; i < 300; ++i) EXPECT_EQ(row3[i], row1[i]) << i;

  // Each decision is r < weight: check against the draws directly.
  dissolve_seed(40, 12);
  for (size_t i = 0; i < 300; ++i) {
    const uint32_t w = ((0xFFFFu - (src[i] >> 24) * 257) * opacity) >> 16;
    const uint32_t r = dissolve_draw();
    EXPECT_EQ(row1[i], r < w ? (src[i] & 0xFFFFFFu) : Grey(0, 0)) << i;
  }
}

TEST_F(KernelTest, OntoTransparentNormal) {
  const CompositeKernel k = CompositeKernelFor(Row::normal, V::onto_transparent);
  EXPECT_EQ(Run(k, 0x8000, 0xFF000000, 0x00FFFFFF) >> 24, 127u);
  EXPECT_EQ(Run(k, 0x8000, 0xFF000000, 0xFF123456), 0xFF000000u);
  // An opaque source at full opacity (65535/65536) over anything is the
  // source, give or take the truncation of the conversion back.
  const uint32_t got = Run(k, 0xFFFF, 0x80000000, 0x00FF8040);
  EXPECT_EQ(got >> 24, 0u);
  for (int sh = 0; sh <= 16; sh += 8)
    EXPECT_LE(std::abs(int((got >> sh) & 0xFF) - int((0xFF8040u >> sh) & 0xFF)), 1);
}

TEST_F(KernelTest, OntoTransparentAgreesWithIntegerKernelsOnOpaquePixels) {
  // Over an opaque destination with an opaque source the premultiplied
  // formulas reduce to the integer colours (within rounding). Soft light uses
  // a different curve in the two forms and is left out.
  const Row rows[] = {Row::normal,    Row::invert,           Row::multiply,  Row::screen,
                      Row::overlay,   Row::hard_light,       Row::darken,    Row::lighten,
                      Row::hsv_hue,   Row::hsv_saturation,   Row::hsv_color, Row::hsv_value,
                      Row::hls_color, Row::lighter_luminance};
  std::vector<uint32_t> d = RandomPixels(400, 5), s = RandomPixels(400, 6);
  for (auto& p : d) p &= 0x00FFFFFF;
  for (auto& p : s) p &= 0x00FFFFFF;
  for (Row row : rows) {
    for (size_t i = 0; i < d.size(); ++i) {
      const uint32_t f = RunRow(row, V::onto_transparent, 0xFFFF, d[i], s[i]);
      const uint32_t n = RunRow(row, V::plain, 0xFFFF, d[i], s[i]);
      EXPECT_EQ(f >> 24, 0u);
      for (int sh = 0; sh <= 16; sh += 8) {
        const int a = int((f >> sh) & 0xFF), b = int((n >> sh) & 0xFF);
        EXPECT_LE(std::abs(a - b), 2) << int(row) << " d=" << std::hex << d[i] << " s=" << s[i];
      }
    }
  }
}

TEST_F(KernelTest, OntoTransparentSoftLightBranches) {
  // Opaque pixels at full opacity; values worked out from the premultiplied
  // soft-light formula, one per branch.
  struct Case {
    uint32_t d, s, expected;
  } cases[] = {
      {128, 64, 159},   // source below half: darkens
      {204, 191, 216},  // lighter source over a light destination: square root
      {26, 191, 0},     // lighter source over a very dark destination (Da >= 8 Dc)
  };
  for (const Case& c : cases) {
    const uint32_t got =
        RunRow(Row::soft_light, V::onto_transparent, 0xFFFF, Grey(0, c.d), Grey(0, c.s));
    EXPECT_EQ(got >> 24, 0u);
    EXPECT_LE(std::abs(int(got & 0xFF) - int(c.expected)), 1) << c.d << " " << c.s;
  }
}

TEST_F(KernelTest, OntoTransparentEdges) {
  // A result alpha of 0: fully transparent, colour 0 (separable) or D[0]
  // (dye methods).
  const uint32_t dn0 = Renderer::getDensityTable()[0];
  for (int r = 0; r < kCompositeRowCount; ++r) {
    const uint32_t got = RunRow(Row(r), V::onto_transparent, 0x8000, 0xFF000000, 0xFF000000);
    if (Row(r) == Row::dye_absorption || Row(r) == Row::dye_blend) {
      EXPECT_EQ(got, 0xFF000000u | dn0 * 0x010101u) << r;
    } else if (Row(r) != Row::dissolve) {
      EXPECT_EQ(got, 0xFF000000u) << r;
    }
  }
  // Dye absorption: two half-covering dyes; where only the source is, its
  // own colour.
  const uint32_t only_src =
      RunRow(Row::dye_absorption, V::onto_transparent, 0xFFFF, 0xFF000000, 0x00406080);
  EXPECT_EQ(only_src >> 24, 0u);
  for (int sh = 0; sh <= 16; sh += 8) {
    EXPECT_LE(std::abs(int((only_src >> sh) & 0xFF) - int((0x406080u >> sh) & 0xFF)), 2);
  }
}

TEST_F(KernelTest, RowsGiveTheSameResultOnAnyNumberOfThreads) {
  constexpr int kRows = 64, kWidth = 1000;
  std::vector<uint32_t> src = RandomPixels(size_t(kRows) * kWidth, 11);
  std::vector<uint32_t> base = RandomPixels(size_t(kRows) * kWidth, 12);
  for (int r = 0; r < kCompositeRowCount; ++r) {
    if (Row(r) == Row::dissolve) continue;  // shares one draw counter
    for (V v : {V::alpha, V::onto_transparent, V::coverage_masked}) {
      const CompositeKernel k = CompositeKernelFor(Row(r), v);
      SetCompositeOpacity(GetRIPGlobals(), 0xA000);
      std::vector<uint32_t> one = base, many = base;
      for (int y = 0; y < kRows; ++y) k(&one[size_t(y) * kWidth], &src[size_t(y) * kWidth], kWidth);
#pragma omp parallel for num_threads(4)
      for (int y = 0; y < kRows; ++y)
        k(&many[size_t(y) * kWidth], &src[size_t(y) * kWidth], kWidth);
      EXPECT_EQ(one, many) << r;
    }
  }
}

}  // namespace

namespace {

// Every kernel of the table against its scalar reference: random rows of
// lengths that leave every tail of a vector (0 to 16 extra pixels, and odd
// offsets into the buffers), at opacities from none to full. Rows without a
// vector form compare the scalar kernel with itself, so the test also keeps
// them honest when one gains a vector form.
TEST_F(KernelTest, EveryKernelMatchesItsScalarReferenceByteForByte) {
  const uint16_t opacities[] = {0, 1, 0x00FF, 0x7FFF, 0x8000, 0xC351, 0xFFFE, 0xFFFF};
  const int lengths[] = {1, 3, 7, 8, 15, 16, 17, 31, 64, 100, 240, 257};
  const std::vector<uint32_t> dst0 = RandomPixels(300, 11);
  const std::vector<uint32_t> src = RandomPixels(300, 12);
  // Each vector form this binary carries (SSE4, AVX2, AVX-512, ...) that
  // the processor can run, not just the one the dispatch would choose.
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    SCOPED_TRACE(hwy::TargetName(target));
    int vector_pairs = 0;
    for (int r = 0; r < kCompositeRowCount; ++r) {
      for (int v = 0; v < kCompositeVariantCount; ++v) {
        const Row row = Row(r);
        const V variant = V(v);
        if (row == Row::dissolve) continue;  // checked by the draw tests; state per call
        CompositeKernel fast = CompositeKernelFor(row, variant);
        CompositeKernel oracle = CompositeKernelScalar(row, variant);
        if (fast != oracle) ++vector_pairs;
        // The row a pass calls directly, found from the explicit kernel.
        const CompositeRowFunction direct =
            CompositeRowFunctionOf(CompositeArgsKernelFor(row, variant));
        EXPECT_EQ(direct != nullptr, composite_simd::HasVectorForm(row, variant))
            << "row " << r << " variant " << v;
        for (uint16_t o : opacities) {
          for (int n : lengths) {
            const int at = n % 5;  // unaligned starts
            std::vector<uint32_t> a = dst0, b = dst0;
            SetCompositeOpacity(GetRIPGlobals(), o);
            fast(a.data() + at, src.data() + at + 1, int16_t(n));
            oracle(b.data() + at, src.data() + at + 1, int16_t(n));
            ASSERT_EQ(a, b) << "row " << r << " variant " << v << " opacity " << o << " count "
                            << n;
            if (!direct) continue;
            std::vector<uint32_t> c = dst0;
            direct(c.data() + at, src.data() + at + 1, n, o);
            ASSERT_EQ(c, b) << "direct row " << r << " variant " << v << " opacity " << o
                            << " count " << n;
          }
        }
      }
    }
    EXPECT_GE(vector_pairs, 18 * 9);  // the rows with a vector form use it
  }
  hwy::SetSupportedTargetsForTest(0);
  // The named kernels are the table's alpha entries.
  EXPECT_EQ(CompositeKernelFor(Row::normal, V::alpha), &composite_normal);
  EXPECT_EQ(CompositeKernelFor(Row::multiply, V::alpha), &composite_multiply);
}

// The vector forms onto a transparent destination repeat the scalar float
// arithmetic lane by lane. Random colours under top bytes weighted toward
// the edges (fully transparent, opaque, the first and last steps), so the
// zero result alpha, the soft-light branches and the clamps are all met,
// in every row at opacities from none to full, through each vector form.
TEST_F(KernelTest, OntoTransparentRowsMatchTheirScalarReferenceOnManyPixels) {
  const uint8_t tops[] = {0, 0, 1, 2, 127, 128, 253, 254, 255, 255};
  std::mt19937 gen(21);
  std::vector<uint32_t> dst0(20000), src(20000);
  auto pixel = [&] {
    const uint32_t top = gen() % 3 == 0 ? gen() & 0xFFu : tops[gen() % 10];
    uint32_t colour = gen() & 0xFFFFFFu;
    if (gen() % 8 == 0) colour = (colour & 0xFFu) * 0x010101u;  // greys: ties, no saturation
    return (top << 24) | colour;
  };
  for (auto& p : dst0) p = pixel();
  for (auto& p : src) p = pixel();
  const uint16_t opacities[] = {0, 1, 0x4000, 0x8000, 0xC351, 0xFFFF};
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    SCOPED_TRACE(hwy::TargetName(target));
    for (int r = 0; r < kCompositeRowCount; ++r) {
      if (!composite_simd::HasVectorForm(Row(r), V::onto_transparent)) continue;
      const CompositeKernel fast = CompositeKernelFor(Row(r), V::onto_transparent);
      ASSERT_NE(fast, CompositeKernelScalar(Row(r), V::onto_transparent)) << r;
      for (uint16_t o : opacities) {
        SetCompositeOpacity(GetRIPGlobals(), o);
        std::vector<uint32_t> a = dst0, b = dst0;
        for (size_t at = 0; at < a.size(); at += 4000) {
          fast(a.data() + at, src.data() + at, 4000);
          CompositeKernelScalar(Row(r), V::onto_transparent)(b.data() + at, src.data() + at, 4000);
        }
        for (size_t i = 0; i < a.size(); ++i)
          ASSERT_EQ(a[i], b[i]) << "row " << r << " opacity " << o << std::hex << " d=" << dst0[i]
                                << " s=" << src[i];
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

// Every pair of top bytes onto a transparent destination, so every result
// alpha the byte domain gives is met at each opacity: none at all (the
// transparent pixel), the smallest (opacity 1 over a transparent pixel, the
// largest scale), and those at and near full coverage, where the channel
// limits to 255 take over. Channels cycle through their edges and random
// values; every row with a vector form, through each vector form.
TEST_F(KernelTest, OntoTransparentRowsMatchTheirScalarReferenceOnEveryPairOfTopBytes) {
  const uint32_t edges[] = {0, 1, 127, 128, 254, 255};
  std::mt19937 gen(17);
  auto channels = [&](uint32_t i) {
    uint32_t c = gen() & 0xFFFFFFu;
    if (i % 3 == 0) c = edges[gen() % 6] * 0x010101u;
    if (i % 5 == 0) c = (edges[gen() % 6] << 16) | (c & 0xFFFFu);
    return c;
  };
  std::vector<uint32_t> dst0, src;
  for (uint32_t i = 0; i < 65536; ++i) {
    dst0.push_back(((i & 0xFFu) << 24) | channels(i));
    src.push_back(((i >> 8) << 24) | channels(i));
  }
  const uint16_t opacities[] = {1, 0x00FF, 0x8000, 0xFFFE, 0xFFFF};
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    SCOPED_TRACE(hwy::TargetName(target));
    for (int r = 0; r < kCompositeRowCount; ++r) {
      if (!composite_simd::HasVectorForm(Row(r), V::onto_transparent)) continue;
      for (uint16_t o : opacities) {
        SetCompositeOpacity(GetRIPGlobals(), o);
        std::vector<uint32_t> a = dst0, b = dst0;
        for (size_t at = 0; at < a.size(); at += 4096) {
          CompositeKernelFor(Row(r), V::onto_transparent)(a.data() + at, src.data() + at, 4096);
          CompositeKernelScalar(Row(r), V::onto_transparent)(b.data() + at, src.data() + at, 4096);
        }
        for (size_t i = 0; i < a.size(); ++i)
          ASSERT_EQ(a[i], b[i]) << "row " << r << " opacity " << o << std::hex << " d=" << dst0[i]
                                << " s=" << src[i];
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

// The normal row's vector form leaves the channel limits to the packing,
// which holds while the result alpha stays at or below 1 and the channel
// product in the 32-bit range. Saturated and empty channels under every pair
// of top bytes, at opacities spread over the whole 16-bit range, meet the
// largest alphas and the channels that most exceed them.
TEST_F(KernelTest, NormalOntoTransparentHoldsItsChannelLimitsAcrossOpacities) {
  std::vector<uint32_t> dst0, src;
  for (uint32_t i = 0; i < 65536; ++i) {
    const uint32_t colour = (i * 2654435761u) >> 8;
    dst0.push_back(((i & 0xFFu) << 24) | (i % 3 == 0 ? 0xFFFFFFu : colour));
    src.push_back(((i >> 8) << 24) | (i % 5 == 0 ? 0xFFFFFFu : (i % 7 == 0 ? 0u : colour)));
  }
  std::vector<uint16_t> opacities = {1, 2, 0xFFFE, 0xFFFF};
  for (uint32_t o = 0; o <= 0xFFFFu; o += 0x0FF1u) opacities.push_back(uint16_t(o));
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    SCOPED_TRACE(hwy::TargetName(target));
    for (uint16_t o : opacities) {
      SetCompositeOpacity(GetRIPGlobals(), o);
      std::vector<uint32_t> a = dst0, b = dst0;
      for (size_t at = 0; at < a.size(); at += 4093) {
        const auto n = int16_t(std::min<size_t>(4093, a.size() - at));
        CompositeKernelFor(Row::normal, V::onto_transparent)(a.data() + at, src.data() + at, n);
        CompositeKernelScalar(Row::normal, V::onto_transparent)(b.data() + at, src.data() + at, n);
      }
      for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << "opacity " << o << std::hex << " d=" << dst0[i] << " s=" << src[i];
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

// The dye blend onto a transparent destination gathers absorbances and looks
// densities up: under tables other than the renderer's (absorbances of either
// sign, so the density index is held at 0 from below, and densities of any
// value) it still reads the entries the scalar form reads, through each
// vector form, over rows whose lengths leave every part of a vector.
TEST_F(KernelTest, DyeBlendOntoTransparentMatchesItsScalarFormUnderOtherTables) {
  std::mt19937 gen(31);
  std::vector<int16_t> absorption(256);
  for (auto& a : absorption) a = int16_t(int(gen() % 2767u) - 300);
  std::vector<uint8_t> density(size_t(Renderer::kDensityTableLength));
  for (auto& d : density) d = uint8_t(gen());
  SetDyeTables(GetRIPGlobals(), absorption.data(), density.data());
  const uint8_t tops[] = {0, 1, 128, 254, 255};
  std::vector<uint32_t> dst0(60000), src(60000);
  for (size_t i = 0; i < dst0.size(); ++i) {
    dst0[i] = (uint32_t(i % 4 ? tops[gen() % 5] : gen() & 0xFFu) << 24) | (gen() & 0xFFFFFFu);
    src[i] = (uint32_t(i % 3 ? tops[gen() % 5] : gen() & 0xFFu) << 24) | (gen() & 0xFFFFFFu);
  }
  const CompositeKernel scalar = CompositeKernelScalar(Row::dye_blend, V::onto_transparent);
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    SCOPED_TRACE(hwy::TargetName(target));
    const CompositeKernel fast = CompositeKernelFor(Row::dye_blend, V::onto_transparent);
    ASSERT_NE(fast, scalar);
    for (uint16_t o : {uint16_t(1), uint16_t(0x8000), uint16_t(0xFFFF)}) {
      SetCompositeOpacity(GetRIPGlobals(), o);
      std::vector<uint32_t> a = dst0, b = dst0;
      size_t at = 0;
      for (int16_t n = 1; at + size_t(n) <= a.size(); at += size_t(n), n = int16_t(n % 37 + 1)) {
        fast(a.data() + at, src.data() + at, n);
        scalar(b.data() + at, src.data() + at, n);
      }
      for (size_t i = 0; i < at; ++i)
        ASSERT_EQ(a[i], b[i]) << "opacity " << o << std::hex << " d=" << dst0[i] << " s=" << src[i];
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

// The normal rows mix every byte in 16-bit lanes: every pair of destination
// and source channel values, under top bytes that give the weights their
// edges (0, 1, 127, 128, 254, 255 and in between), in every variant at
// opacities that round both ways, through each vector form.
TEST_F(KernelTest, NormalRowsMatchTheirScalarReferenceOnEveryChannelPair) {
  const uint8_t tops[] = {0, 1, 2, 127, 128, 200, 254, 255};
  std::vector<uint32_t> dst0, src;
  for (uint32_t i = 0; i < 65536; ++i) {
    const uint32_t d = i & 0xFF, s = i >> 8;
    const uint32_t td = tops[(i >> 3) % 8], ts = tops[i % 8];
    dst0.push_back((td << 24) | (d << 16) | (s << 8) | d);
    src.push_back((ts << 24) | (s << 16) | (d << 8) | s);
  }
  const uint16_t opacities[] = {1, 0x8000, 0xC351, 0xFFFF};
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    SCOPED_TRACE(hwy::TargetName(target));
    for (Row row : {Row::normal, Row::normal_full_opacity}) {
      for (int v = 0; v < kCompositeVariantCount; ++v) {
        for (uint16_t o : opacities) {
          SetCompositeOpacity(GetRIPGlobals(), o);
          std::vector<uint32_t> a = dst0, b = dst0;
          for (size_t at = 0; at < a.size(); at += 4096) {
            CompositeKernelFor(row, V(v))(a.data() + at, src.data() + at, 4096);
            CompositeKernelScalar(row, V(v))(b.data() + at, src.data() + at, 4096);
          }
          ASSERT_EQ(a, b) << "row " << int(row) << " variant " << v << " opacity " << o;
        }
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

// The HLS and HSV rows branch on which channel is largest, on grey and on
// six hue sectors: every triple of channel values around those edges (ties,
// 0, 1, 127 to 129, 254, 255) as destination against a shuffled copy as
// source, in every variant, through each vector form the processor runs.
TEST_F(KernelTest, ColourSpaceRowsMatchTheirScalarReferenceOnEveryEdge) {
  const uint32_t levels[] = {0, 1, 2, 42, 85, 127, 128, 129, 170, 212, 254, 255};
  std::vector<uint32_t> dst0;
  std::mt19937 gen(5);
  for (uint32_t r : levels)
    for (uint32_t g : levels)
      for (uint32_t b : levels) dst0.push_back((gen() & 0xFF000000u) | (r << 16) | (g << 8) | b);
  std::vector<uint32_t> src = dst0;
  std::shuffle(src.begin(), src.end(), gen);
  const Row rows[] = {Row::hls_color,      Row::lightness_to_hue, Row::hsv_hue,
                      Row::hsv_saturation, Row::hsv_color,        Row::hsv_value};
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    SCOPED_TRACE(hwy::TargetName(target));
    for (Row row : rows) {
      for (int v = 0; v < kCompositeVariantCount; ++v) {
        for (uint16_t o : {uint16_t(0x8000), uint16_t(0xFFFF)}) {
          SetCompositeOpacity(GetRIPGlobals(), o);
          std::vector<uint32_t> a = dst0, b = dst0;
          for (size_t at = 0; at < a.size(); at += 240) {
            const auto n = int16_t(std::min<size_t>(240, a.size() - at));
            CompositeKernelFor(row, V(v))(a.data() + at, src.data() + at, n);
            CompositeKernelScalar(row, V(v))(b.data() + at, src.data() + at, n);
          }
          ASSERT_EQ(a, b) << "row " << int(row) << " variant " << v << " opacity " << o;
        }
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

// A selection taken out of the record as a pass draws the bytes the record
// draws (prologue, then kernel), for every method, variant and the mask
// view, and leaves the process-wide dissolve state alone.
TEST_F(KernelTest, PassTakenFromTheRecordDrawsAsTheRecordDoes) {
  const std::vector<uint32_t> dst0 = RandomPixels(300, 21);
  const std::vector<uint32_t> src = RandomPixels(300, 22);
  const uint16_t opacities[] = {0, 0x4000, 0xC351, 0xFFFF};
  for (int16_t method = -1; method <= 26; ++method) {
    for (int flags = 0; flags < 64; ++flags) {
      for (uint16_t o : opacities) {
        const bool mask_view = flags & 32;
        SelectCompositeKernelEx(GetRIPGlobals(), o, mask_view, method, flags & 1, flags & 2,
                                flags & 4, flags & 8, flags & 16);
        CompositePass pass;
        ASSERT_TRUE(CurrentCompositePass(&pass)) << method << " " << flags;
        for (int32_t x : {0, 7, 1000}) {
          const int32_t y = 3 * x + 1;
          std::vector<uint32_t> a = dst0, b = dst0;
          CallCompositePrologue(GetRIPGlobals(), x, y);
          GetCompositeKernel(GetRIPGlobals())(a.data() + 1, src.data(), 257);
          dissolve_seed(5, 9);
          pass.draw(b.data() + 1, src.data(), 257, x, y);
          ASSERT_EQ(a, b) << "method " << method << " flags " << flags << " opacity " << o;
          EXPECT_EQ(DissolveCounter(), 5u);
          EXPECT_EQ(DissolveSeed(), 9);
        }
      }
    }
  }
  // A kernel stored directly, or the dissolve row without its prologue, has
  // no explicit form.
  CompositePass pass;
  SetCompositeKernel(GetRIPGlobals(), composite_multiply);
  EXPECT_FALSE(CurrentCompositePass(&pass));
  SelectCompositeKernel(GetRIPGlobals(), 0x8000, 9);
  EXPECT_FALSE(CurrentCompositePass(&pass));
  SelectCompositeKernel(GetRIPGlobals(), 0x8000, 11);
  EXPECT_TRUE(CurrentCompositePass(&pass));
}

}  // namespace
