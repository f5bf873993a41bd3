// The pen's clicks and drags, the anchor and handle drag, the pen cursor and
// the pen_point record, driven through scripted pointer events.
#include "app/services/DataSourceBridge.h"
#include "app/shapes/ShapePen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/document/model/CurrentFloater.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/shapes/ShapeDefaults.h"
#include "app/shapes/ShapeFeedback.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapeLayerKind.h"
#include "app/shapes/ShapePaths.h"
#include "app/shapes/ShapePenScript.h"
#include "app/shapes/ShapePreferences.h"
#include "app/tools/DocEventContext.h"
#include "platform/os/clock.h"
#include "platform/os/endian.h"
#include "platform/toolbox/events.h"
#include "shape_fixture.h"
#include "shape_tool_fixture.h"

using namespace bw::scriptcore;

namespace shape_pen_test {

using namespace shapes_test;

// Notes the flags of the pen shape's newest record whenever feedback is
// drawn, that is while the button is held.
struct FlagsDuringDrag : ShapeFeedbackTarget {
  std::vector<int32_t> flags;
  void note() {
    shape* s = pen_shape();
    if (s != nullptr && s->point_count > 0)
      flags.push_back(shape_points(s)[s->point_count - 1].flags);
  }
  void line(EditArea*, QDPoint, QDPoint, uint32_t, bool) override { note(); }
  void marker(EditArea*, const QDRect&, int16_t, uint32_t, bool) override { note(); }
};

class ShapePen : public ShapeToolFeedbackTest<FlagsDuringDrag> {
 protected:
  void SetUp() override {
    ShapeToolFeedbackTest::SetUp();
    if (HasFatalFailure()) return;
    bw::platform::SetVirtualTickCount(1000);
    build_default_shape_settings(shape_settings());
  }
  void TearDown() override {
    bw::platform::ClearVirtualTickCount();
    ShapeToolFeedbackTest::TearDown();
    reset_shape_pen_for_tests();
    reset_shape_defaults_for_tests();
    reset_shape_paths_for_tests();
    reset_shape_geometry_for_tests();
  }
  DocEventContext event(int32_t x, int32_t y, uint32_t modifiers = 0) {
    DocEventContext e = ShapeToolFeedbackTest::event(x, y, modifiers);
    e.when = bw::platform::TickCount();
    return e;
  }
  static void post(uint32_t kind, int32_t x, int32_t y, uint32_t modifiers = 0) {
    post_pointer(kind, {x, y}, modifiers);
  }
  // A press at (x, y) dragged through the points and released at the last.
  void click(int32_t x, int32_t y, std::vector<XY> path = {}, uint32_t modifiers = 0) {
    post_drag_and_release({x, y}, path, modifiers);
    const DocEventContext e = event(x, y, modifiers);
    pen_tool_click(&e);
  }
  static int16_t top_undo_operation(canvas* doc) {
    undo_stack_entry* e = top_undo_entry(doc);
    return e != nullptr ? e->command_id : -1;
  }
};

TEST_F(ShapePen, ClicksBuildAnOpenPathAnchorByAnchor) {
  click(10, 10, {{12, 10}});
  shape* s = pen_shape();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->point_count, 1);
  EXPECT_NE(s->flags & kShapeOpen, 0u);
  EXPECT_EQ(top_undo_operation(c), kUndoPenNewShape);
  EXPECT_EQ(c->current_floater, s);
  ASSERT_FALSE(feedback.flags.empty());
  EXPECT_EQ(feedback.flags.front(), 0xA10000) << "kind 1, selected, handles shown while dragging";
  EXPECT_EQ(segment_kind(shape_points(s)[0]), 0);
  EXPECT_EQ(recorded().types, std::vector<int16_t>{kRecordPenPoint});

  recorded() = {};
  click(30, 20);
  ASSERT_EQ(pen_shape(), s);
  ASSERT_EQ(s->point_count, 2);
  // The anchor's place is shown on the Info palette.
  EXPECT_EQ(info_cursor_position(), (QDPoint{20, 30}));
  EXPECT_EQ(top_undo_operation(c), kUndoPenExtend);
  const ShapeOutlinePoint* p = shape_points(s);
  EXPECT_EQ(segment_kind(p[0]), 1);
  EXPECT_EQ(c2_of(p[0]).x, p[1].x);
  EXPECT_EQ(c2_of(p[0]).y, p[1].y);
  EXPECT_EQ(segment_kind(p[1]), 0);
  EXPECT_EQ(p[0].flags & kPointSelected, 0);
  EXPECT_NE(p[1].flags & kPointSelected, 0);
  EXPECT_EQ(std::memcmp(&p[2], &p[0], sizeof p[0]), 0) << "closing copy";
  EXPECT_EQ(recorded().types, std::vector<int16_t>{kRecordPenPoint});
  EXPECT_EQ(recorded().words.size(), 4u);
}

