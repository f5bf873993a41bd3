// View-row routines: spans, modes and the zoom-out prefilter; view
// coordinates of the canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/document/model/DocumentDataSources.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/render/ViewRows.h"
#include "rip/CompositeMethods.h"
#include "rip/PicDB.h"
#include "rip/Renderer.h"
#include "rip/Tiles.h"

namespace {

const int32_t kRowsIdentity[4] = {0x10000, 0, 0, 0x10000};

ViewTransformPair pair_at(int32_t scale) {
  ViewTransformPair t;
  set_view_transform(&t, LongPoint{0, 0}, LongPoint{0, 0}, scale, kRowsIdentity);
  return t;
}

// A 240 x 240 tile whose pixel (x, y) is opaque with blue x and green y.
std::vector<uint32_t> ramp_tile() {
  std::vector<uint32_t> t(kTileWords);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 240; ++x) t[y * 240 + x] = uint32_t(y << 8 | x);
  return t;
}

ViewRowsCall copy_call(const ViewTransformPair& t, std::vector<uint32_t>& band, const QDRect& br,
                       const uint32_t* src) {
  ViewRowsCall c;
  c.mode = kViewCopy;
  c.to_picture = t.to_picture;
  c.span = br;
  c.position = view_point_to_picture(t, QDPoint{br.top, br.left});
  c.source = src;
  c.clip = QDRect{0, 0, 240, 240};
  c.band = band.data();
  c.band_rect = br;
  return c;
}

class ViewRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_view_row_settings_for_tests();
    reset_tile_store_for_tests();
    GetTileManager()->max_tiles = 64;
    init_thread_scratch_tiles(&picture_thread_scratch());
    alloc_thread_scratch_tiles(&picture_thread_scratch());
  }
  void TearDown() override {
    free_thread_scratch_tiles(&picture_thread_scratch());
    reset_tile_store_for_tests();
    reset_view_row_settings_for_tests();
    ResetCompositeState();
  }
};

TEST(ViewCoordinates, TransformPairAndConversions) {
  ViewTransformPair t = pair_at(0x8000);  // 50 %
  EXPECT_EQ(t.to_picture.a, 0x20000);
  EXPECT_EQ(t.to_view.a, 0x8000);
  const LongPoint p = view_point_to_picture(t, QDPoint{3, 5});
  EXPECT_EQ(p.x, 10 << 16);
  EXPECT_EQ(p.y, 6 << 16);
  EXPECT_EQ(picture_int_to_view_int(t, QDPoint{10, 20}), (QDPoint{5, 10}));
  // Bounding rectangles of the four corners end one past the last corner.
  const QDRect r = picture_rect_to_view(t, QDRect{0, 0, 100, 200});
  EXPECT_EQ(r.bottom, 51);
  EXPECT_EQ(r.right, 101);
  // Rotation by 90 degrees: the matrix is transposed for the way back.
  const int32_t rot[4] = {0, 0x10000, -0x10000, 0};
  set_view_transform(&t, LongPoint{0, 0}, LongPoint{0, 0}, 0x10000, rot);
  const LongPoint there = picture_fixed_to_view(t, LongPoint{7 << 16, 3 << 16});
  EXPECT_EQ(view_fixed_to_picture(t, there).x, 7 << 16);
  EXPECT_EQ(view_fixed_to_picture(t, there).y, 3 << 16);
}

