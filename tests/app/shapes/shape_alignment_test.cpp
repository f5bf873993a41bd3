// The shapes' side of align-to-path: finding, checking and reading the path
// a brush stroke follows, alone and through the tools' alignment.
#include "app/shapes/ShapeAlignment.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/document/selection/selection_fixture.h"
#include "app/document/tree_fixture.h"
#include "app/document/view/ViewState.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapeLayerKind.h"
#include "app/shapes/ShapePreferences.h"
#include "app/tools/PathAlignment.h"
#include "app/tools/ToolShapeSeams.h"
#include "platform/os/seams.h"
#include "shape_fixture.h"

namespace shape_alignment_test {

using shapes_test::add_shape_layer;
using shapes_test::polygon;
using shapes_test::px;

class ShapeAlignment : public ::testing::Test {
 protected:
  void SetUp() override {
    c = d.doc;
    ASSERT_TRUE(seltest::show_small_document(c, &view, QDRect{0, 0, 48, 64}));
    set_current_edit_area(&view);
    build_default_shape_settings(shape_settings());
    register_shape_layer_kind();
  }
  void TearDown() override {
    bw::seams::install(ToolShapeServices{});
    Quarn::Brushwerk::Tools::reset_path_alignment_for_tests();
    set_current_edit_area(nullptr);
    c->edit_area = nullptr;
    reset_shape_defaults_for_tests();
    reset_shape_geometry_for_tests();
  }

  doctest::Document d;
  canvas* c = nullptr;
  EditArea view;
};

TEST_F(ShapeAlignment, TheShapeUnderThePointIsFoundCheckedAndHit) {
  // Open: the nearest side to (20, 38) is the top one, 28 pixels away.
  shape* s = add_shape_layer(c, polygon({{10, 10}, {50, 10}, {50, 40}}, true));
  EXPECT_EQ(path_under_point(LongPoint{px(30), px(12)}), s);
  EXPECT_EQ(path_under_point(LongPoint{px(20), px(38)}), nullptr) << "beyond 20 pixels";
  EXPECT_TRUE(path_in_document(s));
  EXPECT_TRUE(path_hit(s, LongPoint{px(30), px(12)}));
  EXPECT_FALSE(path_hit(s, LongPoint{px(20), px(38)}));
  EXPECT_EQ(snap_tolerance(), px(20));
  shape_settings().set_i32(56, px(30));
  EXPECT_TRUE(path_hit(s, LongPoint{px(20), px(38)})) << "the settings' tolerance";
  EXPECT_EQ(snap_tolerance(), px(30));

  const shape other;
  EXPECT_FALSE(path_in_document(&other));
  EXPECT_FALSE(path_hit(&other, LongPoint{px(30), px(12)}));
  AlignmentPath path;
  EXPECT_FALSE(path_anchors(&other, &path));
}

TEST_F(ShapeAlignment, AnchorsCarryTheHandlesEnteringAndLeavingThem) {
  for (const bool open : {false, true}) {
    shape* s = add_shape_layer(c, polygon({{10, 10}, {50, 10}, {50, 40}}, open));
    ShapeOutlinePoint* p = shape_points(s);
    p[0].c1x = px(20);  // leaving anchor 0
    p[0].c2x = px(40);  // entering anchor 1
    p[2].c2y = px(20);  // entering anchor 0 when closed
    AlignmentPath path;
    ASSERT_TRUE(path_anchors(s, &path));
    EXPECT_EQ(path.open, open);
    ASSERT_EQ(path.anchors.size(), 3u);
    EXPECT_EQ(path.anchors[0].out.x, px(20));
    EXPECT_EQ(path.anchors[1].in.x, px(40));
    EXPECT_EQ(path.anchors[0].in.y, open ? px(10) : px(20))
        << (open ? "an open path's start has no entering handle" : "the closing side's handle");
    unlink_floater(s);
    delete s;
  }
}

TEST_F(ShapeAlignment, ABrushStrokeSnapsOntoTheShapeThroughTheTools) {
  add_shape_layer(c, polygon({{10, 10}, {50, 10}, {50, 40}}, true));
  ToolShapeServices paths;
  paths.path_under_point = &path_under_point;
  paths.path_in_document = &path_in_document;
  paths.path_hit = &path_hit;
  paths.path_anchors = &path_anchors;
  paths.snap_tolerance = &snap_tolerance;
  bw::seams::install(paths);
  LongPoint p{px(30), px(13)};
  EXPECT_TRUE(Quarn::Brushwerk::Tools::begin_path_alignment(&p, true));
  EXPECT_EQ(p.x, px(30));
  EXPECT_EQ(p.y, px(10));
  p = LongPoint{px(48), px(30)};
  EXPECT_TRUE(Quarn::Brushwerk::Tools::align_point_to_path(&p, true));
  EXPECT_EQ(p.x, px(50)) << "the next side";
}

}  // namespace shape_alignment_test