TEST_F(ShapePen, UndoTakesBackTheAnchorThenTheShape) {
  click(10, 10);
  shape* s = pen_shape();
  ASSERT_NE(s, nullptr);
  const auto one_point = records(s);
  click(30, 20);
  ASSERT_EQ(s->point_count, 2);
  undo_command(false);
  EXPECT_EQ(s->point_count, 1);
  EXPECT_EQ(records(s)[0].x, one_point[0].x);
  undo_command(false);
  EXPECT_EQ(first_child(c), nullptr) << "the new shape is out of the document";
}

TEST_F(ShapePen, DraggingANewAnchorMirrorsTheIncomingHandle) {
  click(10, 10);
  shape* s = pen_shape();
  ASSERT_NE(s, nullptr);
  shape_points(s)[0].flags |= kPointCorner;  // the corner bit does not matter here
  click(30, 20, {{33, 22}, {36, 26}});
  ASSERT_EQ(s->point_count, 2);
  const ShapeOutlinePoint* p = shape_points(s);
  const LongPoint anchor = anchor_of(p[1]);
  const LongPoint dragged = c1_of(p[1]);
  EXPECT_FALSE(same_point(anchor, dragged));
  EXPECT_EQ(int64_t(p[0].c2x), 2 * int64_t(anchor.x) - dragged.x);
  EXPECT_EQ(int64_t(p[0].c2y), 2 * int64_t(anchor.y) - dragged.y);
  EXPECT_TRUE(same_point(c2_of(p[1]), dragged)) << "the end keeps its handle in both";
  EXPECT_EQ(segment_kind(p[1]), 0);
  // The record carries the click and the release.
  ASSERT_EQ(recorded().words.size(), 8u);
  EXPECT_EQ(recorded().words[6], dragged.x);
  EXPECT_EQ(recorded().words[7], dragged.y);
}

TEST_F(ShapePen, ClickingTheFirstAnchorClosesThePath) {
  click(10, 10, {{10, 16}});  // the first anchor's handle 6 pixels long
  click(40, 10);
  click(40, 30);
  shape* s = pen_shape();
  ASSERT_NE(s, nullptr);
  // The handle turns toward the pointer keeping its length; back on the
  // anchor the pointer gives no direction and the handle stays.
  click(10, 10, {{20, 10}, {10, 10}});
  EXPECT_EQ(pen_shape(), nullptr);
  EXPECT_EQ(s->flags & kShapeOpen, 0u);
  EXPECT_EQ(s->point_count, 3);
  EXPECT_EQ(shape_orientation(s), 1);
  const ShapeOutlinePoint* p = shape_points(s);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(segment_kind(p[i]), 1) << i;
  // Orientation 1 kept the order, so record 0 is still the first anchor.
  ASSERT_EQ(p[0].x, px(10));
  EXPECT_NEAR(p[0].c1x, px(16), 64);
  EXPECT_EQ(p[0].c1y, px(10));
  EXPECT_TRUE(same_point(c2_of(p[2]), anchor_of(p[0]))) << "mirrors the pointer's last place";
  EXPECT_EQ(std::memcmp(&p[3], &p[0], sizeof p[0]), 0);
}

TEST_F(ShapePen, ClickingTheOnlyAnchorChangesNothingButIsRecorded) {
  click(10, 10);
  shape* s = pen_shape();
  ASSERT_NE(s, nullptr);
  const auto before = records(s);
  const int16_t undo_before = top_undo_operation(c);
  recorded() = {};
  click(11, 11);
  EXPECT_TRUE(same_records(records(s), before));
  EXPECT_EQ(top_undo_operation(c), undo_before);
  EXPECT_EQ(recorded().types, std::vector<int16_t>{kRecordPenPoint});
}

TEST_F(ShapePen, ClickingTheLastAnchorMakesACornerWithADraggedHandle) {
  click(10, 10);
  click(30, 10);
  shape* s = pen_shape();
  click(30, 10, {{30, 20}});
  ASSERT_EQ(s->point_count, 2);
  const ShapeOutlinePoint& last = shape_points(s)[1];
  EXPECT_NE(last.flags & kPointCorner, 0);
  EXPECT_EQ(segment_kind(last), 0);
  EXPECT_EQ(last.flags & kPointHandlesShown, 0);
  EXPECT_EQ(last.c1y - last.y, px(10));
  // Without a drag the handle goes back onto the anchor.
  click(30, 10);
  EXPECT_TRUE(same_point(c1_of(shape_points(s)[1]), anchor_of(shape_points(s)[1])));
}