TEST(ViewCoordinates, CanvasScaleOperations) {
  canvas c;
  c.width = 400;
  c.height = 300;
  c.view_bounds = QDRect{0, 0, 100, 100};
  std::copy(kRowsIdentity, kRowsIdentity + 4, c.view_matrix);
  struct Case {
    int32_t scale, scaled3, inverse, per_view;
  } cases[] = {
      {0x10000, 3, 0x10000, 0x10000}, {0x8000, 2, 0x20000, 0x20000}, {0x20000, 6, 0x8000, 0x10000}};
  for (const Case& k : cases) {
    c.view_scale = k.scale;
    set_canvas_view_transform(&c);
    int16_t a = 3, b = 3;
    canvas_scale_point(&c, &a, &b);
    EXPECT_EQ(a, k.scaled3) << k.scale;
    EXPECT_EQ(canvas_inverse_zoom(&c), k.inverse) << k.scale;
    EXPECT_EQ(canvas_pixels_per_view_pixel(&c), k.per_view) << k.scale;
  }
  // No rectangle: the whole picture, clipped to the view bounds.
  c.view_scale = 0x8000;
  set_canvas_view_transform(&c);
  EXPECT_EQ(canvas_picture_rect_to_view(&c, nullptr).right, 201);
  const QDRect clipped = canvas_picture_rect_to_view_clipped(&c, nullptr);
  EXPECT_EQ(clipped.right, 100);
  EXPECT_EQ(clipped.bottom, 100);
}

TEST(ViewSpans, ClipCases) {
  const IntRect b{10 << 16, 0, 20 << 16, 5 << 16};
  // Row fixed: starts where x enters, stops where it leaves.
  ViewSpanClip k = clip_view_span(0, 100, 0, 2 << 16, 0x10000, 0, b);
  EXPECT_EQ(k.kase, 1);
  EXPECT_EQ(k.first, 10);
  EXPECT_EQ(k.count, 10);
  // Half steps: twice as many band pixels.
  k = clip_view_span(0, 100, 0, 2 << 16, 0x8000, 0, b);
  EXPECT_EQ(k.first, 20);
  EXPECT_EQ(k.count, 20);
  // A row outside never enters.
  EXPECT_EQ(clip_view_span(0, 100, 0, 9 << 16, 0x10000, 0, b).count, 0);
  // Column fixed inside: the y axis stops the run.
  k = clip_view_span(0, 100, 12 << 16, 0, 0, 0x10000, b);
  EXPECT_EQ(k.kase, 2);
  EXPECT_EQ(k.first, 0);
  EXPECT_EQ(k.count, 5);
  // Both stepping backwards.
  k = clip_view_span(0, 100, 30 << 16, 4 << 16, -0x10000, -0x1000, b);
  EXPECT_EQ(k.kase, 0);
  EXPECT_EQ(k.first, 11);
  EXPECT_EQ(k.count, 10);
}

TEST(ViewSpans, ReductionByZoom) {
  struct Case {
    double zoom;
    int num, den;
  } cases[] = {{1.0, 1, 1},  {0.9, 1, 1},   {0.8, 5, 4},  {0.7, 5, 4},
               {0.6, 3, 2},  {0.5, 2, 1},   {0.25, 4, 1}, {1 / 7.0, 6, 1},
               {0.1, 10, 1}, {0.05, 16, 1}, {0.01, 16, 1}};
  for (const Case& k : cases) {
    const ViewReduction r = view_reduction_for_scale(int32_t(k.zoom * 65536));
    EXPECT_EQ(r.num, k.num) << k.zoom;
    EXPECT_EQ(r.den, k.den) << k.zoom;
  }
}

TEST_F(ViewRowsTest, CopyAtZoomAndOnlyInsideTheClip) {
  std::vector<uint32_t> src = ramp_tile();
  const QDRect br{0, 0, 8, 8};
  std::vector<uint32_t> band(64, 0xDEADBEEF);
  ViewTransformPair t = pair_at(0x20000);  // 200 %
  ViewRowsCall c = copy_call(t, band, br, src.data());
  c.clip = QDRect{0, 0, 3, 2};  // two columns, three rows of source
  ASSERT_TRUE(draw_view_rows(c));
  for (int v = 0; v < 8; ++v)
    for (int h = 0; h < 8; ++h) {
      const uint32_t want = (h < 4 && v < 6) ? uint32_t((v / 2) << 8 | (h / 2)) : 0xDEADBEEF;
      EXPECT_EQ(band[v * 8 + h], want) << v << "," << h;
    }
}

