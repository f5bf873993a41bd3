#include "rip/DTPlaceRaster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "rip/DTShapeProcs.h"

namespace dt_place_raster_test {

// A top-down 32-bit buffer sized exactly (so ASan sees any write past it)
// whose top bytes count up, so a changed top byte shows.
class Pixels {
 public:
  Pixels(int w, int h, uint32_t colour = 0) : w_(w), pixels_(size_t(w * h)) {
    for (size_t i = 0; i < pixels_.size(); ++i) pixels_[i] = (uint32_t(i & 0xFF) << 24) | colour;
    init_pixmap(&bitmap_, pixels_.data(), w * 4, w, h, 32, 4, true, 0);
    before_ = pixels_;
  }
  const RasterBitmap& bitmap() const { return bitmap_; }
  uint32_t at(int x, int y) const { return pixels_[size_t(y * w_ + x)]; }
  // White drawn over black: the blue byte is the weight.
  int blue(int x, int y) const { return int(at(x, y) & 0xFF); }
  int top(int x, int y) const { return int(at(x, y) >> 24); }
  bool unchanged() const { return pixels_ == before_; }
  bool top_bytes_kept() const {
    for (size_t i = 0; i < pixels_.size(); ++i)
      if ((pixels_[i] >> 24) != (before_[i] >> 24)) return false;
    return true;
  }
  double blue_area() const {
    double sum = 0;
    for (uint32_t p : pixels_) sum += double(p & 0xFF) / 255.0;
    return sum;
  }
  const std::vector<uint32_t>& all() const { return pixels_; }

 private:
  int w_;
  std::vector<uint32_t> pixels_, before_;
  RasterBitmap bitmap_;
};

constexpr uint32_t kWhite = 0x00FFFFFF;

// A contour of straight sides (controls on the anchors).
std::unique_ptr<DTShape> Polygon(std::vector<DTPoint> corners, bool open = false) {
  auto s = std::make_unique<DTShape>();
  const int n = int(corners.size());
  EXPECT_TRUE(shape_alloc_points(s.get(), int16_t(n)));
  s->flags = kDTShapeDefaultBit | (open ? kDTShapeOpen : 0u);
  for (int i = 0; i < n; ++i) {
    const DTPoint p = corners[size_t(i)], q = corners[size_t((i + 1) % n)];
    s->points[i] = DTShapePoint{kDTPointCubic, p, p, q};
  }
  s->points[n] = s->points[0];
  s->fill_colour = kWhite;
  return s;
}

std::unique_ptr<DTShape> Rect(float l, float t, float r, float b) {
  return Polygon({{l, t}, {r, t}, {r, b}, {l, b}});
}

// n cubic arc pieces.
std::unique_ptr<DTShape> Circle(DTPoint c, float radius, int n) {
  auto s = std::make_unique<DTShape>();
  EXPECT_TRUE(shape_alloc_points(s.get(), int16_t(n)));
  s->flags = kDTShapeDefaultBit;
  const double step = 2 * M_PI / n, k = 4.0 / 3.0 * std::tan(step / 4) * radius;
  for (int i = 0; i < n; ++i) {
    const double a = i * step, b = (i + 1) * step;
    const DTPoint p{float(c.x + radius * std::cos(a)), float(c.y + radius * std::sin(a))};
    const DTPoint q{float(c.x + radius * std::cos(b)), float(c.y + radius * std::sin(b))};
    s->points[i] = DTShapePoint{kDTPointCubic,
                                p,
                                {float(p.x - k * std::sin(a)), float(p.y + k * std::cos(a))},
                                {float(q.x + k * std::sin(b)), float(q.y - k * std::cos(b))}};
  }
  s->points[n] = s->points[0];
  s->fill_colour = kWhite;
  return s;
}

DTShape* WithBounds(DTShape* s) {
  EXPECT_TRUE(shape_compute_bounds(s));
  return s;
}

DTMatrix Identity() {
  DTMatrix m;
  set_affine_transform(&m, 1, 0, 0, 1, 0, 0);
  return m;
}

IntRect Whole(const Pixels& p) {
  return {0, 0, p.bitmap().width, p.bitmap().height};
}

// Moves every point and notes the reference point it was given.
class ShiftPlacement : public DTPointPlacement {
 public:
  explicit ShiftPlacement(DTPoint by) : by_(by) {}
  DTPoint MapPoint(DTPoint p, DTPoint reference) const override {
    seen = reference;
    return p + by_;
  }
  mutable DTPoint seen{0, 0};