TEST_F(ShapePen, ClickingTheStartOfAnotherOpenPathContinuesItFromThere) {
  shape* other = add(polygon({{10, 10}, {30, 10}, {30, 30}}, true));
  click(10, 10);
  EXPECT_EQ(pen_shape(), other);
  const ShapeOutlinePoint* p = shape_points(other);
  EXPECT_EQ(p[0].x, px(30));
  EXPECT_EQ(p[0].y, px(30));
  EXPECT_EQ(p[2].x, px(10));
  click(50, 40);
  ASSERT_EQ(other->point_count, 4);
  p = shape_points(other);
  EXPECT_EQ(p[3].x, px(50));
  EXPECT_EQ(segment_kind(p[2]), 1);
}

TEST_F(ShapePen, ReversingAnOpenPathKeepsEachCurve) {
  shape* s = add(polygon({{0, 0}, {20, 0}, {20, 20}}, true));
  ShapeOutlinePoint* p = shape_points(s);
  p[0].c1x = px(5);  // segment 0's handles
  p[0].c2x = px(15);
  p[1].c1y = px(5);
  p[1].c2y = px(15);
  rewrite_closing_copy(s);
  reverse_shape_path(s);
  p = shape_points(s);
  EXPECT_EQ(p[0].y, px(20));
  // The old segment 1 backwards: its c2 leaves the new start.
  EXPECT_EQ(p[0].c1y, px(15));
  EXPECT_EQ(p[0].c2y, px(5));
  EXPECT_EQ(p[1].c1x, px(15));
  EXPECT_EQ(p[1].c2x, px(5));
  EXPECT_EQ(segment_kind(p[0]), 1);
  EXPECT_EQ(segment_kind(p[2]), 0);
  // The end's handle mirrors the one entering it: 2 * 0 - 5.
  EXPECT_EQ(p[2].c1x, px(-5));
  EXPECT_EQ(std::memcmp(&p[3], &p[0], sizeof p[0]), 0);
}

TEST_F(ShapePen, PenPointReadsPrintsAndPlaysAsAClick) {
  register_pen_script_commands();
  const ScriptCommandDecl* decl = script_command_decl_of_type(kRecordPenPoint);
  ASSERT_NE(decl, nullptr);
  std::vector<uint8_t> record;
  ASSERT_EQ(parse_script_fields(*decl, "pen_point p1x 10.5 p1y 12 p2x 14 p2y 12", &record),
            ScriptTextError::kNone);
  ASSERT_EQ(record.size(), 24u);
  EXPECT_EQ(int32_t(bw::platform::LoadBE32(record.data() + 8)), px(10.5));
  std::vector<std::string> lines;
  ASSERT_TRUE(decl->entries.print(record.data(), record.size(), &lines));
  EXPECT_EQ(lines, std::vector<std::string>{
                       "pen_point p1x 10.50000 p1y 12.00000 p2x 14.00000 p2y 12.00000"});
  EXPECT_NE(parse_script_fields(*decl, "pen_point p1x 10 p1y 12 p2x 14", &record),
            ScriptTextError::kNone);
  ASSERT_TRUE(decl->entries.play(record.data(), 24, ScriptPlayback{}));
  shape* s = pen_shape();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->point_count, 1);
  EXPECT_EQ(shape_points(s)[0].x, px(10.5));
  EXPECT_EQ(shape_points(s)[0].c1x, px(14)) << "the drag applied once";
  EXPECT_FALSE(decl->entries.play(record.data(), 20, ScriptPlayback{}));
  reset_script_command_specs_for_tests();
}

class PointDrag : public ShapePen {
 protected:
  bool drag(int32_t x, int32_t y, std::vector<XY> path, uint32_t modifiers = 0,
            uint32_t ticks_per_move = 0) {
    const DocEventContext e = event(x, y, modifiers);
    post_drag_and_release({x, y}, path, modifiers);
    bw::platform::SetVirtualTickCount(e.when + ticks_per_move);
    return drag_point_or_handle(&e);
  }
};

TEST_F(PointDrag, AnAnchorMovesOnlyOnceThePressBecomesADrag) {
  struct Case {
    XY to;
    uint32_t ticks;
    int32_t moved_by;
  } cases[] = {
      {{26, 10}, 5, 0},   // 6 pixels within 30 ticks: a shaky click
      {{27, 10}, 5, 7},   // the seventh pixel
      {{22, 10}, 30, 2},  // any move after 30 ticks
  };
  for (const Case& k : cases) {
    shape* s = add(polygon({{20, 10}, {40, 10}, {40, 30}}, false));
    const int32_t handle_before = shape_points(s)[2].c2x;
    recorded() = {};
    ASSERT_TRUE(drag(20, 10, {k.to}, 0, k.ticks));
    const ShapeOutlinePoint* p = shape_points(s);
    EXPECT_EQ(p[0].x, px(20 + k.moved_by)) << k.to.x;
    EXPECT_EQ(p[0].c1x, px(20 + k.moved_by));
    EXPECT_EQ(p[2].c2x, handle_before + px(k.moved_by)) << "the handle entering it moves too";
    EXPECT_EQ(std::memcmp(&p[3], &p[0], sizeof p[0]), 0);
    EXPECT_EQ(top_undo_operation(c), kUndoDragPoint);
    EXPECT_EQ(recorded().types, std::vector<int16_t>{kRecordControlPointMove});
    EXPECT_EQ(recorded().words, (std::vector<int32_t>{px(k.moved_by), 0}));
    if (k.moved_by != 0) {
      EXPECT_EQ(info_cursor_position(), (QDPoint{10, int16_t(20 + k.moved_by)}));
    }
    s->flags |= kShapeHitExcluded;  // out of the next case's way
  }
}