// Straight views (no rotation) clip the columns once per call: every band
// pixel must still be drawn exactly when its own source position lies inside
// the clip (top and left reaching 2 further where they are at least 3), for
// zooms in and out, mirrored axes, and clips and positions that cut the span
// on each side.
TEST_F(ViewRowsTest, StraightViewsDrawExactlyThePixelsInsideTheClip) {
  view_row_settings().high_quality_display = false;  // sample, no prefilter
  const std::vector<uint32_t> src = ramp_tile();
  struct Case {
    int32_t a, d;  // steps per band pixel, 16.16
    int32_t x, y;  // source position of the span's top-left, 16.16
    QDRect clip;   // tile relative
    QDRect span;   // band pixels
  } cases[] = {
      {0x10000, 0x10000, 0, 0, {0, 0, 240, 240}, {0, 0, 40, 40}},
      {0x10000, 0x10000, 5 << 16, 7 << 16, {10, 12, 30, 33}, {0, 0, 40, 40}},
      {0x10000, 0x10000, -(6 << 16), -(3 << 16), {0, 0, 20, 25}, {2, 3, 37, 38}},
      {0x8000, 0x8000, (100 << 16) + 0x4000, 90 << 16, {95, 102, 110, 118}, {0, 0, 40, 40}},
      {0x20000, 0x18000, 7 << 16, 9 << 16, {12, 8, 60, 50}, {1, 0, 40, 39}},
      {-0x10000, 0x10000, 30 << 16, 4 << 16, {6, 5, 30, 25}, {0, 0, 40, 40}},
      {0x10000, -0x10000, 3 << 16, 35 << 16, {4, 0, 30, 240}, {0, 0, 40, 40}},
      {0x10000, 0x10000, 0, 0, {5, 5, 5, 30}, {0, 0, 40, 40}},  // no rows
  };
  for (const Case& k : cases) {
    const QDRect br{0, 0, 40, 40};
    std::vector<uint32_t> band(40 * 40, 0xDEADBEEF);
    ViewRowsCall c;
    c.mode = kViewCopy;
    c.to_picture = fixed_xform{};
    c.to_picture.a = k.a;
    c.to_picture.d = k.d;
    c.span = k.span;
    c.position = LongPoint{k.x, k.y};
    c.source = src.data();
    c.clip = k.clip;
    c.band = band.data();
    c.band_rect = br;
    ASSERT_TRUE(draw_view_rows(c));
    const int64_t top = k.clip.top >= 3 ? k.clip.top - 2 : k.clip.top;
    const int64_t left = k.clip.left >= 3 ? k.clip.left - 2 : k.clip.left;
    for (int v = 0; v < 40; ++v) {
      for (int h = 0; h < 40; ++h) {
        const bool in_span =
            v >= k.span.top && v < k.span.bottom && h >= k.span.left && h < k.span.right;
        const int64_t x = k.x + int64_t(h - k.span.left) * k.a;
        const int64_t y = k.y + int64_t(v - k.span.top) * k.d;
        const bool inside = x >= left * 0x10000 && x < int64_t(k.clip.right) * 0x10000 &&
                            y >= top * 0x10000 && y < int64_t(k.clip.bottom) * 0x10000;
        const uint32_t want =
            in_span && inside ? src[size_t((y >> 16) * 240 + (x >> 16))] : 0xDEADBEEF;
        ASSERT_EQ(band[size_t(v * 40 + h)], want)
            << "case a " << k.a << " d " << k.d << " pixel " << h << "," << v;
      }
    }
  }
}

