// Rectangle and oval shapes: the dragged rectangle, the outline points and
// the new shape's name and outline.
#include <gtest/gtest.h>

#include <cstring>

#include "app/document/model/Picture.h"
#include "app/document/selection/ShapeCreation.h"
#include "app/document/tree_fixture.h"

namespace shape_creation_test {

constexpr int32_t kPx = 65536;

TEST(ShapeCreation, DragsSpanTheRectangleGrownByOneScreenPixel) {
  const struct {
    QDPoint start, current;
    bool constrain;
    int32_t per_screen_pixel;
    QDRect want;
  } cases[] = {
      {{10, 10}, {30, 20}, false, 1, {10, 10, 31, 21}},
      {{10, 10}, {30, 20}, true, 1, {10, 10, 31, 31}},    // square on the longer side
      {{10, 10}, {30, 20}, false, 2, {10, 10, 32, 22}},   // 50 %
      {{30, 20}, {10, 10}, false, 1, {10, 10, 31, 21}},   // dragged up and left
      {{90, 90}, {95, 99}, true, 1, {90, 90, 100, 100}},  // cut to the picture
  };
  for (const auto& k : cases) {
    const QDRect r = shape_drag_rect(k.start, k.current, k.constrain, k.per_screen_pixel, 100, 100);
    EXPECT_EQ((std::array<int16_t, 4>{r.top, r.left, r.bottom, r.right}),
              (std::array<int16_t, 4>{k.want.top, k.want.left, k.want.bottom, k.want.right}))
        << k.start.v << "," << k.start.h << " " << k.constrain;
  }
}

TEST(ShapeCreation, OutlinesRunFromTheirFirstAnchorRoundAndClose) {
  const auto rect = shape_outline_points(QDRect{10, 10, 31, 21}, kShapeKindRectangle);
  const int32_t want[5][2] = {{10, 10}, {10, 31}, {21, 31}, {21, 10}, {10, 10}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(rect[size_t(i)].x, want[i][0] * kPx) << i;
    EXPECT_EQ(rect[size_t(i)].y, want[i][1] * kPx) << i;
    EXPECT_EQ(rect[size_t(i)].flags, 0x110000);
  }
  EXPECT_EQ(rect[1].c2x, rect[2].x);  // straight: the second control is the next anchor

  const auto oval = shape_outline_points(QDRect{0, 0, 100, 100}, kShapeKindOval);
  const int32_t anchors[4][2] = {{50, 100}, {100, 50}, {50, 0}, {0, 50}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(oval[size_t(i)].x, anchors[i][0] * kPx) << i;
    EXPECT_EQ(oval[size_t(i)].y, anchors[i][1] * kPx) << i;
  }
  EXPECT_NEAR(oval[0].c1x / double(kPx), 77.59, 0.01);
  EXPECT_EQ(oval[0].c1y, 100 * kPx);
  EXPECT_EQ(oval[0].c2x, 100 * kPx);
  EXPECT_EQ(std::memcmp(&oval[4], &oval[0], sizeof oval[0]), 0);
}

TEST(ShapeCreation, ShapesAreNumberedPerDocumentAndCarryTheirOutline) {
  doctest::Document d;
  forget_document_shape_counter(d.doc);
  shape* first = make_shape_object(d.doc, QDRect{0, 0, 10, 20}, kShapeKindRectangle, 4, -1);
  shape* second = make_shape_object(d.doc, QDRect{0, 0, 10, 20}, kShapeKindOval, 4, 0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(document_shape_counter(d.doc), 2);
  EXPECT_NE(first->name.ToStdString().find('1'), std::string::npos);
  EXPECT_NE(second->name.ToStdString().find('2'), std::string::npos);
  EXPECT_EQ(first->point_count, 4);
  EXPECT_EQ(reinterpret_cast<const ShapeOutlinePoint*>(*second->outline)->flags, 0x10000);
  EXPECT_EQ(second->flags & 2u, 2u);  // the default's fill bit is kept
  const auto* points = reinterpret_cast<const ShapeOutlinePoint*>(*first->outline);
  EXPECT_EQ(points[2].x, 20 * kPx);
  release_cruiser(first);
  release_cruiser(second);
  forget_document_shape_counter(d.doc);
}

}  // namespace shape_creation_test
