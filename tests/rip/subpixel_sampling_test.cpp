// Sub-pixel samplers and single-pixel layer access over the tile store.
#include <omp.h>

#include <atomic>
#include <bit>
#include <random>
#include <vector>

#include "rip/LayerPixels.h"
#include "rip/SubpixelSampling.h"
#include "rip/UndoTiles.h"
#include "tile_test_support.h"

namespace {

using tiletest::FillPattern;
using tiletest::NewPlane;
using tiletest::Pattern;
using tiletest::PicturePtr;
using tiletest::PutPixel;

constexpr int32_t kCentre = 0x8000;
inline int32_t At(int i) {
  return i * 65536 + kCentre;
}

// The cubic weights as the resampling code builds them (the real builder
// lives above the raster library).
const float* TestCubicWeights() {
  static std::vector<float> table = [] {
    std::vector<float> t(size_t(kCubicWeightEntries) * 4);
    for (int k = 0; k < kCubicWeightEntries; ++k) {
      const double x = double(k) / kCubicWeightEntries;
      t[4 * k + 0] = float(-x * (x - 1) * (x - 2) / 6);
      t[4 * k + 1] = float((x + 1) * (x - 1) * (x - 2) / 2);
      t[4 * k + 2] = float(-(x + 1) * x * (x - 2) / 2);
      t[4 * k + 3] = float((x + 1) * x * (x - 1) / 6);
    }
    return t;
  }();
  return table.data();
}

class SamplingTest : public tiletest::TileStoreTest {
 protected:
  void SetUp() override {
    TileStoreTest::SetUp();
    SetCubicWeightTable(TestCubicWeights());
  }
  void TearDown() override {
    SetCubicWeightTable(nullptr);
    TileStoreTest::TearDown();
  }

