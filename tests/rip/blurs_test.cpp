// Binomial and directional blurs of pixel views: pass counts and strengths,
// border constants, the samples of the directional pass, the spread helpers,
// and directional blurs of views that borrow their memory.
#include "rip/Blurs.h"
#include "foundation/FixedPoint.h"
#include "pixel_view_fixture.h"
#include "rip/PixelView.h"
#include "rip/PixelViewOps.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

using viewtest::Borrow;

namespace {

constexpr int32_t kBlurOne = 0x10000;

TEST(Blurs, SpreadHelpers) {
  EXPECT_EQ(blur_margin(0), 0);
  EXPECT_EQ(blur_margin(2 * kBlurOne), 3);
  EXPECT_EQ(blur_margin(0x7FFFFFFF),
            static_cast<int16_t>(((0x7FFFFFFFLL + 0x7FFFFFFFLL / 4) >> 16) + 1));
  int32_t dx = -1, dy = -1;
  motion_blur_extent(4 * kBlurOne, 0, &dx, &dy);
  EXPECT_EQ(dx, 6);
  EXPECT_EQ(dy, 1);
  motion_blur_extent(0, 0, &dx, &dy);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 0);
  motion_blur_extent(4 * kBlurOne, 102944, &dx, &dy);  // pi / 2
  EXPECT_EQ(dx, 1);
  EXPECT_EQ(dy, 6);
}

TEST(Blurs, RadiusOneLeavesALineUnchanged) {
  std::vector<uint8_t> m(5 * 5, 0);
  for (int y = 0; y < 5; ++y) m[y * 5 + 2] = 255;
  const std::vector<uint8_t> before = m;
  RasterBitmap v = Borrow(m, 5, 5);
  pixel_view_blur<MaskPixel>(&v, kBlurOne);
  EXPECT_EQ(m, before);
  pixel_view_blur<MaskPixel>(&v, kBlurOne / 2);  // below one pixel: spacing 0
  EXPECT_EQ(m, before);
}

TEST(Blurs, RadiusTwoIsOneFullPassOfTheBinomialFilter) {
  std::vector<uint8_t> m(5 * 5, 0);
  m[12] = 255;
  RasterBitmap v = Borrow(m, 5, 5, false);  // bottom-up makes no difference
  pixel_view_blur<MaskPixel>(&v, 2 * kBlurOne);
  // Vertical then horizontal with truncation: the centre row 0 127 0 gives
  // 31 63 31; rows beside it 63 give 15 31 15.
  std::vector<uint8_t> manual(5 * 5, 0);
  const int centre_row[5] = {0, 31, 63, 31, 0};
  const int side_row[5] = {0, 15, 31, 15, 0};
  for (int x = 0; x < 5; ++x) {
    manual[2 * 5 + x] = static_cast<uint8_t>(centre_row[x]);
    manual[1 * 5 + x] = manual[3 * 5 + x] = static_cast<uint8_t>(side_row[x]);
  }
  EXPECT_EQ(m, manual);
}

TEST(Blurs, RadiusFourIsTwoPassesAndAFractionalOneBetween) {
  std::vector<uint32_t> a(9 * 7), b;
  for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint32_t>(i * 2654435761u) & 0x7FFFFFFFu;
  b = a;
  RasterBitmap va = Borrow(a, 9, 7);
  pixel_view_blur<ArgbPixel>(&va, 4 * kBlurOne);

  RasterBitmap vb = Borrow(b, 9, 7);
  RasterBitmap scratch;
  pixel_view_alloc<ArgbPixel>(&scratch, IntRect{0, 0, 9, 7});
  pixel_view_blur_pass<ArgbPixel>(&vb, &scratch, 1);
  pixel_view_blur_pass<ArgbPixel>(&vb, &scratch, 2);
  EXPECT_EQ(a, b);  // the last pass at spacing 4 has strength 0

  // Radius 3: one full pass, then spacing 2 at strength log2(1.5).
  std::vector<uint32_t> c = b;
  RasterBitmap vc = Borrow(c, 9, 7);
  pixel_view_blur<ArgbPixel>(&vc, 3 * kBlurOne);
  std::vector<uint32_t> d = b;
  RasterBitmap vd = Borrow(d, 9, 7);
  pixel_view_blur_pass<ArgbPixel>(&vd, &scratch, 1);
  pixel_view_blur_last_pass<ArgbPixel>(&vd, &scratch, 2,
                                       double_to_fixed(std::log(3.0) / std::log(2.0)) & 0xFFFF);
  EXPECT_EQ(c, d);
  pixel_view_free(&scratch);
}

TEST(Blurs, ArgbBordersFadeToTransparentBlack) {
  std::vector<uint32_t> px(7 * 7, 0x00FFFFFFu);  // opaque white
  RasterBitmap v = Borrow(px, 7, 7);
  pixel_view_blur<ArgbPixel>(&v, 2 * kBlurOne);
  const uint32_t corner = px[0], edge = px[3], centre = px[3 * 7 + 3];
  EXPECT_EQ(centre, 0x00FFFFFFu);
  EXPECT_GT(corner >> 24, edge >> 24);
  EXPECT_GT(edge >> 24, 0u);
  EXPECT_LT(corner & 0xFFu, edge & 0xFFu);
  EXPECT_LT(edge & 0xFFu, 255u);
}

