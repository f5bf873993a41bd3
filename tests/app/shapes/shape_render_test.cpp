#include "app/shapes/ShapeRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/document/layers/LayerCreation.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/LayerDrop.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapeLayerKind.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"
#include "shape_fixture.h"

namespace shapes_test {
namespace {

constexpr int kW = 48, kH = 40;
constexpr uint32_t kRed = 0x00FF0000u;

std::unique_ptr<shape> outline_shape(const QDRect& r, int16_t kind) {
  auto s = std::make_unique<shape>();
  const auto points = shape_outline_points(r, kind);
  resize_shape_points(s.get(), 4);
  s->point_count = 4;
  std::copy(points.begin(), points.end(), shape_points(s.get()));
  return s;
}

void filled(shape* s, uint32_t colour = kRed) {
  s->flags |= kFloaterShapeFilled;
  s->fill_colour = colour;
  compute_shape_bounds(s);
}

// A member running the same way as `outer` or the other way.
class ShapeRender : public ::testing::Test {
 protected:
  void TearDown() override { reset_shape_geometry_for_tests(); }
  // The pass in direct mode over a transparent buffer.
  static std::vector<uint32_t> direct(shape* s, bool stroke = false) {
    std::vector<uint32_t> buffer(kW * kH, 0xFF000000u);
    const QDRect all{0, 0, kH, kW};
    render_shape_to_buffer(s, all, 1, buffer.data(), kW, kH, all, stroke, true, false);
    return buffer;
  }
  // Pixels of area covered, from the top bytes.
  static double area(const std::vector<uint32_t>& b) {
    double sum = 0;
    for (uint32_t p : b) sum += double(255 - (p >> 24)) / 255.0;
    return sum;
  }
  static uint32_t at(const std::vector<uint32_t>& b, int x, int y) { return b[y * kW + x]; }
};

TEST_F(ShapeRender, RectangleAndOvalCoverTheirAreaUnderBothRules) {
  const QDRect box{4, 6, 24, 36};  // 30 x 20
  struct Case {
    int16_t kind;
    bool even_odd;
    double expected, tolerance;
  } cases[] = {
      {kShapeKindRectangle, false, 600, 0},
      {kShapeKindRectangle, true, 600, 0},
      {kShapeKindOval, false, M_PI * 15 * 10, 2.5},
      {kShapeKindOval, true, M_PI * 15 * 10, 2.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " even-odd " << c.even_odd);
    auto s = outline_shape(box, c.kind);
    if (c.even_odd) s->flags |= kShapeEvenOdd;
    filled(s.get());
    const auto b = direct(s.get());
    EXPECT_NEAR(area(b), c.expected, c.tolerance + 0.5);
    EXPECT_EQ(at(b, 20, 14), kRed);  // fully inside: the colour, opaque
    EXPECT_EQ(at(b, 2, 2), 0xFF000000u | 0);
  }
}

TEST_F(ShapeRender, EquivalentOutlinesGiveIdenticalPixels) {
  // An open path fills as if closed by a straight edge.
  auto open = polygon({{5, 5}, {40, 10}, {12, 35}}, true);
  auto closed = polygon({{5, 5}, {40, 10}, {12, 35}}, false);
  filled(open.get());
  filled(closed.get());
  EXPECT_EQ(direct(open.get()), direct(closed.get()));
  // A segment whose handles sit on its anchors, whichever way round, is the
  // straight edge.
  auto swapped = polygon({{5, 5}, {40, 10}, {12, 35}}, false);
  ShapeOutlinePoint* p = shape_points(swapped.get());
  std::swap(p[1].c1x, p[1].c2x);
  std::swap(p[1].c1y, p[1].c2y);
  rewrite_closing_copy(swapped.get());
  filled(swapped.get());
  EXPECT_EQ(direct(swapped.get()), direct(closed.get()));
}

TEST_F(ShapeRender, AnInnerMemberCutsAHoleByTheFillRule) {
  struct Case {
    bool even_odd, inner_reversed, hole;
  } cases[] = {{true, false, true}, {true, true, true}, {false, false, false}, {false, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "even-odd " << c.even_odd << " reversed " << c.inner_reversed);
    auto s = polygon({{4, 4}, {36, 4}, {36, 36}, {4, 36}}, false);
    add_member(s.get(), c.inner_reversed
                            ? polygon({{12, 12}, {12, 28}, {28, 28}, {28, 12}}, false)
                            : polygon({{12, 12}, {28, 12}, {28, 28}, {12, 28}}, false));
    if (c.even_odd) s->flags |= kShapeEvenOdd;
    filled(s.get());
    const auto b = direct(s.get());
    EXPECT_EQ(at(b, 20, 20) >> 24, c.hole ? 255u : 0u);
    EXPECT_EQ(at(b, 8, 20), kRed);
    EXPECT_NEAR(area(b), c.hole ? 32 * 32 - 16 * 16 : 32 * 32, 0.5);
  }
}

TEST_F(ShapeRender, TheStrokeCoversItsBandAndAnswersToItsOwnOpacity) {
  auto s = polygon({{10, 10}, {30, 10}, {30, 30}, {10, 30}}, false);
  s->flags |= kFloaterShapeStroked;
  s->stroke_width = px(4);
  s->stroke_colour = 0x0000FF00u;
  s->miter_limit = px(10);
  s->fill_opacity = 0;  // the fill is invisible, the stroke is not
  filled(s.get(), kRed);
  const auto stroke = direct(s.get(), true);
  EXPECT_NEAR(area(stroke), 24 * 24 - 16 * 16, 1.0);
  EXPECT_EQ(at(stroke, 10, 20), 0x0000FF00u);
  EXPECT_EQ(at(stroke, 20, 20) >> 24, 255u);
  EXPECT_EQ(area(direct(s.get(), false)), 0);
}

TEST_F(ShapeRender, MaskModeUnitesCoverageIntoTheTopByteOnly) {
  auto s = outline_shape(QDRect{4, 4, 20, 20}, kShapeKindOval);
  filled(s.get());
  std::vector<uint32_t> b(kW * kH, 0x80123456u);
  b[12 * kW + 4] = 0x05123456u;  // on the edge: already more covered than the oval makes it
  b[4 * kW + 12] = 0xFF123456u;  // on the edge, not covered before
  const QDRect all{0, 0, kH, kW};
  render_shape_to_buffer(s.get(), all, 1, b.data(), kW, kH, all, false, false, true);
  EXPECT_EQ(at(b, 12, 12), 0x00123456u);
  EXPECT_EQ(at(b, 30, 30), 0x80123456u);
  EXPECT_EQ(at(b, 4, 12), 0x05123456u);
  EXPECT_GT(at(b, 12, 4) >> 24, 0u);
  EXPECT_LT(at(b, 12, 4) >> 24, 255u);
  for (uint32_t p : b) EXPECT_EQ(p & 0xFFFFFFu, 0x123456u);
}

TEST_F(ShapeRender, CompositingBlendsTheColourIntoTheViewWithinTheClip) {
  auto s = outline_shape(QDRect{0, 0, kH, kW}, kShapeKindRectangle);
  filled(s.get());
  std::vector<uint32_t> b(kW * kH, 0xFFFFFFFFu);
  fixed_xform xf;
  fixed_xform_identity(&xf);
  render_shape_pass(s.get(), xf, b.data(), kW, kH, QDRect{10, 10, 20, 20}, false);
  EXPECT_EQ(at(b, 15, 15) & 0xFFFFFFu, kRed);
  EXPECT_EQ(at(b, 25, 15), 0xFFFFFFFFu);
  EXPECT_EQ(at(b, 15, 5), 0xFFFFFFFFu);
}

TEST_F(ShapeRender, FrisketsOfTheFillAndOfTheStroke) {
  auto s = outline_shape(QDRect{4, 6, 24, 36}, kShapeKindRectangle);
  filled(s.get());
  frisket* f = shape_to_frisket(s.get(), false);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->flags & 0xA80A, 0xA80A);
  ASSERT_EQ(f->control_points.size(), 4u);
  EXPECT_EQ(f->points.front().x, f->points.back().x);
  EXPECT_EQ(f->bounds[0], px(6));
  EXPECT_EQ(f->bounds[3], px(24));
  EXPECT_TRUE(list_is_empty(&f->children));
  free_frisket(f);