TEST_F(PointDrag, ASelectedAnchorOrAShiftPressIsLeftToTheSelection) {
  shape* s = add(polygon({{20, 10}, {40, 10}}, true));
  shape_points(s)[0].flags |= kPointSelected;
  rewrite_closing_copy(s);
  const auto before = records(s);
  EXPECT_FALSE(drag(20, 10, {{30, 30}}));
  EXPECT_FALSE(drag(40, 10, {{30, 30}}, kModifierShift));
  EXPECT_FALSE(drag(5, 40, {{30, 30}})) << "nothing under the pointer";
  EXPECT_TRUE(same_records(records(s), before));
  EXPECT_EQ(top_undo_entry(c), nullptr);
}

TEST_F(PointDrag, AHandleTurnsItsOppositeKeepingItsLengthOrMirroredWithShift) {
  struct Case {
    uint32_t modifiers;
    int32_t opposite_x;  // the opposite handle's offset from the anchor after the drag
  } cases[] = {{0, -8}, {kModifierShift, -15}};
  for (const Case& k : cases) {
    // A smooth anchor at (30, 20) with handles 8 pixels either side.
    shape* s = add(polygon({{10, 20}, {30, 20}, {50, 20}}, true));
    ShapeOutlinePoint* p = shape_points(s);
    p[0].c2x = px(22);
    p[1].c1x = px(38);
    p[1].flags |= kPointHandlesShown;
    rewrite_closing_copy(s);
    // The first handle of point 1 (its c1), pressed without Shift.
    // Shift goes down after the press.
    post(bw::platform::kMouseDragged, 45, 20, k.modifiers);
    post(bw::platform::kMouseUp, 45, 20, k.modifiers);
    const DocEventContext e = event(38, 20);
    ASSERT_TRUE(drag_point_or_handle(&e));
    p = shape_points(s);
    EXPECT_EQ(p[1].c1x, px(45));
    // Keeping the length goes through the 16.16 ratio and the integer
    // distance: a few units short of exact.
    EXPECT_NEAR(p[0].c2x - p[1].x, px(k.opposite_x), 64) << k.modifiers;
    EXPECT_EQ(p[0].c2y, p[1].y);
    s->flags |= kShapeHitExcluded;
  }
}

TEST_F(PointDrag, TheHandleEnteringAnOpenEndTurnsTheEndsOwnHandleOpposite) {
  shape* s = add(polygon({{10, 20}, {30, 20}, {50, 20}}, true));
  ShapeOutlinePoint* p = shape_points(s);
  p[1].c2x = px(42);  // the handle entering the end at (50, 20)
  p[1].flags |= kPointHandlesShown;
  rewrite_closing_copy(s);
  ASSERT_TRUE(drag(42, 20, {{42, 30}}));
  p = shape_points(s);
  EXPECT_EQ(p[1].c2y, px(30));
  EXPECT_EQ(p[2].c1x, px(58));
  EXPECT_EQ(p[2].c1y, px(10));
}

TEST_F(ShapePen, TheCursorTellsWhatAClickWouldDo) {
  shape* context = add(polygon({{10, 10}, {30, 10}, {30, 30}}, true));
  add(polygon({{50, 10}, {50, 40}}, true));
  shape_points(context)[2].flags |= kPointSelected;
  rewrite_closing_copy(context);
  struct Case {
    int32_t x, y;
    int16_t cursor;
  } cases[] = {
      {5, 40, kCursorPen},             // nothing there
      {30, 10, kCursorPen},            // inside the path
      {50, 10, kCursorPenOnEnd},       // an end of another path
      {10, 10, kCursorPenOnOtherEnd},  // the context's other end
      {30, 30, kCursorPenOnEnd},       // the selected end itself
  };
  for (const Case& k : cases) {
    const DocEventContext e = event(k.x, k.y);
    EXPECT_EQ(shape_pen_cursor(&e), k.cursor) << k.x << "," << k.y;
  }
}

}  // namespace shape_pen_test