 private:
  DTPoint by_;
};

// Bends the x axis into a parabola through (10, 0).
class BendPlacement : public DTPointPlacement {
 public:
  DTPoint MapPoint(DTPoint p, DTPoint) const override {
    return {p.x, p.y + 0.04f * (p.x - 10) * (p.x - 10)};
  }
};

// Places whole-numbered x only, as a map that breaks down between samples.
class BrokenPlacement : public DTPointPlacement {
 public:
  DTPoint MapPoint(DTPoint p, DTPoint) const override {
    return p.x == std::floor(p.x) ? p : DTPoint{NAN, NAN};
  }
};

// The real converter, made to refuse its begin or its edges.
class FailingConverter : public CScanConverterBase {
 public:
  bool fail_begin = false;
  bool fail_edges = false;
  int edges = 0;
  bool begin(uint8_t rule, int32_t w, int32_t h) override {
    return !fail_begin && real.begin(rule, w, h);
  }
  bool add_edge(int32_t x0, int32_t y0, int32_t x1, int32_t y1) override {
    ++edges;
    return !fail_edges && real.add_edge(x0, y0, x1, y1);
  }
  bool add_edge_float(float x0, float y0, float x1, float y1) override {
    ++edges;
    return !fail_edges && real.add_edge_float(x0, y0, x1, y1);
  }
  bool render(void* context, ScanSpanProc proc) override { return real.render(context, proc); }
  CScanConverter real;
};

TEST(DTPlacementMap, RectanglesGoThroughThePlacementThenTheOffset) {
  ShiftPlacement shift({10, 0});
  BendPlacement bend;
  DTPlacementMap shifted{&shift, {0, 3}, {7, 7}};
  DTRect r{1, 1, 4, 2};
  placement_map_rect(&shifted, &r);
  EXPECT_EQ(r.left, 11);
  EXPECT_EQ(r.top, 4);
  EXPECT_EQ(r.right, 14);
  EXPECT_EQ(r.bottom, 5);
  EXPECT_EQ(shift.seen, (DTPoint{7, 7}));

  // The 4 x 4 samples: x 1, 7, 13, 19 bent by 3.24, 0.36, 0.36, 3.24.
  DTPlacementMap bent{&bend, {0, 0}, {0, 0}};
  r = DTRect{1, 0, 19, 1};
  placement_map_rect(&bent, &r);
  EXPECT_FLOAT_EQ(r.top, 0.36f);
  EXPECT_FLOAT_EQ(r.bottom, 4.24f);

  DTRect empty;
  empty_float_rect(&empty);
  placement_map_rect(&shifted, &empty);
  EXPECT_TRUE(float_rect_is_empty(empty));
  EXPECT_EQ(empty.left, 1e38f);
}

TEST(RenderPlacedShape, FillsThroughTheKernelWithExactEdgesAndKeepsTopBytes) {
  CScanConverter sc;
  Pixels p(16, 12);
  auto s = Rect(2, 2, 8.5f, 8);
  ASSERT_TRUE(render_placed_shape(&sc, WithBounds(s.get()), 0, nullptr, Identity(), p.bitmap(),
                                  Whole(p), false, false));
  EXPECT_EQ(p.at(4, 4) & 0xFFFFFF, kWhite);
  EXPECT_NEAR(p.blue(8, 4), 128, 1);
  EXPECT_EQ(p.blue(9, 4), 0);
  EXPECT_EQ(p.blue(4, 8), 0);
  EXPECT_NEAR(p.blue_area(), 6.5 * 6, 0.1);
  EXPECT_TRUE(p.top_bytes_kept());

  // Inverting the top bytes for the while gives the same colours and puts
  // them back.
  Pixels q(16, 12);
  ASSERT_TRUE(
      render_placed_shape(&sc, s.get(), 0, nullptr, Identity(), q.bitmap(), Whole(q), true, true));
  EXPECT_EQ(q.all(), p.all());

  // The method goes through its kernel: 11 multiplies (kernel 11 would darken).
  Pixels grey(16, 12, 0x808080);
  s->fill_colour = 0x808080;
  ASSERT_TRUE(render_placed_shape(&sc, s.get(), 11, nullptr, Identity(), grey.bitmap(), Whole(grey),
                                  false, false));
  EXPECT_NEAR(grey.blue(4, 4), 64, 1);
  EXPECT_EQ(grey.blue(12, 4), 128);
}

TEST(RenderPlacedShape, MaskModeWritesTransparencyAndLeavesTheColours) {
  CScanConverter sc;
  Pixels p(16, 12, 0x123456);
  auto s = Rect(2, 2, 8.5f, 8);
  s->fill_opacity = 0.5f;  // the mask takes the coverage only
  ASSERT_TRUE(render_placed_shape(&sc, WithBounds(s.get()), 0, nullptr, Identity(), p.bitmap(),
                                  Whole(p), true, false));
  EXPECT_EQ(p.top(4, 4), 0);
  EXPECT_EQ(p.top(8, 4), 127);  // coverage 0x8000
  EXPECT_EQ(p.top(9, 4), 9 + 4 * 16);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_EQ(p.at(x, y) & 0xFFFFFF, 0x123456u);
}

TEST(RenderPlaced, OpacityZeroDrawsNothingInEveryMode) {
  CScanConverter sc;
  auto s = Rect(2, 2, 9, 9);
  WithBounds(s.get());
  s->fill_opacity = 0;
  s->stroke_opacity = 0;
  const DTPoint corners[4] = {{2, 2}, {9, 2}, {9, 9}, {2, 9}};
  for (int mode = 0; mode < 6; ++mode) {
    Pixels p(12, 12);
    bool ok = false;
    switch (mode) {
      case 0:
      case 1:
      case 2:
        ok = render_placed_shape(&sc, s.get(), 0, nullptr, Identity(), p.bitmap(), Whole(p),
                                 mode > 0, mode > 1);
        break;
      case 3:
        ok =
            render_placed_shape_prepared(&sc, s.get(), mode == 3, 0, nullptr, Identity(),
                                         p.bitmap(), Whole(p), nullptr, IntRect{}, kWhite, 1.0f, 0);
        break;
      case 4:
        ok = render_quad(&sc, DTRect{2, 2, 9, 9}, corners, kWhite, 0.0f, 0, Identity(), p.bitmap(),
                         Whole(p));
        break;
      default:
        ok = render_rect_frame_mapped(&sc, DTRect{2, 2, 9, 9}, nullptr, 2, 2, kWhite, 0.0f, 0,
                                      Identity(), p.bitmap(), Whole(p));
    }
    EXPECT_TRUE(ok) << mode;
    EXPECT_TRUE(p.unchanged()) << mode;
  }
}

TEST(RenderPlacedShape, AnOpenContourFillsAsIfClosed) {
  CScanConverter sc;
  const std::vector<DTPoint> triangle = {{1, 1}, {14, 3}, {5, 11}};
  auto open = Polygon(triangle, true), closed = Polygon(triangle);
  Pixels a(16, 12), b(16, 12);
  ASSERT_TRUE(render_placed_shape(&sc, WithBounds(open.get()), 0, nullptr, Identity(), a.bitmap(),
                                  Whole(a), false, false));
  ASSERT_TRUE(render_placed_shape(&sc, WithBounds(closed.get()), 0, nullptr, Identity(), b.bitmap(),
                                  Whole(b), false, false));
  EXPECT_EQ(a.all(), b.all());
  EXPECT_NEAR(a.blue_area(), 0.5 * std::abs(13 * 10 - 2 * 4), 0.2);
}

TEST(RenderPlacedShape, TheEvenOddFlagEmptiesANestedContourAndCurvesAreFlattened) {
  CScanConverter sc;
  for (bool even_odd : {false, true}) {
    auto outer = Rect(0, 0, 16, 16);
    ASSERT_TRUE(shape_add_child(outer.get(), Rect(4, 4, 12, 12).release()));
    if (even_odd) outer->flags |= kDTShapeEvenOdd;
    Pixels p(16, 16);
    ASSERT_TRUE(render_placed_shape(&sc, WithBounds(outer.get()), 0, nullptr, Identity(),
                                    p.bitmap(), Whole(p), false, false));
    EXPECT_EQ(p.blue(8, 8), even_odd ? 0 : 255);
    EXPECT_EQ(p.blue(2, 2), 255);
  }
  auto circle = Circle({16, 16}, 10, 8);
  Pixels p(32, 32);
  ASSERT_TRUE(render_placed_shape(&sc, WithBounds(circle.get()), 0, nullptr, Identity(), p.bitmap(),
                                  Whole(p), false, false));
  EXPECT_NEAR(p.blue_area(), M_PI * 100, M_PI);
  EXPECT_EQ(p.blue(16, 16), 255);
  EXPECT_EQ(p.blue(16, 4), 0);
}

TEST(RenderPlacedShape, PointsGoThroughThePlacementTheOffsetAndTheMatrix) {
  CScanConverter sc;
  ShiftPlacement shift({10, 0});
  const DTPlacementMap map{&shift, {0, 3}, {7, 7}};
  DTMatrix m;
  set_affine_transform(&m, 2, 0, 0, 2, 1, 0);
  auto s = Rect(1, 1, 3, 3);
  Pixels p(32, 16);
  // (1, 1)-(3, 3) -> (11, 4)-(13, 6) -> (23, 8)-(27, 12).
  ASSERT_TRUE(render_placed_shape(&sc, WithBounds(s.get()), 0, &map, m, p.bitmap(), Whole(p), false,
                                  false));
  EXPECT_NEAR(p.blue_area(), 16, 0.01);
  EXPECT_EQ(p.blue(23, 8), 255);
  EXPECT_EQ(p.blue(26, 11), 255);
  EXPECT_EQ(shift.seen, (DTPoint{7, 7}));
}

TEST(RenderPlacedShape, DrawsOnlyInsideTheClipAndTheBuffer) {
  CScanConverter sc;
  auto s = Rect(-5, -5, 30, 30);
  WithBounds(s.get());
  {
    Pixels p(16, 12);  // a clip larger than the buffer
    ASSERT_TRUE(render_placed_shape(&sc, s.get(), 0, nullptr, Identity(), p.bitmap(),
                                    IntRect{-100, -100, 100, 100}, false, false));
    EXPECT_NEAR(p.blue_area(), 16 * 12, 0.01);
  }
  {
    Pixels p(16, 12);
    ASSERT_TRUE(render_placed_shape(&sc, s.get(), 0, nullptr, Identity(), p.bitmap(),
                                    IntRect{4, 3, 9, 7}, false, false));
    EXPECT_NEAR(p.blue_area(), 5 * 4, 0.01);
    EXPECT_EQ(p.blue(4, 3), 255);
    EXPECT_EQ(p.blue(9, 3), 0);
  }
  {
    Pixels p(16, 12);  // bounds that miss the clip: success, nothing drawn
    auto far = Rect(40, 40, 50, 50);
    EXPECT_TRUE(render_placed_shape(&sc, WithBounds(far.get()), 0, nullptr, Identity(), p.bitmap(),
                                    Whole(p), false, false));
    EXPECT_TRUE(p.unchanged());
  }
}

TEST(RenderPlacedCoverage, UnitesAtFullOpacityWhateverTheShapeSays) {
  CScanConverter sc;
  std::vector<uint8_t> bytes(8 * 4, 0);
  RasterBitmap bitmap;
  init_pixmap(&bitmap, bytes.data(), 8, 8, 4, 8, 1, true, 0);
  auto s = Rect(1, 1, 4.5f, 3);
  s->fill_opacity = 0.25f;
  s->stroke_opacity = 0.25f;
  WithBounds(s.get());
  ASSERT_TRUE(
      render_placed_coverage(&sc, s.get(), nullptr, Identity(), bitmap, IntRect{0, 0, 8, 4}));
  EXPECT_EQ(bytes[2 * 8 + 2], 255);
  EXPECT_EQ(bytes[2 * 8 + 4], 128);
  EXPECT_EQ(bytes[2 * 8 + 5], 0);
  EXPECT_EQ(bytes[0 * 8 + 2], 0);
  EXPECT_EQ(s->fill_opacity, 0.25f);
  ASSERT_TRUE(
      render_placed_coverage(&sc, s.get(), nullptr, Identity(), bitmap, IntRect{0, 0, 8, 4}));
  EXPECT_EQ(bytes[2 * 8 + 4], 192);
  EXPECT_EQ(bytes[2 * 8 + 2], 255);
}

TEST(RenderPlacedShapePrepared, LaysTheSecondColourUnderAndTheViewBringsTheColourBack) {
  CScanConverter sc;
  // The view is 4 x 2 bytes but its rectangle claims more: only its bytes count.
  std::vector<uint8_t> bytes(4 * 2, 255);
  RasterBitmap second;
  init_pixmap(&second, bytes.data(), 4, 4, 2, 8, 1, true, 0);
  for (bool stroke : {false, true}) {
    auto s = Rect(0, 0, 8, 2);
    s->fill_colour = 0x00FF0000;
    s->stroke_colour = 0x000000FF;
    WithBounds(s.get());
    Pixels p(8, 2);
    ASSERT_TRUE(render_placed_shape_prepared(&sc, s.get(), stroke, 0, nullptr, Identity(),
                                             p.bitmap(), Whole(p), &second, IntRect{2, 0, 100, 2},
                                             0x0000FF00, 1.0f, 0));
    const uint32_t colour = stroke ? 0x0000FFu : 0xFF0000u;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 8; ++x)
        EXPECT_EQ(p.at(x, y) & 0xFFFFFF, x >= 2 && x < 6 ? colour : 0x00FF00u) << x << stroke;
    EXPECT_TRUE(p.top_bytes_kept());
  }
  RasterBitmap wrong;  // a 32-bit view where bytes are wanted
  uint32_t word = 0;
  init_pixmap(&wrong, &word, 4, 1, 1, 32, 4, true, 0);
  auto s = Rect(0, 0, 8, 2);
  Pixels p(8, 2);
  EXPECT_FALSE(render_placed_shape_prepared(&sc, WithBounds(s.get()), false, 0, nullptr, Identity(),
                                            p.bitmap(), Whole(p), &wrong, IntRect{0, 0, 1, 1}, 0,
                                            1.0f, 0));
  EXPECT_TRUE(p.unchanged());
}