TEST(Blurs, Rgb555FlagStaysWhereAtLeastHalfCovered) {
  std::vector<Rgb555Pixel> px(5 * 5, make_rgb555(0, 0, 0, 0));
  px[12] = make_rgb555(1, 31, 31, 31);
  RasterBitmap v = Borrow(px, 5, 5);
  pixel_view_blur<Rgb555Pixel>(&v, 2 * kBlurOne);
  EXPECT_EQ(rgb555_flag(px[12]), 1u);  // an isolated covered pixel stays covered
  EXPECT_EQ(rgb555_flag(px[11]), 0u);
  EXPECT_EQ(rgb555_red(px[12]), (((2 * 31) >> 2) * 2) >> 2);
}

TEST(Blurs, MotionSamplesAlongTheDirection) {
  std::vector<uint8_t> m(5 * 5);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 5; ++x) m[y * 5 + x] = static_cast<uint8_t>(y * 40 + x * 5 + 1);
  }
  auto at = [&m](int x, int y) { return static_cast<uint32_t>(m[y * 5 + x]); };
  const RasterBitmap v = Borrow(m, 5, 5);
  // Angle 0, step 1: the samples are the row neighbours; in row 0 the
  // backward sample's base row is -1, so it counts 0.
  EXPECT_EQ(pixel_view_motion_sample<MaskPixel>(v, 2, 0, kBlurOne, 0), at(3, 0));
  EXPECT_EQ(pixel_view_motion_sample<MaskPixel>(v, 2, 2, kBlurOne, 0), at(3, 2) + at(1, 2));
  // Straight down: the samples come from the pixel's own column.
  EXPECT_EQ(pixel_view_motion_sample<MaskPixel>(v, 2, 2, 0, kBlurOne), at(2, 3) + at(2, 1));
  // Half a step back and forth: with weights of a half the sum pairs the
  // neighbours crosswise.
  EXPECT_EQ(pixel_view_motion_sample<MaskPixel>(v, 2, 2, kBlurOne / 2, 0),
            (at(2, 2) + at(2, 2) + at(3, 2) + at(1, 2)) / 2);

  std::vector<uint32_t> px(3, 0x00808080u);
  const RasterBitmap w = Borrow(px, 3, 1);
  // Reads beyond the view keep the colour but count as transparent: the
  // backward sample lies outside, so the mean transparency is half.
  EXPECT_EQ(pixel_view_motion_sample<ArgbPixel>(w, 0, 0, kBlurOne, 0), 0x7F808080u);
}

TEST(Blurs, MotionPassAtAngleZeroBlursRowsOnly) {
  std::vector<uint8_t> m(5 * 3, 0);
  m[5 + 2] = 200;
  RasterBitmap src = Borrow(m, 5, 3);
  std::vector<uint8_t> out(5 * 3, 0);
  RasterBitmap dst = Borrow(out, 5, 3);
  pixel_view_motion_pass<MaskPixel>(src, &dst, 1, 0);
  EXPECT_EQ(out[5 + 2], 100);
  EXPECT_EQ(out[5 + 1], 50);
  EXPECT_EQ(out[5 + 3], 50);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[10 + 2], 0);
}

