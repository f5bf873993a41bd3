// Moving the selected points: the drag's thresholds and its undo entry, the
// handles that move with an anchor, the move by an offset and the
// "control_point_move" record, driven through scripted pointer events.
#include "app/shapes/ShapePointMove.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/document/selection/selection_fixture.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/PlaybackLoop.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/shapes/ShapeFeedback.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapeLayerKind.h"
#include "app/shapes/ShapePaths.h"
#include "app/shapes/ShapePenScript.h"
#include "app/shapes/ShapeSelection.h"
#include "app/tools/DocEventContext.h"
#include "platform/os/clock.h"
#include "platform/os/endian.h"
#include "platform/toolbox/events.h"
#include "shape_fixture.h"
#include "shape_tool_fixture.h"

using namespace bw::scriptcore;

namespace shape_point_move_test {

using namespace shapes_test;

// Counts the inverting pen's lines: drawn and erased, they come in pairs.
struct InvertedLines : ShapeFeedbackTarget {
  int inverted = 0;
  void line(EditArea*, QDPoint, QDPoint, uint32_t, bool invert) override { inverted += invert; }
  void marker(EditArea*, const QDRect&, int16_t, uint32_t, bool) override {}
};

// The anchors and handles alike (the marks of a move may differ).
bool same_geometry(const std::vector<ShapeOutlinePoint>& a,
                   const std::vector<ShapeOutlinePoint>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const int32_t u[6] = {a[i].x, a[i].y, a[i].c1x, a[i].c1y, a[i].c2x, a[i].c2y};
    const int32_t v[6] = {b[i].x, b[i].y, b[i].c1x, b[i].c1y, b[i].c2x, b[i].c2y};
    if (std::memcmp(u, v, sizeof u) != 0) return false;
  }
  return true;
}

class PointMove : public ShapeToolFeedbackTest<InvertedLines> {
 protected:
  void SetUp() override {
    ShapeToolFeedbackTest::SetUp();
    if (HasFatalFailure()) return;
    bw::platform::SetVirtualTickCount(1000);
  }
  void TearDown() override {
    bw::platform::ClearVirtualTickCount();
    ShapeToolFeedbackTest::TearDown();
    reset_shape_selection_for_tests();
    reset_shape_paths_for_tests();
    reset_shape_geometry_for_tests();
    reset_script_command_specs_for_tests();
  }
  DocEventContext event(int32_t x, int32_t y, uint32_t modifiers = 0) {
    DocEventContext e = ShapeToolFeedbackTest::event(x, y, modifiers);
    e.picture_where = {y, x};
    e.when = bw::platform::TickCount();
    return e;
  }
  // The pointer pressed at `from` (when the event says), moved through the
  // path and released at its last point, `ticks` after the press.
  void queue_drag(std::vector<XY> path, uint32_t ticks, const DocEventContext& e) {
    post_drags(path);
    if (!path.empty()) post_release(path.back());
    bw::platform::SetVirtualTickCount(e.when + ticks);
  }
  static void select(shape* s, std::initializer_list<int> indices) {
    for (int i : indices) shape_points(s)[i].flags |= kPointSelected;
  }
};

TEST_F(PointMove, APressBecomesADragAfterHalfASecondOrSevenPixels) {
  struct Case {
    std::vector<XY> path;
    uint32_t ticks;
    int32_t moved_by;
  } cases[] = {
      {{{26, 10}}, 5, 0},            // 6 pixels within 30 ticks: a shaky click
      {{{27, 10}}, 5, 7},            // the seventh pixel
      {{{21, 10}}, 30, 1},           // held still, then one pixel
      {{{28, 10}, {20, 10}}, 5, 0},  // out and back: the feedback still erased
  };
  for (const Case& k : cases) {
    shape* s = add(polygon({{20, 10}, {40, 10}, {40, 30}}, false));
    select(s, {0});
    const auto before = records(s);
    void* mark = current_undo_mark();
    recorded() = {};
    feedback.inverted = 0;
    const DocEventContext e = event(20, 10);
    queue_drag(k.path, k.ticks, e);
    drag_selected_points(&e);
    EXPECT_EQ(shape_points(s)[0].x, px(20 + k.moved_by)) << k.path.front().x;
    EXPECT_EQ(feedback.inverted % 2, 0) << "every segment drawn is erased again";
    if (k.moved_by == 0) {
      EXPECT_TRUE(same_geometry(records(s), before));
      EXPECT_EQ(current_undo_mark(), mark) << "a click that moved nothing leaves no undo step";
      EXPECT_TRUE(recorded().types.empty());
    } else {
      EXPECT_EQ(top_undo_entry(c)->command_id, kUndoMoveSelectedPoints);
      EXPECT_EQ(recorded().types, std::vector<int16_t>{kRecordControlPointMove});
      EXPECT_EQ(recorded().words, (std::vector<int32_t>{px(k.moved_by), 0}));
      undo_command(false);
      EXPECT_EQ(shape_points(s)[0].x, px(20)) << "undo puts the anchor back";
    }
    s->flags |= kShapeHitExcluded;
    deselect_picture_shape_points(c);
  }
}

TEST_F(PointMove, AClickThatMovesNothingKeepsTheRedoStep) {
  shape* s = add(polygon({{20, 10}, {40, 10}}, true));
  select(s, {0});
  move_selected_points(&view, LongPoint{px(3), 0});
  undo_command(false);
  ASSERT_FALSE(list_is_empty(&c->redo_list));
  const DocEventContext e = event(20, 10);
  queue_drag({{21, 10}}, 5, e);
  drag_selected_points(&e);
  EXPECT_EQ(shape_points(s)[0].x, px(20));
  EXPECT_FALSE(list_is_empty(&c->redo_list)) << "the click opened no undo entry";
  redo_command();
  EXPECT_EQ(shape_points(s)[0].x, px(23));
}