TEST(RenderQuad, FillsEitherWindingAndMappedSidesFollowTheCurve) {
  CScanConverter sc;
  const DTPoint diamond[4] = {{10, 5}, {15, 10}, {10, 15}, {5, 10}};
  const DTPoint reversed[4] = {{5, 10}, {10, 15}, {15, 10}, {10, 5}};
  const DTRect box{5, 5, 15, 15};
  Pixels a(20, 20), b(20, 20), c(20, 20);
  ASSERT_TRUE(render_quad(&sc, box, diamond, kWhite, 1.0f, 0, Identity(), a.bitmap(), Whole(a)));
  ASSERT_TRUE(render_quad(&sc, box, reversed, kWhite, 1.0f, 0, Identity(), b.bitmap(), Whole(b)));
  ASSERT_TRUE(render_quad_mapped(&sc, box, diamond, kWhite, 1.0f, 0, nullptr, Identity(),
                                 c.bitmap(), Whole(c)));
  EXPECT_NEAR(a.blue_area(), 50, 0.1);
  EXPECT_EQ(a.all(), b.all());
  EXPECT_EQ(a.all(), c.all());

  // A strip 2 high along x, bent into a parabola 4 deep: in the middle it
  // lies on rows 0-1, where its straight chords would have left it at 4-5.
  BendPlacement bend;
  const DTPlacementMap map{&bend, {0, 0}, {0, 0}};
  const DTPoint strip[4] = {{0, 0}, {20, 0}, {20, 2}, {0, 2}};
  Pixels d(20, 8);
  ASSERT_TRUE(render_quad_mapped(&sc, DTRect{0, 0, 20, 2}, strip, kWhite, 1.0f, 0, &map, Identity(),
                                 d.bitmap(), Whole(d)));
  EXPECT_GE(d.blue(10, 0), 200);  // sides within a quarter pixel of the curve
  EXPECT_GE(d.blue(10, 1), 250);
  EXPECT_EQ(d.blue(10, 4), 0);
  EXPECT_GE(d.blue(0, 4), 200);
  EXPECT_NEAR(d.blue_area(), 40, 2.0);

  // Sides whose middles cannot be placed are drawn as their chords.
  BrokenPlacement broken;
  const DTPlacementMap broken_map{&broken, {0, 0}, {0, 0}};
  const DTPoint box_corners[4] = {{3, 2}, {16, 2}, {16, 7}, {3, 7}};
  Pixels e(20, 8), f(20, 8);
  ASSERT_TRUE(render_quad_mapped(&sc, DTRect{3, 2, 16, 7}, box_corners, kWhite, 1.0f, 0,
                                 &broken_map, Identity(), e.bitmap(), Whole(e)));
  ASSERT_TRUE(render_quad(&sc, DTRect{3, 2, 16, 7}, box_corners, kWhite, 1.0f, 0, Identity(),
                          f.bitmap(), Whole(f)));
  EXPECT_EQ(e.all(), f.all());
  EXPECT_NEAR(e.blue_area(), 13 * 5, 0.01);
}