  // A layer over `colour` (and optional other planes) of w x h.
  static SampleLayer Layer(TilePicture* colour, int w, int h) {
    SampleLayer l;
    l.width = int16_t(w);
    l.height = int16_t(h);
    l.colour = colour;
    return l;
  }
};

// The plain bilinear step computed from one flat buffer, clamped as the
// samplers clamp.
uint32_t FlatBilinear(const std::vector<uint32_t>& buf, int w, int h, int32_t x, int32_t y) {
  int64_t sx = int64_t(x) - 0x8000, sy = int64_t(y) - 0x8000;
  sx = std::max<int64_t>(std::min<int64_t>(sx, int64_t(w - 1) * 65536 - 1), 0);
  sy = std::max<int64_t>(std::min<int64_t>(sy, int64_t(h - 1) * 65536 - 1), 0);
  const int X = int(sx >> 16), Y = int(sy >> 16);
  const int32_t wx = int32_t((sx & 0xFFFF) >> 1), wy = int32_t((sy & 0xFFFF) >> 1);
  auto px = [&](int i, int j) { return buf[size_t(j) * size_t(w) + size_t(i)]; };
  uint32_t r = 0;
  for (int s = 0; s < 32; s += 8) {
    auto b = [s](uint32_t v) { return int32_t((v >> s) & 0xFF); };
    const int32_t c0 = b(px(X, Y)) + (((b(px(X, Y + 1)) - b(px(X, Y))) * wy) >> 15);
    const int32_t c1 = b(px(X + 1, Y)) + (((b(px(X + 1, Y + 1)) - b(px(X + 1, Y))) * wy) >> 15);
    r |= uint32_t(c0 + (((c1 - c0) * wx) >> 15)) << s;
  }
  return r;
}

TEST_F(SamplingTest, PixelCentreGivesThatPixel) {
  PicturePtr p(NewPlane(8, 8));
  PutPixel(p, 3, 4, 0x80112233);
  PutPixel(p, 4, 4, 0x00FFFFFF);
  SampleLayer l = Layer(p, 8, 8);
  bool ok = false;
  EXPECT_EQ(sample_tile_store(&l, At(3), At(4), &ok), 0x80112233u);
  EXPECT_TRUE(ok);
  // The kind-driven sampler gives a pixel layer's colour with top byte 0.
  EXPECT_EQ(sample_layer_bilinear(&l, At(3), At(4)), 0x00112233u);
  // Half way between (3, 4) and (4, 4).
  EXPECT_EQ(sample_tile_store(&l, At(3) + 0x8000, At(4)), 0x40889099u);
}

TEST_F(SamplingTest, TileSeamsMatchAFlatBuffer) {
  constexpr int kSize = 480;
  PicturePtr p(NewPlane(kSize, kSize));
  std::vector<uint32_t> flat(size_t(kSize) * kSize);
  std::mt19937 rng(1234);
  for (auto& v : flat) v = rng();
  for (int y = 0; y < kSize; ++y)
    ASSERT_TRUE(PutPictureRow(p, int16_t(y), 0, kSize, &flat[size_t(y) * kSize]));
  SampleLayer l = Layer(p, kSize, kSize);
  std::uniform_int_distribution<int32_t> frac(0, 0xFFFF);
  std::uniform_int_distribution<int32_t> any(-0x20000, kSize * 65536 + 0x20000);
  // Neighbourhoods straddling column 239, row 239, both, and anywhere.
  for (int i = 0; i < 4000; ++i) {
    int32_t x = any(rng), y = any(rng);
    if (i % 4 == 0 || i % 4 == 2) x = 239 * 65536 + 0x8000 + frac(rng);
    if (i % 4 == 1 || i % 4 == 2) y = 239 * 65536 + 0x8000 + frac(rng);
    ASSERT_EQ(sample_tile_store(&l, x, y), FlatBilinear(flat, kSize, kSize, x, y))
        << "x " << x << " y " << y;
  }
}

TEST_F(SamplingTest, EdgesClampAndThePastLastCentreBlendIsAlmostTheLast) {
  PicturePtr p(NewPlane(4, 4, 0));
  PutPixel(p, 0, 0, 0x00102030);
  PutPixel(p, 2, 1, 0x00000000);
  PutPixel(p, 3, 1, 0x00FFFFFF);
  SampleLayer l = Layer(p, 4, 4);
  // Left of and above the first centre: the first column and row.
  EXPECT_EQ(sample_tile_store(&l, -5 * 65536, -3 * 65536), 0x00102030u);
  // At and past the last centre: pixel 2 moved 32767/32768 toward pixel 3.
  const uint32_t expect = 254u * 0x010101u;  // 0 + floor(255 x 32767 / 32768)
  EXPECT_EQ(sample_tile_store(&l, At(3), At(1)), expect);
  EXPECT_EQ(sample_tile_store(&l, At(3) + 5 * 65536, At(1)), expect);
  // A layer one pixel wide reads only inside its plane.
  PicturePtr thin(NewPlane(1, 3, 0x00ABCDEF));
  SampleLayer t = Layer(thin, 1, 3);
  EXPECT_EQ(sample_tile_store(&t, At(0) + 0x4000, At(1)), 0x00ABCDEFu);
}

TEST_F(SamplingTest, PatternRepeatWrapsInEveryMode) {
  PicturePtr p(NewPlane(10, 10));
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) PutPixel(p, x, y, tiletest::Pattern(x, y) & 0x00FFFFFF);
  SampleLayer l = Layer(p, 10, 10);
  l.repeat_on = 1;
  l.repeat_mode = kRepeatPlain;
  for (int32_t x : {At(0), At(9) + 0x3000, At(4) + 0x7777, -0x12345}) {
    const int32_t y = At(9) + 0x5000;  // straddles the last row: seam
    EXPECT_EQ(sample_tile_store(&l, x, y), sample_tile_store(&l, x + 10 * 65536, y)) << x;
    EXPECT_EQ(sample_tile_store(&l, x, y), sample_tile_store(&l, x, y - 30 * 65536)) << x;
  }
  // Across the seam the neighbours are the wrapped pixels.
  const uint32_t top[2] = {get_layer_color_pixel(&l, 9, 9), get_layer_color_pixel(&l, 0, 9)};
  const uint32_t bottom[2] = {get_layer_color_pixel(&l, 9, 0), get_layer_color_pixel(&l, 0, 0)};
  EXPECT_EQ(sample_tile_store(&l, At(9) + 0x4000, At(9) + 0x2000),
            bilinear_2x2(top, bottom, 0x2000, 0x1000));