TEST_F(PointMove, AnAnchorTakesItsOwnHandleAndTheOneEnteringIt) {
  struct Case {
    bool open;
    int selected;
    const char* what;
  } cases[] = {
      {false, 0, "the first anchor of a closed path: the last record's c2 and the closing copy"},
      {true, 3, "the last anchor of an open path: the previous record's c2"},
      {true, 1, "a middle anchor"},
  };
  const LongPoint d{px(2), px(-3)};
  for (const Case& k : cases) {
    shape* s = add(polygon({{10, 10}, {30, 10}, {30, 30}, {10, 30}}, k.open));
    // Handles shown on the neighbours must not make them move.
    for (int i = 0; i < 4; ++i) shape_points(s)[i].flags |= kPointHandlesShown;
    select(s, {k.selected});
    const auto before = records(s);
    move_selected_points(&view, d);
    const ShapeOutlinePoint* p = shape_points(s);
    const int n = 4, i = k.selected;
    const int previous = i > 0 ? i - 1 : (k.open ? -1 : n - 1);
    for (int j = 0; j < n; ++j) {
      const bool mine = j == i;
      EXPECT_EQ(p[j].x, before[j].x + (mine ? d.x : 0)) << k.what << " anchor " << j;
      EXPECT_EQ(p[j].y, before[j].y + (mine ? d.y : 0)) << k.what << " anchor " << j;
      EXPECT_EQ(p[j].c1x, before[j].c1x + (mine ? d.x : 0)) << k.what << " c1 " << j;
      EXPECT_EQ(p[j].c2y, before[j].c2y + (j == previous ? d.y : 0)) << k.what << " c2 " << j;
    }
    EXPECT_EQ(std::memcmp(&p[n], &p[0], sizeof p[0]), 0) << k.what;
    EXPECT_EQ(recorded().words, (std::vector<int32_t>{d.x, d.y}));
    undo_command(false);
    EXPECT_TRUE(same_geometry(records(s), before)) << k.what << ": the move is undoable";
    recorded() = {};
    s->flags |= kShapeHitExcluded;
    deselect_picture_shape_points(c);
  }
}

TEST_F(PointMove, ControlPointMoveReadsPrintsAndPlaysAsAMove) {
  register_point_move_commands();
  const ScriptCommandDecl* decl = script_command_decl_of_type(kRecordControlPointMove);
  ASSERT_NE(decl, nullptr);
  std::vector<uint8_t> record;
  ASSERT_EQ(parse_script_fields(*decl, "control_point_move delta_x 1 delta_y -2.5", &record),
            ScriptTextError::kNone);
  ASSERT_EQ(record.size(), 16u);
  std::vector<std::string> lines;
  ASSERT_TRUE(decl->entries.print(record.data(), record.size(), &lines));
  EXPECT_EQ(lines,
            std::vector<std::string>{"control_point_move delta_x  1.00000 delta_y -2.50000"});
  EXPECT_NE(parse_script_fields(*decl, "control_point_move delta_x 1", &record),
            ScriptTextError::kNone);

  shape* s = add(polygon({{10, 10}, {30, 10}}, true));
  select(s, {1});
  ASSERT_TRUE(decl->entries.play(record.data(), 16, ScriptPlayback{}));
  EXPECT_EQ(shape_points(s)[1].x, px(31));
  EXPECT_EQ(shape_points(s)[1].y, px(7.5));
  EXPECT_EQ(shape_points(s)[0].x, px(10));
  EXPECT_EQ(recorded().types, std::vector<int16_t>{kRecordControlPointMove})
      << "played while recording, the move is recorded again";
  EXPECT_FALSE(decl->entries.play(record.data(), 12, ScriptPlayback{}));

  // A playback that maps points twice as large and 5 pixels across moves
  // twice as far.
  record_stream* empty = create_record_stream(StreamMedium::kMemory);
  finish_record_stream(empty);
  ASSERT_TRUE(begin_playback_stream(open_memory_record_stream(record_stream_bytes(empty)),
                                    PlaybackKind::kLibraryScript));
  close_record_stream(empty);
  delete empty;
  ASSERT_TRUE(set_playback_mapping(QDRect{0, 0, 100, 100}, QDRect{0, 5, 200, 205}));
  const bool played = decl->entries.play(record.data(), 16, ScriptPlayback{});
  end_playback(true);
  ASSERT_TRUE(played);
  EXPECT_EQ(shape_points(s)[1].x, px(33));
  EXPECT_EQ(shape_points(s)[1].y, px(2.5));
}

TEST_F(PointMove, ASelectionClickOnASelectedAnchorDragsEverySelectedPoint) {
  shape* a = add(polygon({{10, 10}, {30, 10}}, true));
  shape* b = add(polygon({{10, 30}, {30, 30}}, true));
  select(a, {0});
  select(b, {1});
  const DocEventContext e = event(10, 10);
  queue_drag({{10, 20}}, 2, e);
  direct_selection_click(&e);
  EXPECT_EQ(shape_points(a)[0].y, px(20));
  EXPECT_EQ(shape_points(b)[1].y, px(40)) << "a click on a selected anchor keeps the selection";
  EXPECT_EQ(shape_points(a)[1].y, px(10));
  EXPECT_EQ(top_undo_entry(c)->command_id, kUndoMoveSelectedPoints);
}

}  // namespace shape_point_move_test