TEST(RenderRectFrameMapped, PaintsEachFramePixelOnce) {
  CScanConverter sc;
  struct Case {
    float bx, by;
    int pixels;
  } cases[] = {{2, 3, 16 * 12 - 12 * 6}, {10, 1, 16 * 12}, {-1, 2, 16 * 2 * 2}};
  for (const Case& k : cases) {
    Pixels p(20, 16);
    ASSERT_TRUE(render_rect_frame_mapped(&sc, DTRect{2, 2, 18, 14}, nullptr, k.bx, k.by, kWhite,
                                         0.5f, 0, Identity(), p.bitmap(), Whole(p)));
    // Half opacity everywhere it painted: a corner painted twice would show.
    int painted = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 20; ++x) {
        const int v = p.blue(x, y);
        if (v == 0) continue;
        ++painted;
        EXPECT_NEAR(v, 128, 1) << x << " " << y << " " << k.bx;
      }
    EXPECT_EQ(painted, k.pixels) << k.bx;
  }
  Pixels p(20, 16);
  ASSERT_TRUE(render_rect_frame_mapped(&sc, DTRect{2, 2, 18, 14}, nullptr, 2, 3, kWhite, 1.0f, 0,
                                       Identity(), p.bitmap(), Whole(p)));
  EXPECT_EQ(p.blue(3, 8), 255);
  EXPECT_EQ(p.blue(10, 3), 255);
  EXPECT_EQ(p.blue(10, 8), 0);
}