  // Shifted modes: the sample across a seam agrees with the single-pixel
  // wrap of each neighbour, and a whole pattern copy away is the same.
  for (int16_t mode : {kRepeatRowsShifted, kRepeatColumnsShifted}) {
    l.repeat_mode = mode;
    l.repeat_offset = 3;
    const int32_t x = At(9) + 0x6000, y = At(9) + 0x1000;
    const uint32_t t2[2] = {get_layer_color_pixel(&l, 9, 9), get_layer_color_pixel(&l, 10, 9)};
    const uint32_t b2[2] = {get_layer_color_pixel(&l, 9, 10), get_layer_color_pixel(&l, 10, 10)};
    EXPECT_EQ(sample_tile_store(&l, x, y), bilinear_2x2(t2, b2, 0x3000, 0x0800)) << mode;
    LongPoint pt{x - 0x8000 + 10 * 65536, y - 0x8000};
    LongPoint ref{x - 0x8000, y - 0x8000};
    wrap_fixed_point_pattern(&l, &pt);
    wrap_fixed_point_pattern(&l, &ref);
    if (mode == kRepeatRowsShifted) {
      EXPECT_EQ(pt.x, ref.x);
    }
  }
}

TEST_F(SamplingTest, WrapPointModes) {
  SampleLayer l;
  l.width = 10;
  l.height = 8;
  l.repeat_on = 1;
  l.repeat_offset = 3;
  struct Case {
    int16_t mode;
    LongPoint in, out;
  } cases[] = {
      {kRepeatPlain, {-1 * 65536, 17 * 65536}, {9 * 65536, 1 * 65536}},
      // One row copy down shifts x by the offset.
      {kRepeatRowsShifted, {2 * 65536, 9 * 65536}, {5 * 65536, 1 * 65536}},
      {kRepeatRowsShifted, {2 * 65536, -1 * 65536}, {9 * 65536, 7 * 65536}},
      {kRepeatColumnsShifted, {12 * 65536, 6 * 65536}, {2 * 65536, 1 * 65536}},
      {7, {-5, 99 * 65536}, {-5, 99 * 65536}},
  };
  for (const Case& c : cases) {
    l.repeat_mode = c.mode;
    LongPoint p = c.in;
    wrap_fixed_point_pattern(&l, &p);
    EXPECT_EQ(p.x, c.out.x) << c.mode;
    EXPECT_EQ(p.y, c.out.y) << c.mode;
  }
  // Repeat off: clamped into the bounds (inclusive of right - 1).
  l.repeat_on = 0;
  const IntRect b{65536, 0, 5 * 65536, 4 * 65536};
  LongPoint p{0, 9 * 65536};
  wrap_fixed_point_in_bounds(&l, &p, &b, nullptr);
  EXPECT_EQ(p.x, 65536);
  EXPECT_EQ(p.y, 4 * 65536 - 1);
}