// Every pixel of a directional pass, full or last, inside and at the
// borders, is the documented mix of the pixel and its two samples (the
// per-pixel form), over steps and angles that put the samples on and between
// pixels and outside the view, on every vector target the binary carries.
TEST(Blurs, MotionPassIsTheMixOfEachPixelAndItsSamples) {
  auto mix = [](uint32_t v, uint32_t filtered, int32_t strength) {
    if (strength < 0) return filtered;
    const int32_t a = int32_t(v), b = int32_t(filtered);
    return uint32_t(a + int32_t((int64_t{b - a} * strength) >> 16));
  };
  // A small view and one wide and tall enough for long runs of pixels
  // whose samples lie wholly inside.
  for (const auto& size : {std::pair{37, 29}, std::pair{203, 61}}) {
    const int w = size.first, h = size.second;
    uint32_t seed = 7;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    std::vector<uint8_t> mask(w * h);
    std::vector<uint32_t> argb(w * h);
    for (auto& v : mask) v = static_cast<uint8_t>(next() >> 24);
    for (auto& v : argb) v = next();
    // The channel ends, where the sums and differences are widest.
    for (size_t i = 0; i < mask.size(); i += 3) mask[i] = (next() >> 30) & 1 ? 255 : 0;
    for (size_t i = 0; i < argb.size(); i += 5) argb[i] = (next() >> 30) & 1 ? ~0u : 0u;
    const RasterBitmap mv = Borrow(mask, w, h), av = Borrow(argb, w, h);
    // Angles in 16.16 radians.
    for (int32_t angle : {0, 0x6487, 0x12D97, 0x3243F, -0x1F000, 0x5A000}) {
      for (uint16_t step : {uint16_t{1}, uint16_t{2}, uint16_t{8}, uint16_t{64}}) {
        const float theta = static_cast<float>(angle) / 65536.0f;
        const int32_t dx = static_cast<int32_t>(
            static_cast<uint32_t>(step * double_to_fixed(std::cos(static_cast<double>(theta)))));
        const int32_t dy = static_cast<int32_t>(
            static_cast<uint32_t>(step * double_to_fixed(std::sin(static_cast<double>(theta)))));
        std::vector<uint32_t> msum(w * h), amean(w * h);
        for (int y = 0; y < h; ++y) {
          for (int x = 0; x < w; ++x) {
            msum[size_t(y) * w + x] = pixel_view_motion_sample<MaskPixel>(mv, x, y, dx, dy);
            amean[size_t(y) * w + x] = pixel_view_motion_sample<ArgbPixel>(av, x, y, dx, dy);
          }
        }
        for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
          hwy::SetSupportedTargetsForTest(target);
          SCOPED_TRACE(hwy::TargetName(target));
          // -1 for a full pass, else the last pass's strength.
          for (int32_t strength : {-1, 0, 1, 0x7FFF, 0x8000, 0xC123, 0x10000}) {
            std::vector<uint8_t> mout(w * h);
            std::vector<uint32_t> aout(w * h);
            RasterBitmap md = Borrow(mout, w, h), ad = Borrow(aout, w, h);
            if (strength < 0) {
              pixel_view_motion_pass<MaskPixel>(mv, &md, step, angle);
              pixel_view_motion_pass<ArgbPixel>(av, &ad, step, angle);
            } else {
              pixel_view_motion_last_pass<MaskPixel>(mv, &md, step, angle, strength);
              pixel_view_motion_last_pass<ArgbPixel>(av, &ad, step, angle, strength);
            }
            for (size_t i = 0; i < mout.size(); ++i) {
              ASSERT_EQ(mout[i], mix(mask[i], (msum[i] + 2u * mask[i]) >> 2, strength))
                  << angle << " " << step << " " << strength << " at " << i;
              uint32_t want = 0;
              for (int sh = 0; sh < 32; sh += 8) {
                const uint32_t c = (argb[i] >> sh) & 255u;
                want |= mix(c, (c + ((amean[i] >> sh) & 255u)) >> 1, strength) << sh;
              }
              ASSERT_EQ(aout[i], want) << angle << " " << step << " " << strength << " at " << i;
            }
          }
        }
      }
    }
    hwy::SetSupportedTargetsForTest(0);
  }
}

TEST(Blurs, MotionBlurOfBorrowedViewKeepsTheCallersMemory) {
  // Five pixels: three passes (two full and the last), an odd number, so the
  // result ends in the scratch buffer.
  const int w = 6, h = 4;
  std::vector<uint32_t> content(w * h);
  for (int i = 0; i < w * h; ++i) content[i] = 0x01000000u * (i * 7 % 256) + i * 0x030507u;

  RasterBitmap owning;
  pixel_view_alloc<ArgbPixel>(&owning, IntRect{0, 0, w, h});
  ASSERT_NE(owning.pixels, nullptr);
  std::memcpy(owning.pixels, content.data(), content.size() * 4);
  pixel_view_motion_blur<ArgbPixel>(&owning, 5 * kBlurOne, 20000);

  // The same pixels in a caller's bottom-up buffer with padded rows.
  std::vector<uint32_t> buffer((w + 2) * h, 0xDEADBEEFu);
  RasterBitmap borrowed = Borrow(buffer, w, h, false, w + 2);
  for (int y = 0; y < h; ++y) {
    std::memcpy(pixel_view_row<uint32_t>(borrowed, y), content.data() + y * w, w * 4);
  }
  void* const before = borrowed.pixels;
  pixel_view_motion_blur<ArgbPixel>(&borrowed, 5 * kBlurOne, 20000);
  EXPECT_EQ(borrowed.pixels, before);
  bool changed = false;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t got = pixel_view_row<uint32_t>(borrowed, y)[x];
      EXPECT_EQ(got, pixel_view_row<uint32_t>(owning, y)[x]) << x << "," << y;
      changed |= got != content[y * w + x];
    }
    EXPECT_EQ(buffer[(h - 1 - y) * (w + 2) + w], 0xDEADBEEFu);  // padding untouched
  }
  EXPECT_TRUE(changed);
  pixel_view_free(&owning);
}

TEST(Blurs, ViewsWithoutMemoryAreLeftAlone) {
  RasterBitmap none;
  pixel_view_clear(&none);
  pixel_view_blur<MaskPixel>(&none, 4 * kBlurOne);
  pixel_view_motion_blur<MaskPixel>(&none, 4 * kBlurOne, 0);
  EXPECT_EQ(none.pixels, nullptr);
}

}  // namespace
