// The rectangle and oval tools' layers take the default shape's attributes
// and, made by a drag, run in direction 1.
#include "app/shapes/ShapeToolDefaults.h"

#include <gtest/gtest.h>

#include "app/document/selection/selection_fixture.h"
#include "app/document/tree_fixture.h"
#include "app/document/view/ViewState.h"
#include "app/shapes/ShapeDefaults.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapePoints.h"
#include "app/shapes/ShapePreferences.h"

namespace shape_tool_defaults_test {

class ShapeToolDefaults : public ::testing::Test {
 protected:
  void SetUp() override {
    c = d.doc;
    ASSERT_TRUE(seltest::show_small_document(c, &view, QDRect{0, 0, 48, 64}));
    set_current_edit_area(&view);
    install_shape_tool_defaults();
  }
  void TearDown() override {
    set_current_edit_area(nullptr);
    c->edit_area = nullptr;
    reset_shape_creation_for_tests();
    reset_shape_defaults_for_tests();
  }

  doctest::Document d;
  canvas* c = nullptr;
  EditArea view;
};

TEST_F(ShapeToolDefaults, ANewLayerTakesTheDefaultShapeAndRunsInDirectionOne) {
  DefaultShapeAttributes& defaults = mutable_default_shape_attributes();
  defaults.flags = 2 | 4;
  defaults.values = {0x00AA0000, 0x000000BB, 0x8000, -1, 4 << 16, 6 << 16};
  defaults.packed = 0x21;
  shape* s = create_shape_layer(c, QDRect{4, 4, 20, 30}, kShapeKindRectangle);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->fill_colour, 0x00AA0000u);
  EXPECT_EQ(s->stroke_colour, 0x000000BBu);
  EXPECT_EQ(s->fill_opacity, 0x8000);
  EXPECT_EQ(s->stroke_opacity, 0xFFFF);
  EXPECT_EQ(s->stroke_width, 6 << 16);
  EXPECT_EQ(s->cap_join, 0x21);
  EXPECT_EQ(s->flags & 6u, 6u);
  EXPECT_EQ(shape_orientation(s), 1);
  // The outline bounds hold the stroke's half width beyond the rectangle.
  EXPECT_LT(s->bounds.left, 4);

  // A played record keeps the outline as built (top-left, down, round).
  shape* played =
      create_shape_layer(c, QDRect{4, 4, 20, 30}, kShapeKindRectangle, 0, /*orient=*/false);
  ASSERT_NE(played, nullptr);
  EXPECT_EQ(shape_orientation(played), 0);
  EXPECT_EQ(shape_points(played)[1].y, 20 << 16);
}

}  // namespace shape_tool_defaults_test