TEST_F(SamplingTest, TransparencyAwareSampler) {
  PicturePtr p(NewPlane(4, 4, 0xFF000000));  // fully transparent
  SampleLayer l = Layer(p, 4, 4);
  l.is_layer = 1;
  l.carries_transparency = 1;
  // Four transparent pixels: colour 0, top byte E.
  EXPECT_EQ(sample_layer_bilinear_transparent(&l, At(1) + 0x4000, At(1) + 0x4000), 0xFF000000u);
  // One opaque pixel in the pair: its colour, top byte interpolated.
  PutPixel(p, 2, 1, 0x00204060);
  EXPECT_EQ(sample_layer_bilinear_transparent(&l, At(1) + 0x8000, At(1)), 0x7F204060u);
  int16_t c12[4];
  ASSERT_TRUE(sample_layer_argb12_transparent(&l, At(1) + 0x8000, At(1), c12));
  EXPECT_EQ(c12[0], 0x20 * 16);
  EXPECT_EQ(c12[2], 0x60 * 16);
  EXPECT_EQ(c12[3], 128 * 16 - 8);  // 255 x 16 half way to 0, rounded
  // The plain sampler blends the colour toward black instead.
  EXPECT_EQ(sample_tile_store(&l, At(1) + 0x8000, At(1)) & 0xFFFFFF, 0x102030u);

  // Inverted transparency: 0 is transparent.
  PicturePtr q(NewPlane(4, 4, 0x00000000));
  SampleLayer inv = Layer(q, 4, 4);
  inv.is_layer = 1;
  inv.carries_transparency = 1;
  inv.inverted_transparency = 1;
  PutPixel(q, 1, 2, 0xFF336699);
  EXPECT_EQ(sample_layer_bilinear_transparent(&inv, At(3), At(0)), 0x00000000u);
  EXPECT_EQ(sample_layer_bilinear_transparent(&inv, At(1), At(1) + 0x8000) & 0xFFFFFF, 0x336699u);
}

TEST_F(SamplingTest, EightFourSamplers) {
  PicturePtr p(NewPlane(4, 4));
  PutPixel(p, 1, 1, 0x10000010);
  PutPixel(p, 2, 1, 0x20000021);
  SampleLayer l = Layer(p, 4, 4);
  int16_t rgb[3];
  ASSERT_TRUE(sample_layer_rgb12(&l, At(1) + 0x8000, At(1), rgb));
  // Blue 16 .. 33: 256 + floor((528 - 256) / 2) = 392.
  EXPECT_EQ(rgb[2], 392);
  int16_t argb[4];
  ASSERT_TRUE(sample_layer_argb12(&l, At(1) + 0x8000, At(1), argb));
  EXPECT_EQ(argb[2], 392);
  EXPECT_EQ(argb[3], 0x18 * 16);
  uint32_t top[2], bottom[2];
  uint16_t fx, fy;
  ASSERT_TRUE(fetch_plane_2x2(&l, kPlaneColour, At(1) + 0x8000, At(1), nullptr, nullptr, top,
                              bottom, &fx, &fy));
  int32_t seven[3];
  bilinear_2x2_rgb12(top, bottom, fx, fy, seven);
  EXPECT_EQ(seven[2] >> 3, 392);
}

TEST_F(SamplingTest, NumericKindsInterpolateInDoubles) {
  PicturePtr p(NewPlane(4, 4, 0, kPixelInt32));
  PutPixel(p, 1, 1, std::bit_cast<uint32_t>(int32_t(-10)));
  PutPixel(p, 2, 1, std::bit_cast<uint32_t>(int32_t(-13)));
  SampleLayer l = Layer(p, 4, 4);
  l.value_kind = 2;
  // -11.5 + 0.5 = -11, truncated toward zero.
  EXPECT_EQ(std::bit_cast<int32_t>(sample_layer_bilinear(&l, At(1) + 0x8000, At(1))), -11);
  l.value_kind = 3;
  PutPixel(p, 1, 1, std::bit_cast<uint32_t>(1.0f));
  PutPixel(p, 2, 1, std::bit_cast<uint32_t>(2.0f));
  EXPECT_FLOAT_EQ(std::bit_cast<float>(sample_layer_bilinear(&l, At(1) + 0x4000, At(1))), 1.25f);
  l.value_kind = 5;
  PutPixel(p, 1, 1, (100u << 20) | (1000u << 10) | 2u);
  PutPixel(p, 2, 1, (200u << 20) | (0u << 10) | 4u);
  EXPECT_EQ(sample_layer_bilinear(&l, At(1) + 0x8000, At(1)), (150u << 20) | (500u << 10) | 3u);
  l.value_kind = 1;  // two 16-bit halves
  PutPixel(p, 1, 1, (100u << 16) | 1000u);
  PutPixel(p, 2, 1, (300u << 16) | 0u);
  EXPECT_EQ(sample_layer_bilinear(&l, At(1) + 0x8000, At(1)), (200u << 16) | 500u);
}