TEST_F(ViewRowsTest, CheckerboardNeedsNoSource) {
  const QDRect br{0, 0, 16, 16};
  std::vector<uint32_t> band(256, 0);
  ViewTransformPair t = pair_at(0x10000);
  ViewRowsCall c = copy_call(t, band, br, nullptr);
  c.mode = kViewChecker;
  ASSERT_TRUE(draw_view_rows(c));
  EXPECT_EQ(band[0], kCheckerLight);
  EXPECT_EQ(band[8], kCheckerDark);
  EXPECT_EQ(band[8 * 16], kCheckerDark);
  EXPECT_EQ(band[8 * 16 + 8], kCheckerLight);
}

TEST_F(ViewRowsTest, PrefilterAveragesByZoomAndSwitches) {
  std::vector<uint32_t> src = ramp_tile();
  const QDRect br{0, 0, 4, 4};
  struct Case {
    int32_t scale;
    bool hq;
    uint32_t want01;  // band pixel (0, 1)
  } cases[] = {
      // 2 x 2 means of x 2..3: blue 2.5 rounds to 3, green 0.5 to 1.
      {0x8000, true, 0x0103},
      // High quality off: the plain sample at x = 2.
      {0x8000, false, 0x0002},
      // 90 %: no reduction, the sample at x = 1.
      {int32_t(0.9 * 65536), true, 0x0001},
  };
  for (const Case& k : cases) {
    view_row_settings().high_quality_display = k.hq;
    std::vector<uint32_t> band(16, 0);
    ViewTransformPair t = pair_at(k.scale);
    ViewRowsCall c = copy_call(t, band, br, src.data());
    c.view_scale = k.scale;
    ASSERT_TRUE(draw_view_rows(c));
    EXPECT_EQ(band[1], k.want01) << k.scale << " " << k.hq;
  }
  // Playback turns the prefilter off as well.
  view_row_settings().high_quality_display = true;
  view_row_settings().playback_active = [] { return true; };
  std::vector<uint32_t> band(16, 0);
  ViewTransformPair t = pair_at(0x8000);
  ViewRowsCall c = copy_call(t, band, br, src.data());
  c.view_scale = 0x8000;
  draw_view_rows(c);
  EXPECT_EQ(band[1], 0x0002u);
}

TEST(ViewPrefilter, FiveToFourAndTransparencyWeights) {
  // A row of five pixels, blue 0, 10, 20, 30, 40: 4 outputs of overlapping pairs.
  std::vector<uint32_t> src(5 * 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) src[y * 5 + x] = uint32_t(x * 10);
  uint32_t out[4];
  prefilter_source(src.data(), 5, 2, ViewReduction{5, 4}, 0, 0, 4, 1, false, out, nullptr, 0,
                   nullptr);
  EXPECT_EQ(out[0], 5u);
  EXPECT_EQ(out[1], 15u);
  EXPECT_EQ(out[2], 25u);
  EXPECT_EQ(out[3], 35u);
  // A fully transparent neighbour does not darken; all transparent gives 0xffffffff.
  uint32_t px[4] = {0x000000FF, 0xFF000000, 0x000000FF, 0xFF000000};
  prefilter_source(px, 2, 2, ViewReduction{2, 1}, 0, 0, 1, 1, false, out, nullptr, 0, nullptr);
  EXPECT_EQ(out[0], 0x800000FFu);
  uint32_t clear[4] = {0xFF123456, 0xFF000000, 0xFF000000, 0xFF000000};
  prefilter_source(clear, 2, 2, ViewReduction{2, 1}, 0, 0, 1, 1, false, out, nullptr, 0, nullptr);
  EXPECT_EQ(out[0], 0xFFFFFFFFu);
  // Ignoring transparency: plain means.
  prefilter_source(px, 2, 2, ViewReduction{2, 1}, 0, 0, 1, 1, true, out, nullptr, 0, nullptr);
  EXPECT_EQ(out[0], 0x80000080u);
}

