#include "app/shapes/ShapeLayerKind.h"

#include <gtest/gtest.h>

#include "app/document/model/ShapeHitTest.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/menus/CommandTable.h"
#include "app/selection/LayerAdjuster.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapeMenuCommands.h"
#include "app/shapes/ShapePaths.h"
#include "app/shapes/ShapeTools.h"
#include "app/tools/ToolManager.h"
#include "app/tools/tools_wiring.h"
#include "shape_fixture.h"
#include "shape_tool_fixture.h"

namespace shapes_test {
namespace {

// Undo exchanges the outline with its snapshot: twice restores the change.
TEST(ShapeLayerKind, AnOutlineSnapshotSwapsBackAndForth) {
  ShapeLayerKind kind;
  auto s = polygon({{0, 0}, {10, 0}, {10, 10}}, true);
  const auto before = records(s.get());
  void* snapshot = kind.save_outline(s.get());
  ASSERT_NE(snapshot, nullptr);
  resize_shape_points(s.get(), 4);
  s->point_count = 4;
  s->flags &= ~kShapeOpen;
  shape_points(s.get())[3] = shape_points(s.get())[0];
  shape_points(s.get())[3].x = 77;
  rewrite_closing_copy(s.get());
  const auto changed = records(s.get());
  kind.swap_outline(s.get(), snapshot);
  EXPECT_EQ(s->point_count, 3);
  EXPECT_NE(s->flags & kShapeOpen, 0u);
  EXPECT_TRUE(same_records(records(s.get()), before));
  kind.swap_outline(s.get(), snapshot);
  EXPECT_TRUE(same_records(records(s.get()), changed));
  kind.free_outline(snapshot);
}

// A moved shape layer's path goes where its bounds go, and back with undo
// and the layer-attributes undo alike.
class ShapeLayerMove : public ShapeToolTest {
 protected:
  void SetUp() override {
    ShapeToolTest::SetUp();
    if (HasFatalFailure()) return;
    register_shape_layer_kind();
  }
};

TEST_F(ShapeLayerMove, UndoMovesThePathBackWithTheBounds) {
  shape* s = add(polygon({{20, 10}, {40, 10}, {40, 30}}, false));
  s->selected = 1;
  const auto before = records(s);
  const QDRect bounds = s->bounds;
  move_selected_layers(c, 5, 7, true);
  EXPECT_EQ(shape_points(s)[0].x, px(25));
  EXPECT_EQ(shape_points(s)[0].y, px(17));
  EXPECT_EQ(s->bounds.left, bounds.left + 5);
  undo_command(false);
  EXPECT_TRUE(same_records(records(s), before)) << "the path came back with the bounds";
  EXPECT_EQ(s->bounds.left, bounds.left);
  EXPECT_EQ(s->bounds.top, bounds.top);
  redo_command();
  EXPECT_EQ(shape_points(s)[0].x, px(25));
  EXPECT_EQ(s->bounds.top, bounds.top + 7);
}

// Without a current document there is no undo to prepare; the path closes
// all the same.
TEST(ShapeLayerKind, APathClosesWithoutACurrentDocument) {
  ASSERT_EQ(get_current_picture(), nullptr);
  auto s = polygon({{0, 0}, {10, 0}, {10, 10}}, true);
  close_open_shape(s.get());
  EXPECT_EQ(s->flags & kShapeOpen, 0u);
  EXPECT_EQ(segment_kind(shape_points(s.get())[2]), 1);
}

TEST(ShapeLayerKind, SelectingAndDeselectingReachesEveryRecordAndMember) {
  ShapeLayerKind kind;
  auto s = polygon({{0, 0}, {10, 0}, {10, 10}}, false);
  shape* member = polygon({{2, 2}, {4, 2}, {4, 4}}, false).release();
  list_insert_after(s->compound_members.previous, &member->link);
  kind.select_all_points(s.get());
  for (shape* path : {s.get(), member})
    for (int i = 0; i <= 3; ++i) EXPECT_NE(shape_points(path)[i].flags & kPointSelected, 0);
  shape_points(member)[1].flags |= kPointHandlesShown;
  kind.deselect_points(s.get());
  for (shape* path : {s.get(), member})
    for (int i = 0; i <= 3; ++i)
      EXPECT_EQ(shape_points(path)[i].flags & (kPointSelected | kPointHandlesShown), 0);
}

TEST(ShapeLayerKind, TheLastHitPointHitsAControlPointOfTheShapeOrAMember) {
  doctest::Document d;
  EditArea view;
  ASSERT_TRUE(seltest::show_small_document(d.doc, &view, QDRect{0, 0, 48, 64}));
  ShapeLayerKind kind;
  auto s = polygon({{0, 0}, {10, 0}, {10, 10}}, false);
  shape* member = polygon({{30, 30}, {40, 30}, {40, 40}}, false).release();
  list_insert_after(s->compound_members.previous, &member->link);
  set_last_hit_point({px(41), px(39)});
  EXPECT_TRUE(kind.control_point_hit(&view, s.get()));
  EXPECT_EQ(pointer_hit_state().layer, member);
  EXPECT_EQ(pointer_hit_state().index, 2);
  set_last_hit_point({px(20), px(20)});
  EXPECT_FALSE(kind.control_point_hit(&view, s.get()));
  reset_shape_hit_test_for_tests();
  d.doc->edit_area = nullptr;
}

// "Next" steps to the preceding anchor, and only while a shape tool is
// current.
TEST(ShapeMenuCommands, NextFrameNodeStepsToThePrecedingAnchorWithAShapeTool) {
  namespace menus = Quarn::Brushwerk::Menus;
  namespace tools = Quarn::Brushwerk::Tools;
  doctest::Document d;
  register_shape_menu_commands();
  shape* s = polygon({{0, 0}, {10, 0}, {10, 10}}, true).release();
  append_child(d.doc, s);
  shape_points(s)[1].flags |= kPointSelected;
  const menus::CommandRecord* next = menus::find_command_record("MenuOther|Next_FrameNode");
  ASSERT_NE(next, nullptr);
  register_tools_area_tools();
  register_shape_tools();
  tools::GetToolManager().SelectTool(tools::kBrushTool);
  next->handler(menus::CommandCall{});
  EXPECT_NE(shape_points(s)[1].flags & kPointSelected, 0);
  tools::GetToolManager().SelectTool(tools::kDirectSelectionTool);
  next->handler(menus::CommandCall{});
  EXPECT_NE(shape_points(s)[0].flags & kPointSelected, 0);
  EXPECT_EQ(shape_points(s)[1].flags & kPointSelected, 0);
  tools::reset_tool_manager_for_tests();
}

}  // namespace
}  // namespace shapes_test