// A plane named by its selector is interpolated by its own pixel kind: a
// depth word 255 beside 256 is 256 half way, never a byte-wise blend.
TEST_F(SamplingTest, AnyPlaneSamplesByItsOwnKind) {
  PicturePtr colour(NewPlane(4, 4)), depth(NewPlane(4, 4, 0, kPixelInt32));
  PicturePtr wet(NewPlane(4, 4, 0, kPixelFloat));
  PutPixel(colour, 1, 1, 0x80204060);
  PutPixel(colour, 2, 1, 0x00406080);
  PutPixel(depth, 1, 1, 255);
  PutPixel(depth, 2, 1, 256);
  PutPixel(wet, 1, 1, std::bit_cast<uint32_t>(1.0f));
  PutPixel(wet, 2, 1, std::bit_cast<uint32_t>(2.0f));
  SampleLayer l = Layer(colour, 4, 4);
  l.depth = depth;
  l.wet = wet;
  struct Case {
    int16_t selector;
    int32_t dx;
    uint32_t want;
  } const cases[] = {
      {kPlaneColour, 0x8000, 0x40305070u},  // the transparency byte kept
      {kPlaneDepth, 0x8000, 256u},
      {kPlaneDepth, 0, 255u},
      {kPlaneWetPaint, 0x4000, std::bit_cast<uint32_t>(1.25f)},
  };
  for (const Case& c : cases) {
    bool ok = false;
    EXPECT_EQ(sample_plane_bilinear(&l, c.selector, At(1) + c.dx, At(1), &ok), c.want)
        << c.selector << " " << c.dx;
    EXPECT_TRUE(ok);
  }
  for (int16_t none : {kPlaneWetLayer, kPlaneColourRead, kPlaneCanvasUnder}) {
    bool ok = true;
    EXPECT_EQ(sample_plane_bilinear(&l, none, At(1), At(1), &ok), 0u) << none;
    EXPECT_FALSE(ok) << none;
  }
}

TEST_F(SamplingTest, Bicubic) {
  uint32_t flat[4][4];
  for (auto& row : flat)
    for (auto& v : row) v = 0x80402010;
  for (uint16_t f : {uint16_t(0), uint16_t(0x1234), uint16_t(0x8000), uint16_t(0xFFFF)})
    EXPECT_EQ(bicubic_argb(flat, f, uint16_t(0xFFFF - f)), 0x80402010u) << f;
  // A step at the first tap overshoots: clamped to 0 and 255.
  uint32_t down[4][4], up[4][4];
  for (int i = 0; i < 4; ++i) {
    down[i][0] = 0x00FF00FF;
    up[i][0] = 0;
    for (int j = 1; j < 4; ++j) {
      down[i][j] = 0;
      up[i][j] = 0x00FF00FF;
    }
  }
  EXPECT_EQ(bicubic_argb(down, 0x8000, 0), 0u);         // undershoot clamped
  EXPECT_EQ(bicubic_argb(up, 0x8000, 0), 0x00FF00FFu);  // overshoot clamped
  // 10-bit fields: flat taps come back, a step clamps to 0 and 1023.
  uint32_t flat10[4][4], down10[4][4], up10[4][4];
  const uint32_t field10 = (100u << 20) | (1000u << 10) | 2u;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      flat10[i][j] = field10;
      down10[i][j] = j == 0 ? 0x3FF003FFu : 0u;
      up10[i][j] = j == 0 ? 0u : 0x3FF003FFu;
    }
  }
  EXPECT_EQ(bicubic_rgb10(flat10, 0x1234, 0x4321), field10);
  EXPECT_EQ(bicubic_rgb10(down10, 0x8000, 0), 0u);
  EXPECT_EQ(bicubic_rgb10(up10, 0x8000, 0), 0x3FF003FFu);
  // Float and unsigned kinds honour the plane's range.
  uint32_t f4[4][4];
  for (auto& row : f4) {
    row[0] = std::bit_cast<uint32_t>(0.0f);
    row[1] = row[2] = row[3] = std::bit_cast<uint32_t>(1.0f);
  }
  EXPECT_EQ(bicubic_float(f4, 0x8000, 0, 0.0, 1.0), 1.0f);
  EXPECT_FLOAT_EQ(bicubic_float(f4, 0x8000, 0, 0.0, 2.0), 1.0625f);
  EXPECT_EQ(bicubic_uint(flat, 0x4000, 0x4000, 0, 1000.0), 1000u);
  // Without the table the samplers do not run.
  SetCubicWeightTable(nullptr);
  EXPECT_EQ(bicubic_argb(flat, 0, 0), 0u);
}

