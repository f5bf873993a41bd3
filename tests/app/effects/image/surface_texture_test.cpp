// The surface texture engine: the softening's margin, passes and box
// average, the height rows' edge rules, the mean-gradient normaliser (flat,
// stored, empty), the softened run against the direct one, cancel, and the
// swatch path over a whole picture.
#include "app/effects/image/SurfaceTexture.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/effects/image/StylisePasses.h"
#include "app/effects/image/effectsimage_wiring.h"
#include "rip/PicDB.h"
#include "support/picture_pixels.h"

namespace surface_texture_test {
namespace {

using namespace fximage;

class SurfaceTexture : public ::testing::Test {
 protected:
  void TearDown() override {
    for (canvas* c : made_) release_picture(c);
    reset_effectsimage_for_tests();
  }
  canvas* Noise(int32_t h, int32_t w, uint32_t seed) {
    canvas* c = bwtest::NoisePicture(h, w, "/docs/art/st.rif", seed);
    made_.push_back(c);
    return c;
  }
  canvas* Flat(int32_t h, int32_t w, uint32_t fill) {
    canvas* c = NewPicture(h, w, "/docs/art/flat.rif", fill, false);
    made_.push_back(c);
    return c;
  }
  std::vector<canvas*> made_;
};

TEST_F(SurfaceTexture, SofteningMarginAndPasses) {
  struct Case {
    double softness;
    int16_t margin;
    int32_t first, second;
  };
  for (const Case& c : {Case{0.0, 0, 0, 0}, Case{0.5, 0, 0, 0}, Case{1.0, 2, 1, 0},
                        Case{2.0, 4, 2, 0}, Case{3.0, 7, 2, 2}, Case{10.0, 24, 7, 7}}) {
    const auto s = int32_t(c.softness * 65536.0);
    EXPECT_EQ(softening_margin(s), c.margin) << c.softness;
    EXPECT_EQ(softening_passes(s).first, c.first) << c.softness;
    EXPECT_EQ(softening_passes(s).second, c.second) << c.softness;
  }
  // A negative softness softens nothing.
  EXPECT_EQ(softening_margin(-65536), 0);
}

TEST_F(SurfaceTexture, BoxAverageWritesOnlyTheFullWindows) {
  const std::vector<int32_t> in{3, 6, 9, 12, 15};
  std::vector<int32_t> out(5, -1);
  box_average_line(in.data(), out.data(), 5, 3);
  EXPECT_EQ(out, (std::vector<int32_t>{-1, 6, 9, 12, -1}));
  std::vector<int32_t> same(5, -1);
  box_average_line(in.data(), same.data(), 5, 1);
  EXPECT_EQ(same, in);
  // Truncated towards zero, negatives too.
  const std::vector<int32_t> neg{-1, -2, 0};
  std::vector<int32_t> o(3, 7);
  box_average_line(neg.data(), o.data(), 3, 3);
  EXPECT_EQ(o[1], -1);
}

// The softening against the plain definition of its passes: each output a
// whole window's sum divided by the window (truncated), read from a copy
// of the plane taken before the pass, past the area by the edge rules.
std::vector<int32_t> ReferenceSoften(std::vector<int32_t> v, const QDRect& area, const QDRect& rect,
                                     int32_t softness, bool wrap, const int32_t* outside) {
  const int32_t w = area.right - area.left, h = area.bottom - area.top;
  const auto at = [&](const std::vector<int32_t>& p, int32_t y, int32_t x) {
    return p[size_t(y - area.top) * size_t(w) + size_t(x - area.left)];
  };
  // Position s on a line spanning [lo, lo + span): -1 for `outside`.
  const auto edge = [&](int32_t s, int32_t lo, int32_t span) {
    if (s >= lo && s < lo + span) return s;
    if (wrap) return lo + ((s - lo) % span + span) % span;
    if (outside != nullptr) return -1;
    return std::clamp(s, lo, lo + span - 1);
  };
  const auto pass = [&](bool rows, int32_t first, int32_t last, int32_t from, int32_t to,
                        int32_t d) {
    const std::vector<int32_t> in = v;
    for (int32_t t = first; t < last; ++t) {
      if (rows ? (t < area.top || t >= area.bottom) : (t < area.left || t >= area.right)) continue;
      for (int32_t s = from + d; s < to - d; ++s) {
        if (rows ? (s < area.left || s >= area.right) : (s < area.top || s >= area.bottom))
          continue;
        int64_t sum = 0;
        for (int32_t j = s - d; j <= s + d; ++j) {
          const int32_t e = rows ? edge(j, area.left, w) : edge(j, area.top, h);
          sum += e < 0 ? *outside : rows ? at(in, t, e) : at(in, e, t);
        }
        const int32_t out = int32_t(sum / (2 * d + 1));
        v[size_t((rows ? t : s) - area.top) * size_t(w) + size_t((rows ? s : t) - area.left)] = out;
      }
    }
  };
  const int32_t k = softness >> 16;
  const SofteningPasses p = softening_passes(softness);
  const auto grow = [](const QDRect& r, int32_t by) {
    return QDRect{int16_t(r.top - by), int16_t(r.left - by), int16_t(r.bottom + by),
                  int16_t(r.right + by)};
  };
  const QDRect r1 = grow(rect, k), r2 = grow(r1, p.first), r3 = grow(r2, p.second);
  if (p.first <= 0) return v;
  pass(true, r1.top, r1.bottom, r2.left, r2.right, p.first);
  pass(false, r2.left, r2.right, r2.top, r2.bottom, p.first);
  if (p.second > 0) {
    pass(true, r2.top, r2.bottom, r3.left, r3.right, p.second);
    pass(false, r3.left, r3.right, r3.top, r3.bottom, p.second);
  }
  return v;
}

TEST_F(SurfaceTexture, SofteningMatchesItsDefinitionAtEveryEdge) {
  // Wider than one block of columns, with a ragged last block; heights of
  // both signs, near the ends of the words' range too.
  const QDRect area{3, 5, 3 + 29, 5 + 45};
  std::vector<int32_t> words(size_t(29) * 45);
  uint32_t seed = 11;
  for (int32_t& w : words) {
    seed = seed * 1664525u + 1013904223u;
    w = (seed & 7) == 0 ? int32_t(seed) : int32_t(seed >> 12) - (1 << 19);
  }
  const int32_t unselected = 255 * 64;
  struct Case {
    QDRect rect;
    double softness;
    bool wrap;
    bool outside;
  };
  const QDRect inner{10, 14, 25, 40}, whole = area, corner{3, 5, 12, 20};
  for (const Case& c : {Case{inner, 1.0, false, false}, Case{inner, 2.0, false, true},
                        Case{inner, 3.0, false, false}, Case{whole, 2.0, false, false},
                        Case{whole, 2.0, true, false}, Case{whole, 3.0, true, false},
                        Case{whole, 5.0, false, true}, Case{corner, 4.0, false, true},
                        Case{corner, 3.0, true, false}, Case{whole, 12.0, false, false}}) {
    const auto softness = int32_t(c.softness * 65536.0);
    const int32_t* outside = c.outside ? &unselected : nullptr;
    std::vector<int32_t> got = words;
    soften_height_words(got.data(), area, c.rect, softness, c.wrap, outside);
    EXPECT_EQ(got, ReferenceSoften(words, area, c.rect, softness, c.wrap, outside))
        << c.softness << " wrap " << c.wrap << " outside " << c.outside << " rect " << c.rect.top
        << "," << c.rect.left;
  }
}

TEST_F(SurfaceTexture, HeightRowEdgeRules) {
  canvas* c = Flat(2, 3, 0xFF000000u);
  const uint32_t row[3] = {0xFF0A0A0Au, 0xFF141414u, 0xFF1E1E1Eu};  // luminance 10, 20, 30
  WritePictureRow(colour_plane_of(c), 0, 0, 3, row);
  int16_t h[4] = {};
  ASSERT_TRUE(surface_height_row(c, 0, 1, 2, kSurfaceFromLuminance, h, false));
  EXPECT_EQ(h[0], 20);
  EXPECT_EQ(h[1], 30);
  EXPECT_EQ(h[2], 30);  // past the edge: the entry before, a zero difference
  c->wrap_on = 1;
  ASSERT_TRUE(surface_height_row(c, 0, 1, 2, kSurfaceFromLuminance, h, true));
  EXPECT_EQ(h[1], 255 - 30);
  EXPECT_EQ(h[2], 255 - 10);  // wrapping: column 0
  // The row above the picture: the last row when wrapping, else row 0.
  ASSERT_TRUE(surface_height_row(c, -1, 0, 0, kSurfaceFromLuminance, h, false));
  EXPECT_EQ(h[0], 0);
  c->wrap_on = 0;
  ASSERT_TRUE(surface_height_row(c, -1, 0, 0, kSurfaceFromLuminance, h, false));
  EXPECT_EQ(h[0], 10);
  // 5 names no source, and a channel the document lacks gives none.
  EXPECT_FALSE(surface_height_row(c, 0, 0, 2, 5, h, false));
  EXPECT_FALSE(surface_height_row(c, 0, 0, 2, 7, h, false));
}

TEST_F(SurfaceTexture, NormalsAndShadedRow) {
  int16_t n[2];
  surface_normal(0, 0, 3.0f, n);
  EXPECT_EQ(n[0], 0);
  EXPECT_EQ(n[1], 0);
  // gx = 1, gy = -1: each 1 / sqrt 3 of the unit normal, within one step.
  surface_normal(1, -1, 1.0f, n);
  EXPECT_NEAR(n[0], 2365, 1);
  EXPECT_NEAR(n[1], -2365, 1);
  const Renderer::CEmap& lights = surface_light_set();
  EXPECT_EQ(lights.light_count, 1);
  const int16_t flat[3] = {5, 5, 5};
  std::vector<uint32_t> colour{0x80123456u, 0x00123456u};
  shade_surface_row(lights, flat, flat, colour.data(), 1.0f, 2);
  EXPECT_EQ(colour[0] >> 24, 0x80u);
  EXPECT_EQ(colour[1] >> 24, 0u);
  EXPECT_EQ(colour[0] & 0xFFFFFFu, colour[1] & 0xFFFFFFu);
}

TEST_F(SurfaceTexture, FlatFieldShadesOneColourAndMeasuresTheFloor) {
  canvas* c = Flat(8, 9, 0xFF405060u);
  const float mean = apply_surface_texture_direct(c, QDRect{0, 0, 8, 9}, 100, kSurfaceFromLuminance,
                                                  nullptr, false, nullptr);
  EXPECT_FLOAT_EQ(mean, 1e-10f);
  const std::vector<uint32_t> px = bwtest::PicturePixels(c);
  for (uint32_t p : px) EXPECT_EQ(p, px[0]);
  EXPECT_EQ(px[0] >> 24, 0xFFu);
}

TEST_F(SurfaceTexture, StoredNormaliserEmptyRectangleAndCancel) {
  canvas* c = Noise(10, 12, 7);
  const std::vector<uint32_t> before = bwtest::PicturePixels(c);
  const float stored = 42.5f;
  EXPECT_EQ(apply_surface_texture_direct(c, QDRect{2, 2, 6, 8}, 100, kSurfaceFromLuminance, &stored,
                                         false, nullptr),
            42.5f);
  // Only the rectangle changes.
  const std::vector<uint32_t> after = bwtest::PicturePixels(c);
  EXPECT_EQ(after[0], before[0]);
  EXPECT_NE(after, before);

  // An empty rectangle measures nothing and changes nothing.
  EXPECT_EQ(apply_surface_texture_softened(c, QDRect{3, 3, 3, 9}, 100, kSurfaceFromLuminance,
                                           nullptr, 3 << 16, false, nullptr),
            0.0f);
  EXPECT_EQ(bwtest::PicturePixels(c), after);

  static int calls;
  calls = 0;
  const SurfaceProgressProc cancel_at_once = [](float) {
    ++calls;
    return true;
  };
  EXPECT_EQ(apply_surface_texture_direct(c, QDRect{0, 0, 10, 12}, 100, kSurfaceFromLuminance,
                                         nullptr, false, cancel_at_once),
            0.0f);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(bwtest::PicturePixels(c), after);  // cancelled while measuring
}

TEST_F(SurfaceTexture, SofteningBelowOnePixelMatchesTheDirectRun) {
  canvas* a = Noise(16, 20, 3);
  canvas* b = Noise(16, 20, 3);
  const float direct = apply_surface_texture_direct(a, QDRect{1, 2, 15, 19}, 80,
                                                    kSurfaceFromLuminance, nullptr, true, nullptr);
  const float soft = apply_surface_texture_softened(
      b, QDRect{1, 2, 15, 19}, 80, kSurfaceFromLuminance, nullptr, 32768, true, nullptr);
  ASSERT_GT(direct, 0.0f);
  EXPECT_FLOAT_EQ(soft, direct * 64.0f);  // stored heights are 64 times larger
  EXPECT_EQ(bwtest::PicturePixels(a), bwtest::PicturePixels(b));

  // A real softening smooths the relief: fewer distinct colours.
  canvas* s = Noise(16, 20, 3);
  EXPECT_LT(apply_surface_texture_softened(s, QDRect{0, 0, 16, 20}, 80, kSurfaceFromLuminance,
                                           nullptr, 3 << 16, true, nullptr),
            soft);
}

// The shading shares each band of rows among threads: one thread and a team give the
// same pixels, and a preview gives them too without touching the picture.
TEST_F(SurfaceTexture, TeamsAndThePreviewShadeAsOneThread) {
  constexpr int32_t kH = 70, kW = 2100;  // a band big enough for a team of 2
  const QDRect r{2, 3, kH - 1, kW - 5};
  const int threads = omp_get_max_threads();
  struct Run {
    int threads;
    bool preview;
  };
  std::vector<uint32_t> first;
  float first_mean = 0.0f;
  for (const Run& run : {Run{1, false}, Run{4, false}, Run{3, true}}) {
    canvas* c = Noise(kH, kW, 21);
    const std::vector<uint32_t> before = bwtest::PicturePixels(c);
    omp_set_num_threads(run.threads);
    EffectPreview preview;
    SurfaceRunOptions options;
    if (run.preview) options.preview = &preview;
    const float mean = apply_surface_texture_softened(c, r, 150, kSurfaceFromLuminance, nullptr,
                                                      3 << 16, false, nullptr, options);
    omp_set_num_threads(threads);
    ASSERT_NE(mean, 0.0f);
    std::vector<uint32_t> after = bwtest::PicturePixels(c);
    if (run.preview) {
      EXPECT_EQ(after, before);
      ASSERT_EQ(preview.width, r.right - r.left);
      ASSERT_EQ(preview.height, r.bottom - r.top);
      for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x)
          after[size_t(y * kW + x)] =
              (before[size_t(y * kW + x)] & 0xFF000000u) |
              preview.pixels[size_t((y - r.top) * preview.width + (x - r.left))];
    }
    if (first.empty()) {
      first = after;
      first_mean = mean;
      EXPECT_NE(first, before);
      continue;
    }
    EXPECT_EQ(mean, first_mean) << run.threads;
    EXPECT_EQ(after, first) << run.threads;
  }
}

TEST_F(SurfaceTexture, WholePictureForTheSwatches) {
  canvas* c = Noise(12, 12, 5);
  const std::vector<uint32_t> before = bwtest::PicturePixels(c);
  SurfaceTextureSettings& s = surface_texture_settings();
  s.source = 9;  // a mask channel the picture lacks
  s.softness = 2 << 16;
  s.slope_normaliser = 0.0f;
  EXPECT_TRUE(apply_surface_texture_to_picture(c));
  EXPECT_EQ(s.source, kSurfaceFromPaper);
  // Without a paper the grain is flat: the picture is shaded, one light.
  EXPECT_NE(bwtest::PicturePixels(c), before);
  s.source = kSurfaceFromLuminance;
  EXPECT_TRUE(apply_surface_texture_to_picture(c));
  // Without a clone source its sources are the paper too.
  s.source = kSurfaceFromCloneLuminance;
  EXPECT_TRUE(apply_surface_texture_to_picture(c));
  EXPECT_EQ(s.source, kSurfaceFromPaper);
  EXPECT_FALSE(apply_surface_texture_to_picture(nullptr));
}

}  // namespace
}  // namespace surface_texture_test