  s->flags |= kShapeEvenOdd;
  add_member(s.get(), polygon({{10, 10}, {20, 10}, {20, 20}}, false));
  f = shape_to_frisket(s.get(), false);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->flags & 0x0800, 0);
  EXPECT_EQ(list_count(&f->children), 1);
  free_frisket(f);

  s->stroke_width = px(4);
  f = shape_to_frisket(s.get(), true);
  ASSERT_NE(f, nullptr);
  EXPECT_LE(f->bounds[0], px(4));
  EXPECT_GE(f->bounds[2], px(38));
  free_frisket(f);
}

class ShapeLayers : public ShapeRender {
 protected:
  void SetUp() override {
    c = d.doc;
    c->width = kW;
    c->height = kH;
    c->bounds = QDRect{0, 0, kH, kW};
    register_shape_layer_kind();
    // Dropping asks the tile store for its reserve first.
    percent = GetTileManager()->percent;
    SetTileMemoryPercent(100);
  }
  void TearDown() override {
    SetTileMemoryPercent(percent);
    ShapeRender::TearDown();
  }
  static uint32_t pixel(picture* p, int x, int y) {
    return GetPicturePixel(p->colour_plane.GetPicture(), int16_t(y), int16_t(x));
  }
  // Opaque white, nothing selected (mask bytes 255).
  void white_canvas() {
    ASSERT_TRUE(c->colour_plane.Create(c, kW, kH, 0, kPixelARGB, 0, 0.0, 0.0));
    std::vector<uint32_t> white(kW, 0xFFFFFFFFu);
    for (int y = 0; y < kH; ++y)
      ASSERT_TRUE(PutPictureRow(c->colour_plane.GetPicture(), int16_t(y), 0, kW, white.data()));
  }
  doctest::Document d;
  canvas* c = nullptr;
  int32_t percent = 0;
};