TEST_F(SamplingTest, BicubicSamplersOverTiles) {
  PicturePtr c(NewPlane(300, 20, 0x00406080));
  PicturePtr d(NewPlane(300, 20, 7, kPixelInt32, 0, 100));
  SampleLayer l = Layer(c, 300, 20);
  l.depth = d;
  // Constant planes: the constant, inside a tile and across column 239.
  for (int x : {10, 237, 238, 239, 240, 299}) {
    EXPECT_EQ(sample_color_bicubic(&l, At(x) + 0x1234, At(5)), 0x00406080u) << x;
    EXPECT_EQ(sample_depth_bicubic(&l, At(x) + 0x1234, At(5)), 7u) << x;
  }
  // A centre gives that pixel.
  PutPixel(c, 238, 10, 0x00FF0000);
  EXPECT_EQ(sample_color_bicubic(&l, At(238), At(10)), 0x00FF0000u);
  // No wet plane: 0.
  bool ok = true;
  EXPECT_EQ(sample_wet_bicubic(&l, At(3), At(3), &ok), 0u);
  EXPECT_FALSE(ok);
}

TEST_F(SamplingTest, MissingTileIsReportedNotSampled) {
  TilePicture* bad = CreateTilePicture(-1, 4, 0, kPixelARGB, 0, 0);  // set-up failed
  PicturePtr hold(bad);
  SampleLayer l = Layer(bad, 4, 4);
  bool ok = true;
  EXPECT_EQ(sample_tile_store(&l, At(1), At(1), &ok), 0u);
  EXPECT_FALSE(ok);
  int16_t out[3] = {-1, -1, -1};
  EXPECT_FALSE(sample_layer_rgb12(&l, At(1), At(1), out));
  EXPECT_EQ(out[0], -1);
}

TEST_F(SamplingTest, SamplesAreTheSameOnAnyThreadCount) {
  constexpr int kW = 500, kH = 260;
  PicturePtr p(NewPlane(kW, kH));
  tiletest::FillPattern(p, kW, kH, 7);
  SampleLayer l = Layer(p, kW, kH);
  constexpr int kN = 20000;
  auto run = [&](int threads) {
    std::vector<uint32_t> out(kN);
#pragma omp parallel for num_threads(threads) schedule(static, 64)
    for (int i = 0; i < kN; ++i) {
      const int32_t x = int32_t((uint32_t(i) * 2654435761u) % uint32_t(kW * 65536));
      const int32_t y =
          int32_t((uint32_t(i) * 40503u * 65536u + uint32_t(i)) % uint32_t(kH * 65536));
      out[size_t(i)] = (i & 1) ? sample_tile_store(&l, x, y) : sample_color_bicubic(&l, x, y);
    }
    return out;
  };
  const auto one = run(1);
  EXPECT_EQ(run(std::max(2, omp_get_max_threads())), one);
}