TEST(ViewPrefilter, RowFormGivesTheBytesOfThePixelByPixelReference) {
  // Every reduction (5:4, 3:2 and the box sizes), random transparency with
  // both ends common, with and without transparency weights and a byte
  // plane, over rectangles inside the source, reaching past its right and
  // bottom edges and starting before its top-left corner. The source's
  // size is no multiple of any block, the byte plane's rows are longer.
  constexpr int32_t kLength = 237, kRows = 101, kMaskLength = 250;
  std::vector<uint32_t> src(size_t(kLength) * kRows);
  std::vector<uint8_t> bytes(size_t(kMaskLength) * kRows);
  uint32_t v = 12345;
  for (uint32_t& p : src) {
    v = v * 1103515245u + 12345u;
    const uint32_t top = (v >> 29) == 0 ? 255u : (v >> 29) == 1 ? 0u : (v >> 8) & 0xFF;
    p = (top << 24) | ((v * 2654435761u) & 0x00FFFFFF);
  }
  for (uint8_t& m : bytes) {
    v = v * 1103515245u + 12345u;
    m = uint8_t(v >> 24);
  }
  const ViewReduction reductions[] = {{5, 4}, {3, 2}, {2, 1},  {3, 1},  {4, 1}, {5, 1},
                                      {6, 1}, {8, 1}, {10, 1}, {12, 1}, {16, 1}};
  for (const ViewReduction& red : reductions) {
    // The reduced pixels the source covers, and one more on each axis.
    const int32_t across = kLength * red.den / red.num + 1, down = kRows * red.den / red.num + 1;
    const QDRect rects[] = {
        {0, 0, int16_t(down), int16_t(across)},
        {-1, -1, 3, 5},
        {3, 7, int16_t(down - 2), int16_t(across - 3)},
        {int16_t(down - 2), int16_t(across - 9), int16_t(down), int16_t(across)},
    };
    for (const QDRect& q : rects) {
      const size_t n = size_t(q.right - q.left) * size_t(q.bottom - q.top);
      for (bool ignore : {false, true}) {
        for (bool with_mask : {false, true}) {
          std::vector<uint32_t> fast(n, 1), oracle(n, 2);
          std::vector<uint8_t> fast_mask(n, 3), oracle_mask(n, 4);
          const uint8_t* m = with_mask ? bytes.data() : nullptr;
          prefilter_source(src.data(), kLength, kRows, red, q.left, q.top, q.right, q.bottom,
                           ignore, fast.data(), m, kMaskLength, fast_mask.data());
          prefilter_source_reference(src.data(), kLength, kRows, red, q.left, q.top, q.right,
                                     q.bottom, ignore, oracle.data(), m, kMaskLength,
                                     oracle_mask.data());
          SCOPED_TRACE(testing::Message()
                       << red.num << ":" << red.den << " rect " << q.left << "," << q.top
                       << " ignore " << ignore << " mask " << with_mask);
          ASSERT_EQ(fast, oracle);
          if (with_mask) {
            ASSERT_EQ(fast_mask, oracle_mask);
          }
        }
      }
    }
  }
}