TEST(RenderPlaced, AConverterThatRefusesFailsTheCallAndCompositesNothing) {
  auto s = Circle({8, 8}, 5, 4);
  WithBounds(s.get());
  const DTPoint corners[4] = {{2, 2}, {9, 2}, {9, 9}, {2, 9}};
  for (int refusal = 0; refusal < 2; ++refusal) {
    FailingConverter sc;
    (refusal == 0 ? sc.fail_begin : sc.fail_edges) = true;
    Pixels p(16, 16);
    EXPECT_FALSE(render_placed_shape(&sc, s.get(), 0, nullptr, Identity(), p.bitmap(), Whole(p),
                                     false, false));
    EXPECT_FALSE(render_quad(&sc, DTRect{2, 2, 9, 9}, corners, kWhite, 1.0f, 0, Identity(),
                             p.bitmap(), Whole(p)));
    EXPECT_TRUE(p.unchanged()) << refusal;
  }
}

TEST(AddPlacedEdges, CurvesOutsideTheViewAddNothingAndSucceed) {
  FailingConverter sc;
  ASSERT_TRUE(sc.begin(kScanFillNonZero, 20, 10));
  sc.fail_edges = true;  // any edge offered would fail the call
  auto below = Circle({10, 50}, 5, 4), above = Circle({10, -50}, 5, 4);
  EXPECT_TRUE(add_placed_edges(&sc, shared_dt_flattener(), below.get(), nullptr, Identity(),
                               IntRect{0, 0, 20, 10}));
  EXPECT_TRUE(add_placed_edges(&sc, shared_dt_flattener(), above.get(), nullptr, Identity(),
                               IntRect{0, 0, 20, 10}));
  EXPECT_EQ(sc.edges, 0);
}

}  // namespace dt_place_raster_test