TEST_F(ShapeLayers, LayersAreMadeOnlyForWhatTheShapeDraws) {
  layer* fill = nullptr;
  layer* stroke = nullptr;
  auto one = polygon({{5, 5}}, true);
  filled(one.get());
  EXPECT_FALSE(render_shape_layer(one.get(), &fill, &stroke));

  auto s = outline_shape(QDRect{4, 6, 24, 36}, kShapeKindRectangle);
  s->flags |= kFloaterShapeStroked;
  s->stroke_width = 0;
  s->fill_opacity = 0x8000;
  s->name = TVXStringUTF8("Box");
  filled(s.get(), 0x00336699u);
  ASSERT_TRUE(render_shape_layer(s.get(), &fill, &stroke));
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(stroke, nullptr);
  EXPECT_EQ(fill->layer_opacity, 0x8000);
  EXPECT_EQ(fill->name, s->name);
  EXPECT_FALSE(list_is_empty(&fill->friskets));
  const QDRect r = fill->bounds;
  ASSERT_EQ(r.top, 4);
  ASSERT_EQ(r.left, 6);
  ASSERT_EQ(r.bottom, 24);
  ASSERT_EQ(r.right, 36);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const uint32_t p = pixel(fill, x - fill->origin_h, y - fill->origin_v);
      ASSERT_EQ(p & 0xFFFFFFu, 0x336699u);
      const bool inside = x >= 6 && x < 36 && y >= 4 && y < 24;
      ASSERT_EQ(p >> 24, inside ? 0u : 255u) << x << "," << y;
    }
  release_layer(fill);
}

TEST_F(ShapeLayers, ADroppedShapePaintsTheCanvas) {
  white_canvas();
  auto owned = outline_shape(QDRect{10, 10, 30, 30}, kShapeKindOval);
  filled(owned.get(), kRed);
  shape* s = owned.release();
  append_child(c, s);
  drop_layer_into_canvas(c, s, false);
  EXPECT_EQ(pixel(c, 20, 20) & 0xFFFFFFu, kRed);
  EXPECT_EQ(pixel(c, 2, 2) & 0xFFFFFFu, 0xFFFFFFu);
}

TEST_F(ShapeLayers, AShapeBecomesTheSelectionAndLeavesTheDocument) {
  white_canvas();
  auto owned = outline_shape(QDRect{10, 10, 30, 30}, kShapeKindRectangle);
  filled(owned.get());
  shape* s = owned.release();
  append_child(c, s);
  ASSERT_TRUE(shape_to_selection(c, s, 0, false, false));
  EXPECT_EQ(first_child(c), nullptr);
  EXPECT_EQ(list_count(&c->friskets), 1);
  EXPECT_LT(pixel(c, 20, 20) >> 24, 128u);
  EXPECT_EQ(pixel(c, 5, 5) >> 24, 255u);
}

TEST_F(ShapeLayers, ConvertingReplacesTheShapeByAGroupOfItsLayersUndoably) {
  white_canvas();
  auto owned = outline_shape(QDRect{10, 10, 30, 30}, kShapeKindRectangle);
  owned->flags |= kFloaterShapeStroked;
  owned->stroke_width = px(2);
  owned->selected = 1;
  owned->name = TVXStringUTF8("Box");
  filled(owned.get());
  shape* s = owned.release();
  append_child(c, s);
  ASSERT_TRUE(convert_floater_to_pixels(s));
  cruiser* group = first_child(c);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->kind, kFloaterGroup);
  EXPECT_EQ(group->name, TVXStringUTF8("Box"));
  EXPECT_EQ(c->current_floater, group);
  cruiser* fill = first_child(group);
  ASSERT_NE(fill, nullptr);
  cruiser* stroke = next_floater(fill, child_list(group));
  ASSERT_NE(stroke, nullptr);
  EXPECT_EQ(static_cast<layer*>(fill)->composite_method, 0);
  EXPECT_EQ(next_floater(group, child_list(c)), nullptr);
  undo_command(false);
  EXPECT_EQ(first_child(c), s);
  EXPECT_EQ(next_floater(s, child_list(c)), nullptr);
}

}  // namespace
}  // namespace shapes_test