// Straight zoomed-out views through the prefilter: every band pixel whose
// source position lies inside the clip shows the reduced pixel of that
// position, for the 5:4, 3:2 and box reductions, in the copy, preview and
// composite modes, with spans and clips cutting the tile.
TEST_F(ViewRowsTest, ZoomedOutRowsShowTheReducedPixelOfEachPosition) {
  std::vector<uint32_t> src(kTileWords);
  uint32_t v = 777;
  for (uint32_t& p : src) {
    v = v * 1103515245u + 12345u;
    p = (v >> 8) & 0x00FFFFFF;  // opaque, so the composite shows the colour
  }
  for (int i = 0; i < 256; ++i) view_row_settings().preview_red[i] = uint8_t(255 - i);
  SelectCompositeKernel(GetRIPGlobals(), kFullOpacity, 0);
  struct Case {
    int32_t scale;
    QDRect band;  // view pixels
    QDRect clip;  // tile relative
  } cases[] = {
      {0xC000, {0, 0, 60, 80}, {0, 0, 240, 240}}, {0xC000, {13, 7, 70, 90}, {5, 9, 200, 131}},
      {0xA000, {0, 0, 50, 70}, {0, 0, 240, 240}}, {0x9000, {21, 3, 80, 64}, {30, 3, 239, 120}},
      {0x5000, {0, 0, 40, 40}, {4, 6, 240, 240}}, {0x2000, {0, 0, 30, 30}, {0, 0, 240, 240}},
  };
  for (const Case& k : cases) {
    const ViewReduction red = view_reduction_for_scale(k.scale);
    ASSERT_FALSE(red.none());
    // Every reduced pixel of the tile, by the pixel-by-pixel reference.
    const int32_t across = (240 * red.den + red.num - 1) / red.num;
    std::vector<uint32_t> reduced(size_t(across) * across);
    const ViewTransformPair t = pair_at(k.scale);
    for (int16_t mode : {kViewCopy, kViewPreview, kViewComposite}) {
      prefilter_source_reference(src.data(), 240, 240, red, 0, 0, across, across,
                                 mode == kViewCopy || mode == kViewPreview, reduced.data(), nullptr,
                                 0, nullptr);
      const int32_t w = k.band.right - k.band.left, h = k.band.bottom - k.band.top;
      std::vector<uint32_t> band(size_t(w) * h, 0xDEADBEEF);
      std::vector<uint32_t> scratch(64);
      ViewRowsCall c = copy_call(t, band, k.band, src.data());
      c.mode = mode;
      c.clip = k.clip;
      c.view_scale = k.scale;
      c.scratch = scratch.data();
      c.scratch_pixels = int32_t(scratch.size());
      ASSERT_TRUE(draw_view_rows(c));
      const int64_t top = k.clip.top >= 3 ? k.clip.top - 2 : k.clip.top;
      const int64_t left = k.clip.left >= 3 ? k.clip.left - 2 : k.clip.left;
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const int64_t sx = c.position.x + int64_t(x) * c.to_picture.a;
          const int64_t sy = c.position.y + int64_t(y) * c.to_picture.d;
          const bool inside = sx >= left * 0x10000 && sx < int64_t(k.clip.right) * 0x10000 &&
                              sy >= top * 0x10000 && sy < int64_t(k.clip.bottom) * 0x10000;
          uint32_t want = 0xDEADBEEF, got = band[size_t(y * w + x)];
          if (inside) {
            const int64_t rx = sx * red.den / (int64_t(red.num) << 16);
            const int64_t ry = sy * red.den / (int64_t(red.num) << 16);
            want = reduced[size_t(ry * across + rx)];
            if (mode == kViewPreview)
              want = (want & 0xFF00FFFF) | ((255 - (want >> 16 & 0xFF)) << 16);
            if (mode == kViewComposite) {
              want &= 0x00FFFFFF;
              got &= 0x00FFFFFF;
            }
          }
          ASSERT_EQ(got, want) << "scale " << k.scale << " mode " << mode << " pixel " << x << ","
                               << y;
        }
      }
    }
  }
}

TEST_F(ViewRowsTest, CompositeWithMaskAndKernel) {
  SelectCompositeKernel(GetRIPGlobals(), kFullOpacity, 0);
  std::vector<uint32_t> src(kTileWords, 0x000000FF);  // opaque blue
  std::vector<uint8_t> mask(240 * 960, 0);
  mask[0] = 255;  // full; column 1 keeps 0 -> transparent
  const QDRect br{0, 0, 1, 2};
  std::vector<uint32_t> band(2, 0x00FF0000);
  std::vector<uint32_t> scratch(1);  // shorter than the run: used in pieces
  ViewTransformPair t = pair_at(0x10000);
  ViewRowsCall c = copy_call(t, band, br, src.data());
  c.mode = kViewComposite;
  c.mask = mask.data();
  c.scratch = scratch.data();
  c.scratch_pixels = 1;
  ASSERT_TRUE(draw_view_rows(c));
  // Mask 255 over transparency 0 leaves transparency 255 - (255 x 255 >> 8) = 1.
  EXPECT_EQ(band[0] & 0xFFFFFF, 0x0100FEu);
  EXPECT_EQ(band[1] & 0xFFFFFF, 0xFF0000u);  // mask 0: the source is fully transparent
  // Without scratch nothing is drawn.
  c.scratch = nullptr;
  EXPECT_FALSE(draw_view_rows(c));
}