// A run of samples in one tile reads it in place through the thread's note
// of that tile; whatever happens to the tile between two samples, the next
// sample reads the cell's own pixels.
TEST_F(SamplingTest, SamplesFollowTheirCellWhenItsTileChanges) {
  constexpr int kW = 480, kH = 480;
  // Pixel (300, 100), inside cell (1, 0), and its right and lower neighbours.
  constexpr int kX = 300, kY = 100;
  const int32_t x = At(kX) + 0x4000, y = At(kY) + 0x2000;
  auto expect_salt = [&](TilePicture* p, uint32_t salt, const char* step) {
    SampleLayer l = Layer(p, kW, kH);
    std::vector<uint32_t> flat(size_t(kW) * kH);
    for (int j = kY; j <= kY + 1; ++j)
      for (int i = kX; i <= kX + 1; ++i) flat[size_t(j) * kW + size_t(i)] = Pattern(i, j, salt);
    EXPECT_EQ(sample_tile_store(&l, x, y), FlatBilinear(flat, kW, kH, x, y)) << step;
    // The 4 x 4 neighbourhood's way: a centre gives that pixel.
    EXPECT_EQ(sample_color_bicubic(&l, At(kX), At(kY)), Pattern(kX, kY, salt)) << step;
  };
  PicturePtr live(NewPlane(kW, kH));
  FillPattern(live, kW, kH, 1);
  expect_salt(live, 1, "first read");
  expect_salt(live, 1, "read through the note");

  // Written in place between two samples.
  FillPattern(live, kW, kH, 2);
  expect_salt(live, 2, "rewritten");

  // Written back and its tile reused for another picture's cells.
  SetBudget(8);
  ASSERT_TRUE(FlushTile(m_, live->slots[1].tile.load(), true));
  {
    PicturePtr other(NewPlane(kW * 4, kH));
    FillPattern(other, kW * 4, kH, 9);
  }
  expect_salt(live, 2, "reloaded");

  // An undo exchange moves tiles between cells without resetting them.
  SetBudget(64);
  PicturePtr saved(NewTilePicture(kW, kH, live));
  ASSERT_TRUE(CopyTilesForUndo(live, false, saved, 0, 1, 0, 1));
  FillPattern(live, kW, kH, 3);
  expect_salt(live, 3, "before the exchange");
  TileRect update{32767, 32767, -32767, -32767};
  ASSERT_EQ(ExchangeSavedTiles(live, saved, false, &update), 1);
  expect_salt(live, 2, "exchanged back");
  expect_salt(saved, 3, "the copy after the exchange");

  // The grid grows by a column on the left: every cell moves one to the right.
  expect_salt(live, 2, "before the resize");
  ASSERT_TRUE(ResizeTileGrid(live, 0, 1, 0, 0));
  SampleLayer wide = Layer(live, kW + kTileSize, kH);
  EXPECT_EQ(sample_color_bicubic(&wide, At(kX), At(kY)), Pattern(kX - kTileSize, kY, 3));
  EXPECT_EQ(sample_color_bicubic(&wide, At(kX + kTileSize), At(kY)), Pattern(kX, kY, 2));
}

// Eight threads sample runs along rows of a 25-tile picture through an
// 8-tile budget: tiles other threads are reading through their notes are
// taken away and given to other cells meanwhile, and every sample must still
// be the one of the flat pixels.
TEST_F(SamplingTest, ConcurrentSampleRunsUnderATinyBudget) {
  constexpr int kSize = 1200;
  SetBudget(64);
  PicturePtr p(NewPlane(kSize, kSize));
  FillPattern(p, kSize, kSize, 5);
  std::vector<uint32_t> flat(size_t(kSize) * kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) flat[size_t(y) * kSize + size_t(x)] = Pattern(x, y, 5);
  SetBudget(8);
  free_mem(m_, int32_t(m_->tile_count.load() - 8) * kTileRecordBytes);
  ASSERT_EQ(m_->tile_count.load(), 8u);
  SampleLayer l = Layer(p, kSize, kSize);
  std::atomic<int> bad{0};
#pragma omp parallel num_threads(8)
  {
    uint32_t seed = 777u + uint32_t(omp_get_thread_num()) * 7919u;
    for (int run = 0; run < 150; ++run) {
      seed = seed * 1664525u + 1013904223u;
      int32_t x = int32_t(seed % uint32_t((kSize - 100) * 65536));
      const int32_t y = int32_t((seed >> 7) % uint32_t(kSize * 65536));
      for (int i = 0; i < 200; ++i, x += 24248) {  // 0.37 pixel steps
        bool ok = false;
        if (sample_tile_store(&l, x, y, &ok) != FlatBilinear(flat, kSize, kSize, x, y) || !ok)
          bad.fetch_add(1);
      }
    }
  }
  EXPECT_EQ(bad.load(), 0);
  EXPECT_EQ(GetTileIOError(m_), 0);
}

