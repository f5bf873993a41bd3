// The L*a*b* conversion's fixed points and the four-term colour affinity:
// its terms one at a time, the hue distance the short way round, and the
// plane form.
#include "app/effects/image/ColorAffinity.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "rip/TilePictureRef.h"

namespace color_affinity_test {
namespace {

using fximage::AffinityWeights;

TEST(LabConversion, WhiteBlackAndTheLinearBranch) {
  const LabColour white = rgb_to_lab(0x00FFFFFF);
  EXPECT_NEAR(white.l, 100.0f, 0.01f);
  EXPECT_NEAR(white.a, 0.0f, 0.1f);
  EXPECT_NEAR(white.b, 0.0f, 0.1f);
  const LabColour black = rgb_to_lab(0);
  EXPECT_EQ(black.l, 0.0f);
  EXPECT_NEAR(black.a, 0.0f, 1e-6f);
  EXPECT_NEAR(black.b, 0.0f, 1e-6f);
  // Grey 2: Y = 2/255 lies under 0.008856, so L = 903.3 Y.
  const LabColour dark = rgb_to_lab(0x00020202);
  EXPECT_NEAR(dark.l, 903.3f * (2.0f / 255.0f), 1e-3f);
}

TEST(ColorAffinity, EachTermAlone) {
  fximage::set_affinity_reference(0x00C03020);
  const LabColour ref = rgb_to_lab(0x00C03020);
  const uint32_t pixel = 0x002060A0;
  const LabColour lab = rgb_to_lab(pixel);
  const float hue_ref = fximage::lab_hue_fraction(ref), hue = fximage::lab_hue_fraction(lab);
  float dh = hue - hue_ref;
  if (dh > 0.5f) dh -= 1.0f;
  if (dh < -0.5f) dh += 1.0f;
  const float chroma_ref = std::sqrt(ref.a * ref.a + ref.b * ref.b);
  const float chroma = std::sqrt(lab.a * lab.a + lab.b * lab.b);
  struct Case {
    AffinityWeights w;
    float want;
  };
  const Case cases[] = {
      {{1, 0, 0, 0}, lab_distance(lab, ref) * 0.01f},
      {{0, 1, 0, 0}, std::fabs(dh)},  // not scaled by 0.01
      {{0, 0, 1, 0}, std::fabs(chroma - chroma_ref) * 0.01f},
      {{0, 0, 0, 0.5f}, std::fabs(ref.l - lab.l) * 0.5f * 0.01f},
      {{0, 0, 0, 0}, 0.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(fximage::color_affinity(pixel, c.w), c.want, 1e-6f);
  // The reference itself scores 0 whatever the weights, and the top byte
  // never counts.
  const AffinityWeights all{1, 1, 1, 1};
  EXPECT_EQ(fximage::color_affinity(0x00C03020, all), 0.0f);
  EXPECT_EQ(fximage::color_affinity(0xFFC03020, all), 0.0f);
  EXPECT_EQ(fximage::color_affinity(0x7F2060A0, all), fximage::color_affinity(pixel, all));
}

TEST(ColorAffinity, HueDistanceGoesTheShortWayRound) {
  // The hue term is |h - h_ref| reduced into 0..0.5: find two colours whose
  // hue fractions lie either side of 0 (just below 1 and just above 0).
  fximage::set_affinity_reference(0x00FF0080);  // a magenta-red
  const float ref_hue = fximage::affinity_reference().hue;
  const uint32_t other = 0x00FF8000;  // an orange
  const float hue = fximage::lab_hue_fraction(rgb_to_lab(other));
  const AffinityWeights hue_only{0, 1, 0, 0};
  float want = std::fabs(hue - ref_hue);
  if (want > 0.5f) want = 1.0f - want;
  EXPECT_NEAR(fximage::color_affinity(other, hue_only), want, 1e-6f);
  EXPECT_LE(fximage::color_affinity(other, hue_only), 0.5f);
  // The reduction itself: fractions 0.95 and 0.05 are 0.1 apart.
  float d = 0.95f - 0.05f;
  if (d > 0.5f) d -= 1.0f;
  EXPECT_NEAR(std::fabs(d), 0.1f, 1e-6f);
}

TEST(ColorAffinityPlane, ReplacesEachPixelByItsScore) {
  fximage::set_affinity_reference(0x00336699);
  TilePictureRef p;
  p.Create(nullptr, 4, 3, int32_t(0xFF000000u), kPixelARGB, 0, 0.0, 0.0);
  const std::vector<uint32_t> in = {0xFF336699, 0x00336699, 0x00FFFFFF, 0x00000000,
                                    0x00102030, 0x00102030, 0x00102031, 0x80FF0000,
                                    0x00000000, 0x00FFFFFF, 0x00336699, 0x00808080};
  for (int32_t y = 0; y < 3; ++y) WritePictureRow(p.GetPicture(), y, 0, 4, in.data() + y * 4);
  const AffinityWeights w{0.7f, 0.2f, 0.4f, 0.9f};
  int rows = 0;
  static int* counter = nullptr;
  counter = &rows;
  ASSERT_TRUE(fximage::color_affinity_plane(p.GetPicture(), QDRect{0, 0, 3, 4}, w,
                                            [](float) { return ++*counter, false; }));
  EXPECT_EQ(rows, 3);
  for (int32_t y = 0; y < 3; ++y) {
    uint32_t row[4];
    ReadPictureRow(p.GetPicture(), y, 0, 4, row);
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(std::bit_cast<float>(row[x]), fximage::color_affinity(in[size_t(y * 4 + x)], w));
  }
}

TEST(ColorAffinityPlane, IsTheSameAtAnyThreadCount) {
  fximage::set_affinity_reference(0x00A05030);
  const fximage::AffinityWeights w{1.0f, 0.3f, 0.6f, 0.2f};
  const auto score = [&](int threads) {
    TilePictureRef p;
    p.Create(nullptr, 70, 90, 0, kPixelARGB, 0, 0.0, 0.0);
    std::vector<uint32_t> row(70);
    uint32_t seed = 3;
    for (int32_t y = 0; y < 90; ++y) {
      for (auto& v : row) v = (seed = seed * 1664525u + 1013904223u) >> (y % 3 == 0 ? 28 : 0);
      WritePictureRow(p.GetPicture(), y, 0, 70, row.data());
    }
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    EXPECT_TRUE(fximage::color_affinity_plane(p.GetPicture(), QDRect{3, 2, 88, 67}, w, nullptr));
    omp_set_num_threads(before);
    std::vector<uint32_t> words(size_t(70) * 90);
    for (int32_t y = 0; y < 90; ++y)
      ReadPictureRow(p.GetPicture(), y, 0, 70, &words[size_t(y) * 70]);
    return words;
  };
  EXPECT_EQ(score(1), score(4));
}

}  // namespace
}  // namespace color_affinity_test