TEST_F(ViewRowsTest, MaskModes) {
  std::vector<uint8_t> mask(240 * 960, 0);
  mask[0] = 0x40;
  mask[1] = 255;
  const QDRect br{0, 0, 1, 2};
  ViewTransformPair t = pair_at(0x10000);
  MaskRowsCall m;
  m.to_picture = t.to_picture;
  m.span = br;
  m.position = LongPoint{0, 0};
  m.mask = mask.data();
  m.clip = QDRect{0, 0, 240, 240};
  m.band_rect = br;
  std::vector<uint32_t> band(2, 0x00123456);
  m.band = band.data();
  m.mode = kMaskGrey;
  ASSERT_TRUE(draw_mask_rows(m));
  EXPECT_EQ(band[0], 0x00404040u);
  EXPECT_EQ(band[1], 0x00FFFFFFu);
  // Tint: m = 255 leaves the band alone; m = 0x40 moves toward the colour.
  band.assign(2, 0x00000000);
  m.mode = kMaskTint;
  m.colour = 0xFF0000;
  m.opacity = 0xFFFF;
  ASSERT_TRUE(draw_mask_rows(m));
  EXPECT_EQ(band[1], 0u);
  EXPECT_EQ((band[0] >> 16) & 0xFF, 191u);       // weight (191 x 0xFFFF + 0x8000) >> 8 of 65536
  EXPECT_FALSE(draw_mask_rows(MaskRowsCall{}));  // no mask
}

int g_shades = 0;
uint32_t count_shade(const void*, int32_t nx, int32_t ny, const uint16_t*, const int32_t c[3]) {
  ++g_shades;
  return uint32_t((c[0] >> 4) << 16) | uint32_t(nx & 0xFF) << 8 | uint32_t(ny & 0xFF);
}

TEST_F(ViewRowsTest, ImpastoShadingReusesRepeatedPixels) {
  // A flat depth row with one step: the shading runs where the gradient or
  // the band pixel changes, and reuses the result elsewhere.
  std::vector<uint32_t> depth(12 * 12, 0x00080000);
  for (int y = 0; y < 12; ++y) depth[y * 12 + 6] = 0x00090000;
  ImpastoShading sh;
  sh.depth_amount = 100;
  sh.depth_scale = 1.0f / 65536.0f;
  sh.shade = count_shade;
  const QDRect br{0, 0, 1, 10};
  std::vector<uint32_t> band(10, 0x00800000);
  ViewTransformPair t = pair_at(0x10000);
  ViewRowsCall c = copy_call(t, band, br, depth.data() + 12 + 1);
  c.mode = kViewImpasto;
  c.row_length = 12;
  c.clip = QDRect{0, 0, 10, 10};
  c.shading = &sh;
  g_shades = 0;
  ASSERT_TRUE(draw_view_rows(c));
  EXPECT_EQ(g_shades, 4);  // flat, rise at 5, fall at 6, flat again
  EXPECT_EQ(band[0] >> 16, 0x80u);
  EXPECT_EQ(band[0], band[3]);
  EXPECT_NE(band[5], band[0]);
  c.shading = nullptr;
  EXPECT_FALSE(draw_view_rows(c));
}

