#include "rip/CoverageSpans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "rip/CompositeMethods.h"
#include "rip/FixedGeometry.h"

namespace {

TEST(UniteCoverage, CombinesLikeTranslucentCoats) {
  struct Case {
    int32_t opacity;
    uint8_t before;
    int32_t coverage;
    uint8_t after;
  } cases[] = {
      {0x10000, 0, 0x8000, 128}, {0x10000, 128, 0x8000, 192}, {0x10000, 77, 0, 77},
      {0x10000, 77, -5, 77},     {0x10000, 3, 0x10000, 255},  {0x10000, 250, 0xFFFF, 255},
      {0x8000, 0, 0x10000, 128}, {0x8000, 128, 0x10000, 192}, {0, 9, 0x10000, 9},
      {0x20000, 0, 0x8000, 255},
  };
  for (const Case& c : cases) {
    uint8_t b = c.before;
    unite_coverage_row(c.opacity, &b, &c.coverage, 1);
    EXPECT_EQ(b, c.after) << c.opacity << " " << int(c.before) << " " << c.coverage;
  }
}

TEST(CoverageSpans, TwoHalfCoveringContoursUniteTo192) {
  CScanConverter sc;
  uint8_t bytes[4 * 2] = {};
  RasterBitmap view;
  init_gray_bitmap(&view, 2, 4, bytes);
  CoverageSpanContext ctx{&view, {1, 1}, 0x10000};
  for (int pass = 0; pass < 2; ++pass) {
    // The left half, then the top half, of pixel (1, 1) of the view.
    ASSERT_TRUE(sc.begin(kScanFillNonZero, 2, 1));
    const int32_t r = pass == 0 ? 0x8000 : 0x10000, b = pass == 0 ? 0x10000 : 0x8000;
    sc.add_edge(0, 0, r, 0);
    sc.add_edge(r, 0, r, b);
    sc.add_edge(r, b, 0, b);
    sc.add_edge(0, b, 0, 0);
    ASSERT_TRUE(sc.render(&ctx, &coverage_span_writer));
  }
  EXPECT_EQ(bytes[4 + 1], 192);
  EXPECT_EQ(bytes[4 + 2], 0);
  EXPECT_EQ(bytes[0 + 1], 0);
}

struct Pixels {
  int32_t w, h;
  std::vector<uint32_t> px;
  RasterBitmap view;
  Pixels(int32_t width, int32_t height, uint32_t fill)
      : w(width), h(height), px(size_t(width) * size_t(height), fill) {
    init_pixmap(&view, px.data(), width * 4, width, height, 32, 4, true, 0);
  }
  uint32_t at(int32_t x, int32_t y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

TEST(FillEllipse, UsesEightToThreeHundredSidesAndBlendsItsCoverage) {
  CScanConverter sc;
  struct Case {
    float radius;
    int32_t sides;
  } cases[] = {{1, 8}, {2000, 300}, {10, 28}, {0, 8}};
  for (const Case& c : cases) {
    ASSERT_TRUE(sc.begin(kScanFillNonZero, 100, 100));
    EXPECT_EQ(add_ellipse_edges(&sc, {-c.radius, -c.radius, c.radius, c.radius}), c.sides);
  }

  // A white circle of radius 6 about (10, 8) on black, normal method.
  Pixels out(20, 16, 0xFF000000u);
  FixedMatrix identity;
  fixed_matrix_identity(&identity);
  const IntRect rect{4 << 16, 2 << 16, 16 << 16, 14 << 16};
  ASSERT_TRUE(
      fill_ellipse(&sc, rect, 0xFFFFFF, 0x10000, 0, identity, out.view, IntRect{0, 0, 20, 16}));
  EXPECT_EQ(out.at(10, 8) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(out.at(1, 1) & 0xFFFFFF, 0u);
  EXPECT_EQ(out.at(17, 8) & 0xFFFFFF, 0u);
  // The grey of the whole picture adds up to the area of the circle's
  // inscribed polygon of 21 sides.
  double sum = 0;
  for (uint32_t p : out.px) sum += (p & 0xFF) / 255.0;
  EXPECT_NEAR(sum, 21 / 2.0 * 36 * std::sin(2 * M_PI / 21), 0.2);
  EXPECT_EQ(out.at(10, 8) >> 24, 0xFFu);  // the kernels keep the top byte

  // Inside a clip it stays where it is; a clip beyond it draws nothing.
  Pixels clipped(20, 16, 0);
  ASSERT_TRUE(
      fill_ellipse(&sc, rect, 0xFF, 0x10000, 0, identity, clipped.view, IntRect{10, 0, 40, 40}));
  EXPECT_EQ(clipped.at(9, 8), 0u);
  EXPECT_EQ(clipped.at(10, 8) & 0xFF, 0xFFu);
  EXPECT_EQ(clipped.at(15, 8) & 0xFF, out.at(15, 8) & 0xFF);
  Pixels none(20, 16, 0);
  ASSERT_TRUE(
      fill_ellipse(&sc, rect, 0xFF, 0x10000, 0, identity, none.view, IntRect{17, 0, 20, 16}));
  for (uint32_t p : none.px) EXPECT_EQ(p, 0u);
}

TEST(FillEllipse, OpacityScalesAndZeroDrawsNothing) {
  CScanConverter sc;
  FixedMatrix half;
  fixed_matrix_set(&half, 0x8000, 0, 0, 0x8000, 2 << 16, 0);
  const IntRect rect{0, 0, 16 << 16, 16 << 16};  // 8 x 8 after the matrix, from x 2
  for (int32_t opacity : {0x8000, 0}) {
    Pixels out(12, 8, 0);
    ASSERT_TRUE(fill_ellipse(&sc, rect, 0xC8C8C8, opacity, 0, half, out.view, {0, 0, 12, 8}));
    EXPECT_NEAR(int(out.at(6, 4) & 0xFF), opacity == 0 ? 0 : 100, 1);
    EXPECT_EQ(out.at(1, 4), 0u);
  }
}

TEST(ControlPolygon, BoundsAllFourPoints) {
  const LongPoint controls[2] = {{-5, 40}, {70, -3}};
  const IntRect r = control_polygon_bounds({10, 10}, controls, {20, 50});
  EXPECT_EQ(r.left, -5);
  EXPECT_EQ(r.top, -3);
  EXPECT_EQ(r.right, 70);
  EXPECT_EQ(r.bottom, 50);
}

}  // namespace

namespace coverage_spans_shape_test {

// Counts what reaches the converter.
class CountingConverter final : public CScanConverterBase {
 public:
  bool begin(uint8_t, int32_t, int32_t) override {
    ++begins;
    return true;
  }
  bool add_edge(int32_t, int32_t y0, int32_t, int32_t y1) override {
    ++edges;
    min_y = std::min({min_y, y0, y1});
    return true;
  }
  bool add_edge_float(float, float, float, float) override { return true; }
  bool render(void*, ScanSpanProc) override { return true; }
  int begins = 0;
  int edges = 0;
  int32_t min_y = INT32_MAX;
};

CShape* Rect(int32_t l, int32_t t, int32_t r, int32_t b) {
  auto* c = new CShape;
  contour_start(c, {l, t});
  const LongPoint pts[] = {{r, t}, {r, b}, {l, b}};
  for (const LongPoint& p : pts) {
    const LongPoint from = c->points[c->count - 1].anchor;
    contour_add_cubic(c, from, p, p);
  }
  close_contour(c);
  contour_bounds(c);
  return c;
}

FixedMatrix Identity() {
  FixedMatrix m;
  fixed_matrix_identity(&m);
  return m;
}

TEST(BitmapRows, TopDownAndBottomUpViewsAddressTheSameRows) {
  uint32_t words[3 * 4] = {};
  RasterBitmap down, up;
  init_pixmap(&down, words, 16, 4, 3, 32, 4, true, 0);
  // A bottom-up view's base is its bottom row, first in memory.
  init_pixmap(&up, words, 16, 4, 3, 32, 4, false, 0);
  EXPECT_EQ(bitmap_row_bytes(down), 16);
  EXPECT_EQ(bitmap_row_bytes32(up), -16);
  EXPECT_EQ(bitmap_row_pixels(down), 4);
  EXPECT_EQ(bitmap_row_pixels16(down), 8);
  EXPECT_EQ(bitmap_base_address(up), words);
  for (int32_t y = 0; y < 3; ++y) {
    EXPECT_EQ(bitmap_row_address(down, y), reinterpret_cast<uint8_t*>(words + 4 * y));
    EXPECT_EQ(bitmap_row_address(up, y), reinterpret_cast<uint8_t*>(words + 4 * (2 - y)));
    EXPECT_EQ(bitmap_row_address16(down, y), reinterpret_cast<uint16_t*>(words + 4 * y));
  }
  LongPoint p;
  const LongPoint q = set_long_point_b(&p, 3, -4);
  EXPECT_EQ(q.x, 3);
  EXPECT_EQ(p.y, -4);
}

TEST(RenderShape, CoverageOfATreeWithAHole) {
  // A 4 x 4 square with a 2 x 2 hole, at half-pixel offsets: the rim pixels
  // get the covered halves and the hole stays empty.
  CQueue list;
  insert_contour(&list, Rect(0x8000, 0x8000, 0x48000, 0x48000), 0);
  insert_contour(&list, Rect(0x18000, 0x18000, 0x38000, 0x38000), 0);
  ASSERT_EQ(queue_count(&list), 1);
  const CShape* tree = static_cast<CShape*>(list.next);
  std::vector<uint8_t> bytes(6 * 6, 0);
  RasterBitmap view;
  init_gray_bitmap(&view, 6, 6, bytes.data());
  CScanConverter sc;
  ASSERT_TRUE(render_shape_coverage(&sc, tree, Identity(), view, IntRect{0, 0, 6, 6}));
  EXPECT_EQ(bytes[0 * 6 + 0], 64);   // a quarter
  EXPECT_EQ(bytes[0 * 6 + 2], 128);  // top rim: half
  EXPECT_EQ(bytes[2 * 6 + 0], 128);
  EXPECT_EQ(bytes[1 * 6 + 1], 191);  // three quarters (the hole takes one)
  EXPECT_EQ(bytes[2 * 6 + 2], 0);    // inside the hole
  EXPECT_EQ(bytes[5 * 6 + 5], 0);
  queue_delete_all(&list);
}

TEST(RenderShape, ColourUsesTheContoursColourAndOpacity) {
  std::unique_ptr<CShape> c(Rect(0x10000, 0, 0x30000, 0x10000));
  c->colour = 0x00FF0000;
  c->opacity = 0x10000;
  Pixels px(4, 1, 0x000000FF);
  CScanConverter sc;
  ASSERT_TRUE(
      render_shape_colour(&sc, c.get(), int16_t{0}, Identity(), px.view, IntRect{0, 0, 4, 1}));
  EXPECT_EQ(px.px[0] & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(px.px[1] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(px.px[2] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(px.px[3] & 0xFFFFFF, 0x0000FFu);
}

TEST(RenderShape, OutsideTheClipTouchesNothing) {
  std::unique_ptr<CShape> c(Rect(0x100000, 0x100000, 0x140000, 0x140000));
  std::vector<uint8_t> bytes(8 * 8, 0);
  RasterBitmap view;
  init_gray_bitmap(&view, 8, 8, bytes.data());
  CountingConverter counter;
  EXPECT_TRUE(render_shape_coverage(&counter, c.get(), Identity(), view, IntRect{0, 0, 8, 8}));
  EXPECT_EQ(counter.begins, 0);
  // Translated into view but clipped away by a clip on the other side.
  FixedMatrix m = Identity();
  fixed_matrix_translate(&m, {-0x100000, -0x100000});
  EXPECT_TRUE(render_shape_coverage(&counter, c.get(), m, view, IntRect{0, 5, 8, 8}));
  EXPECT_EQ(counter.begins, 0);
}

TEST(FeedContourEdges, CullsCurvesOutsideTheRowsAndMovesToTheTarget) {
  // A curve far below the rows adds nothing; a straight segment is one edge.
  CShape c;
  contour_start(&c, {0, 0});
  contour_add_cubic(&c, {0, 0}, {0x40000, 0}, {0x40000, 0});
  contour_add_cubic(&c, {0x40000, 0x500000}, {0, 0x500000}, {0, 0});
  close_contour(&c);
  contour_bounds(&c);
  CountingConverter counter;
  CBezierFlattener* f = shared_c_bezier_flattener();
  ASSERT_NE(f, nullptr);
  feed_contour_edges(&counter, f, &c, Identity(), IntRect{1, 0, 5, 2});
  // The curve's control polygon reaches row 0, so it is flattened; moved
  // to the target, x = 0 lands at -1 pixel.
  EXPECT_GT(counter.edges, 2);
  CountingConverter below;
  FixedMatrix m = Identity();
  fixed_matrix_translate(&m, {0, 0x100000});
  feed_contour_edges(&below, f, &c, m, IntRect{0, 0, 4, 2});
  EXPECT_EQ(below.edges, 1);  // only the straight segment, which the converter drops
  EXPECT_EQ(below.min_y, 0x100000);
}

}  // namespace coverage_spans_shape_test