// --- Single pixels -----------------------------------------------------------

TEST_F(SamplingTest, LayerPixelWrapsOrClamps) {
  PicturePtr p(NewPlane(6, 5));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) PutPixel(p, x, y, uint32_t(y * 16 + x));
  SampleLayer l = Layer(p, 6, 5);
  EXPECT_EQ(get_layer_pixel(&l, kPlaneColour, -1, -1), 0u);  // (0, 0)
  l.repeat_on = 1;
  l.repeat_mode = kRepeatPlain;
  EXPECT_EQ(get_layer_pixel(&l, kPlaneColour, -1, -1), uint32_t(4 * 16 + 5));  // (w-1, h-1)
  l.repeat_mode = kRepeatRowsShifted;
  l.repeat_offset = 2;
  EXPECT_EQ(get_layer_pixel(&l, kPlaneColour, 1, 5), uint32_t(0 * 16 + 3));
  // Another selector, or an empty plane, reads 0 and writes nothing.
  EXPECT_EQ(get_layer_pixel(&l, kPlaneColourRead, 1, 1), 0u);
  EXPECT_FALSE(set_layer_pixel(&l, kPlaneDepth, 1, 1, 5));
  EXPECT_EQ(get_layer_pixel(nullptr, kPlaneColour, 1, 1), 0u);
  // Writing wraps the same way.
  ASSERT_TRUE(set_layer_color_pixel(&l, 7, 5, 0xABCDEF));  // (7,5) -> (3,0)... shifted
  int16_t x = 7, y = 5;
  wrap_layer_point(&l, &x, &y);
  EXPECT_EQ(GetPicturePixel(p, y, x), 0xABCDEFu);
}

TEST_F(SamplingTest, WetPlaneZeroReadsAsNoWetPaint) {
  PicturePtr c(NewPlane(4, 4));
  PicturePtr w(NewPlane(4, 4, 0));
  SampleLayer l = Layer(c, 4, 4);
  l.wet = w;
  EXPECT_EQ(get_layer_pixel(&l, kPlaneWetPaint, 1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(get_layer_plane_pixel(&l, kPlaneWetPaint, 1, 1), 0u);
  PutPixel(w, 1, 1, 0x12);
  EXPECT_EQ(get_layer_pixel(&l, kPlaneWetPaint, 1, 1), 0x12u);
}

TEST_F(SamplingTest, FivePointMeans) {
  PicturePtr c(NewPlane(12, 12, 0));
  PicturePtr d(NewPlane(12, 12, 0x00010000 | 4, kPixelInt32));
  SampleLayer l = Layer(c, 12, 12);
  l.depth = d;
  PutPixel(c, 6, 8, 0x77020000);  // (x, y + 2): red 2
  // Below 1.5 pixels: one point, as read.
  EXPECT_EQ(get_layer_color_pixel_avg(&l, 6, 8, 0x17FFF), 0x77020000u);
  EXPECT_EQ(get_layer_color_pixel_avg(&l, 6, 6, 0x17FFF), 0u);
  // 3 pixels: points 2 apart; reds 0, 0, 0, 0, 2 average to 1, top byte 0.
  EXPECT_EQ(get_layer_color_pixel_avg(&l, 6, 6, 0x30000), 0x00010000u);
  // 1.5 pixels: points 1 apart miss the red one.
  EXPECT_EQ(get_layer_color_pixel_avg(&l, 6, 6, 0x18000), 0u);
  EXPECT_EQ(five_point_step(0x18000), 1);
  EXPECT_EQ(five_point_step(0x30000), 2);
  // Depth: whole word below the threshold, mean of the low 16 bits above.
  EXPECT_EQ(get_layer_depth_avg(&l, 3, 3, 0x10000), 0x00010004u);
  PutPixel(d, 3, 4, 9);
  EXPECT_EQ(get_layer_depth_avg(&l, 3, 3, 0x18000), uint32_t((4 * 4 + 9) / 5));
}

}  // namespace