uint32_t mixing_shade(const void*, int32_t nx, int32_t ny, const uint16_t*, const int32_t c[3]) {
  const uint32_t h = uint32_t(nx) * 2654435761u ^ uint32_t(ny) * 40503u ^
                     uint32_t(c[0] << 20 | c[1] << 8 | c[2] >> 4) * 97u;
  return h & 0x00FFFFFFu;
}
void mixing_shade_run(const void* map, int32_t nx, int32_t ny, const uint16_t* light,
                      uint32_t* pixels, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t p = pixels[i];
    const int32_t c[3] = {int32_t((p >> 16) & 0xFF) * 16, int32_t((p >> 8) & 0xFF) * 16,
                          int32_t(p & 0xFF) * 16};
    pixels[i] = mixing_shade(map, nx, ny, light, c);
  }
}

TEST_F(ViewRowsTest, ImpastoRowPathGivesTheGeneralWalksBytes) {
  // Depth: a ramp with plateaus over the left half, random heights over the
  // right; band colours random with repeats. Straight views at 100 % and
  // zoomed in, with the tile's origin cutting the span, with and without a
  // run shading: the row path must give the per-pixel walk's band.
  std::vector<uint32_t> depth(kTileWords);
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 240; ++x)
      depth[size_t(y * 240 + x)] =
          x < 120 ? uint32_t(0x00080000 + std::clamp(x % 40, 10, 30) * 0x3000 + (y / 16) * 0x800)
                  : (next() >> 8) | 0xAB000000u;
  ImpastoShading sh;
  sh.depth_amount = 250;
  sh.depth_scale = 2.0f / 65536.0f;
  sh.shade = mixing_shade;
  const QDRect br{0, 0, 60, 200};
  std::vector<uint32_t> colours(size_t(60 * 200));
  for (size_t i = 0; i < colours.size(); ++i)
    colours[i] = (i % 7 < 3) ? 0x00336699u : next() & 0x00FFFFFFu;
  for (int32_t scale : {0x8000, 0x10000, 0x20000, 0x30000}) {
    for (bool run : {false, true}) {
      sh.shade_run = run ? mixing_shade_run : nullptr;
      ViewTransformPair t = pair_at(scale);
      std::vector<uint32_t> walked = colours, rows = colours;
      ViewRowsCall c = copy_call(t, walked, br, depth.data() + 240 + 1);
      c.mode = kViewImpasto;
      c.row_length = 240;
      c.source_rows = 239;
      c.origin = QDPoint{7, 11};
      c.clip = QDRect{0, 0, 239, 239};
      c.shading = &sh;
      c.general_walk = true;
      ASSERT_TRUE(draw_view_rows(c));
      c.band = rows.data();
      c.general_walk = false;
      ASSERT_TRUE(draw_view_rows(c));
      EXPECT_EQ(rows, walked) << scale << " " << run;
      EXPECT_NE(rows, colours);
    }
  }
}

TEST_F(ViewRowsTest, DepthCombineWithTheColourRow) {
  std::vector<uint32_t> depth(kTileWords, 0x00090000);
  std::vector<uint32_t> colour(kTileWords, 0xFF000000);  // fully transparent: no weight
  colour[0] = 0x00000000;                                // opaque at (0, 0)
  const QDRect br{0, 0, 1, 2};
  std::vector<uint32_t> band(2, Renderer::kNeutralDepth);
  std::vector<uint32_t> scratch(8);
  ViewTransformPair t = pair_at(0x10000);
  ViewRowsCall c = copy_call(t, band, br, depth.data());
  c.mode = kViewDepthCombine;
  c.second = colour.data();
  c.scratch = scratch.data();
  c.scratch_pixels = 8;
  Renderer::depth_combine_setup(1);
  ASSERT_TRUE(draw_view_rows(c));
  EXPECT_EQ(band[0], 0xFF090000u);
  EXPECT_EQ(band[1], Renderer::kNeutralDepth);
}

}  // namespace
