// Scaling, rotating and slanting the selected shapes by their handles:
// scripted drags from a press on a handle of the selection's bounds, and
// the script records that play the same transforms back.
#include "app/shapes/ShapeHandleTransform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "app/document/selection/selection_fixture.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/shapes/ShapeFeedback.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapeLayerKind.h"
#include "app/shapes/ShapeSelection.h"
#include "app/shapes/shapes_wiring.h"
#include "app/tools/DocEventContext.h"
#include "app/tools/ModifierClicks.h"
#include "app/tools/Tool.h"
#include "platform/os/endian.h"
#include "platform/os/trig.h"
#include "platform/toolbox/events.h"
#include "shape_fixture.h"
#include "shape_tool_fixture.h"

using namespace bw::scriptcore;

namespace shape_handle_transform_test {
namespace {

using namespace shapes_test;
namespace bp = bw::platform;

struct MarkerCount : ShapeFeedbackTarget {
  int markers = 0;
  void line(EditArea*, QDPoint, QDPoint, uint32_t, bool) override {}
  void marker(EditArea*, const QDRect&, int16_t, uint32_t, bool invert) override {
    if (invert) ++markers;
  }
};

class HandleTransform : public ShapeToolTest {
 protected:
  void SetUp() override {
    ShapeToolTest::SetUp();
    if (HasFatalFailure()) return;
    reset_shapes_for_tests();
    register_shape_layer_kind();
    register_shape_transform_commands();
    set_shape_feedback_target(&feedback);
  }
  void TearDown() override {
    set_shape_feedback_target(nullptr);
    ShapeToolTest::TearDown();
    reset_shapes_for_tests();
    reset_script_command_specs_for_tests();
  }
  // The shape, selected and current.
  shape* add(std::unique_ptr<shape> s) {
    shape* raw = add_shape_layer(c, std::move(s));
    raw->selected = 1;
    c->current_floater = raw;
    return raw;
  }
  // A press of the direct selection tool at (x, y) (view = picture pixels)
  // dragged through the points and released at the last.
  void drag(int32_t x, int32_t y, std::vector<XY> path, uint32_t modifiers = 0) {
    post_drag_and_release({x, y}, path, modifiers);
    const DocEventContext e = event(x, y, modifiers);
    direct_selection_click(&e);
  }
  using XYPair = std::pair<int32_t, int32_t>;
  static std::vector<XYPair> anchors(shape* s) {
    std::vector<XYPair> out;
    for (int16_t i = 0; i < s->point_count; ++i)
      out.emplace_back(shape_points(s)[i].x, shape_points(s)[i].y);
    return out;
  }
  static XYPair at(double x, double y) { return {px(x), px(y)}; }

  MarkerCount feedback;
};

TEST_F(HandleTransform, TheTopRightHandleAtTwiceItsDistanceDoublesAboutTheBottomLeft) {
  shape* s = add(polygon({{10, 20}, {20, 20}, {20, 30}, {10, 30}}, false));
  const auto before = records(s);
  drag(20, 20, {{25, 15}, {30, 10}});
  EXPECT_EQ(anchors(s), (std::vector<XYPair>{at(10, 10), at(30, 10), at(30, 30), at(10, 30)}));
  EXPECT_EQ(shape_points(s)[0].c2x, px(30)) << "the handles are scaled too";
  EXPECT_EQ(recorded().types, std::vector<int16_t>{kRecordAdjustShapeHandles});
  EXPECT_EQ(recorded().shorts, (std::vector<int16_t>{1, 1}));
  EXPECT_EQ(recorded().words, (std::vector<int32_t>{px(2), px(2), px(10), px(30)}));
  EXPECT_EQ(top_undo_entry(c)->command_id, kRecordAdjustShapeHandles);
  undo_command(false);
  EXPECT_TRUE(same_records(records(s), before));
}

TEST_F(HandleTransform, AnyToolsFirstLookAtAPressScalesTheShapeByItsHandle) {
  // The common mouse-down of the tools (a brush, the layer adjuster) offers
  // the press to the layer handles before anything else: the same scale,
  // one undo step, and the tool's own click never runs.
  shape* s = add(polygon({{10, 20}, {20, 20}, {20, 30}, {10, 30}}, false));
  const auto before = records(s);
  post_drag_and_release({20, 20}, {{25, 15}, {30, 10}}, 0);
  const DocEventContext e = event(20, 20, 0);
  Quarn::Brushwerk::Tools::CTool tool;
  EXPECT_TRUE(Quarn::Brushwerk::Tools::HandleTemporaryToolClick(&tool, e));
  EXPECT_EQ(anchors(s), (std::vector<XYPair>{at(10, 10), at(30, 10), at(30, 30), at(10, 30)}));
  EXPECT_EQ(top_undo_entry(c)->command_id, kRecordAdjustShapeHandles);
  undo_command(false);
  EXPECT_TRUE(same_records(records(s), before));
}

TEST_F(HandleTransform, UndoingAScaledGroupGivesTheGroupItsBoundsBack) {
  // Two selected groups; the second is current, so only the first shows
  // whether undo computes a group's bounds again.
  std::vector<cruiser_group*> groups;
  for (const double left : {10.0, 16.0}) {
    cruiser_group* g = doctest::add_group(c, "G", false, true);
    shape* s = polygon({{left, 20}, {left + 4, 20}, {left + 4, 30}, {left, 30}}, false).release();
    append_child(g, s);
    compute_shape_bounds(s);
    update_group_bounds(g);
    groups.push_back(g);
  }
  c->current_floater = groups[1];
  cruiser_group* g = groups[0];
  const auto sides = [](const QDRect& r) {
    return std::vector<int16_t>{r.top, r.left, r.bottom, r.right};
  };
  const std::vector<int16_t> before = sides(g->bounds);
  drag(20, 20, {{25, 15}, {30, 10}});
  const std::vector<int16_t> scaled = sides(g->bounds);
  ASSERT_NE(scaled, before) << "the drag scaled the group";
  undo_command(false);
  EXPECT_EQ(sides(g->bounds), before);
  redo_command();
  EXPECT_EQ(sides(g->bounds), scaled);
}

TEST_F(HandleTransform, ShiftGivesTheShorterSideTheLongerSidesFactor) {
  struct Case {
    uint32_t modifiers;
    int32_t fy;
  } cases[] = {{0, px(1.5)}, {kModifierShift, px(2)}};
  for (const Case& k : cases) {
    // 40 wide, 10 high; the top-right handle to x twice, y 1.5 times as far.
    shape* s = add(polygon({{10, 20}, {50, 20}, {50, 30}, {10, 30}}, false));
    recorded() = {};
    drag(50, 20, {{90, 15}}, k.modifiers);
    ASSERT_EQ(recorded().words.size(), 4u);
    EXPECT_EQ(recorded().words[0], px(2));
    EXPECT_EQ(recorded().words[1], k.fy) << k.modifiers;
    s->selected = 0;
    s->flags |= kFloaterHidden;
  }
}

TEST_F(HandleTransform, TheLeftHandleDraggedPastTheRightEdgeMirrors) {
  shape* s = add(polygon({{10, 20}, {50, 20}, {50, 30}, {10, 30}}, false));
  drag(10, 25, {{70, 25}});
  ASSERT_EQ(recorded().words.size(), 4u);
  EXPECT_EQ(recorded().shorts, (std::vector<int16_t>{1, 0}));
  EXPECT_EQ(recorded().words[0], -px(0.5));
  EXPECT_EQ(shape_points(s)[0].x, px(70));
  EXPECT_EQ(shape_points(s)[1].x, px(50));
  EXPECT_EQ(shape_points(s)[0].y, px(20)) << "y is not applied";
}

TEST_F(HandleTransform, APressReleasedWhereItWasChangesAndRecordsNothing) {
  shape* s = add(polygon({{10, 20}, {20, 20}, {20, 30}, {10, 30}}, false));
  const auto before = records(s);
  drag(20, 20, {});
  drag(20, 20, {}, kModifierCommand);
  EXPECT_TRUE(same_records(records(s), before));
  EXPECT_TRUE(recorded().types.empty());
  EXPECT_EQ(top_undo_entry(c), nullptr);
}

TEST_F(HandleTransform, AQuarterTurnMapsOneRightOfTheAnchorToOneBelowIt) {
  ShapeTransformParams& p = shape_transform_params();
  const int32_t quarter = 102944;  // pi / 2 in 16.16
  p.rotation[0] = FracCos(quarter);
  p.rotation[1] = FracSin(quarter);
  p.rotation[2] = -FracSin(quarter);
  p.rotation[3] = FracCos(quarter);
  p.anchor = LongPoint{px(7), px(9)};
  const LongPoint q = rotate_point(LongPoint{px(8), px(9)});
  EXPECT_EQ(q.x, px(7));
  EXPECT_EQ(q.y, px(10));
}

TEST_F(HandleTransform, ACommandDragOnACornerRotatesAboutTheCentreWithMarks) {
  shape* s = add(polygon({{10, 10}, {30, 10}, {30, 30}, {10, 30}}, false));
  // From the top-right corner (-45 degrees about the centre) to the
  // bottom-right (+45): a quarter turn clockwise on screen.
  drag(30, 10, {{34, 20}, {30, 30}}, kModifierCommand);
  const auto a = anchors(s);
  ASSERT_EQ(a.size(), 4u);
  EXPECT_NEAR(a[0].first, px(30), 16);
  EXPECT_NEAR(a[0].second, px(10), 16);
  EXPECT_NEAR(a[1].first, px(30), 16);
  EXPECT_NEAR(a[1].second, px(30), 16);
  EXPECT_EQ(recorded().types, std::vector<int16_t>{kRecordRotateShapes});
  ASSERT_EQ(recorded().words.size(), 6u);
  EXPECT_NEAR(recorded().words[1], 1 << 30, 1 << 12) << "sine of a quarter turn";
  EXPECT_EQ(recorded().words[4], px(20));
  EXPECT_EQ(recorded().words[5], px(20));
  // Every set of marks drawn is drawn once more to take it away.
  EXPECT_GT(feedback.markers, 0);
  EXPECT_EQ(feedback.markers % 16, 0);
}

TEST_F(HandleTransform, ASingularSlantKeepsTheLastStateAndRecordsItsMatrix) {
  shape* s = add(polygon({{10, 10}, {30, 10}, {30, 30}, {10, 30}}, false));
  // The right edge: half way back first, then onto the left edge, where
  // the matrix has no inverse.
  drag(30, 20, {{20, 20}, {10, 20}}, kModifierCommand);
  EXPECT_EQ(anchors(s), (std::vector<XYPair>{at(10, 10), at(20, 10), at(20, 30), at(10, 30)}));
  EXPECT_EQ(recorded().types, std::vector<int16_t>{kRecordSkewShapes});
  ASSERT_EQ(recorded().words.size(), 6u);
  EXPECT_EQ(recorded().words[0], px(0.5));
  EXPECT_EQ(feedback.markers % 16, 0);
}

TEST_F(HandleTransform, AFlatSelectionIsNeitherScaledNorSlantedAcrossItsFlatSide) {
  struct Case {
    XY press;
    uint32_t modifiers;
  } cases[] = {
      {{30, 20}, 0},                 // top-right corner of a line with no height
      {{20, 20}, kModifierCommand},  // the top edge slants by the height
  };
  for (const Case& k : cases) {
    shape* s = add(polygon({{10, 20}, {30, 20}}, true));
    const auto before = records(s);
    recorded() = {};
    drag(k.press.x, k.press.y, {{k.press.x + 5, k.press.y + 8}}, k.modifiers);
    EXPECT_TRUE(same_records(records(s), before)) << k.press.x;
    EXPECT_TRUE(recorded().types.empty());
    s->selected = 0;
    s->flags |= kFloaterHidden;
  }
}

TEST_F(HandleTransform, ALeftEdgeSlantPlaysBackFromItsRecord) {
  shape* s = add(polygon({{10, 10}, {30, 10}, {30, 30}, {10, 30}}, false));
  const auto before = records(s);
  drag(10, 20, {{5, 25}}, kModifierCommand);
  const auto dragged = anchors(s);
  EXPECT_EQ(dragged[1], at(30, 10)) << "the right edge stays";
  EXPECT_EQ(dragged[0], at(5, 15));
  ASSERT_EQ(recorded().words.size(), 6u);
  const std::vector<int32_t> words = recorded().words;
  undo_command(false);
  ASSERT_TRUE(same_records(records(s), before));
  s->selected = 1;
  const int32_t m[4] = {words[0], words[1], words[2], words[3]};
  skew_selected_shapes(m, LongPoint{words[4], words[5]});
  const auto played = anchors(s);
  ASSERT_EQ(played.size(), dragged.size());
  for (size_t i = 0; i < played.size(); ++i) {
    EXPECT_NEAR(played[i].first, dragged[i].first, 1) << i;
    EXPECT_NEAR(played[i].second, dragged[i].second, 1) << i;
  }
}

TEST_F(HandleTransform, MatrixLinesStoreTheirOwnFixedFormsAndReadBack) {
  const ScriptCommandDecl* rotate = script_command_decl_of_type(kRecordRotateShapes);
  const ScriptCommandDecl* skew = script_command_decl_of_type(kRecordSkewShapes);
  ASSERT_NE(rotate, nullptr);
  ASSERT_NE(skew, nullptr);
  const char* tail = " matrix_xx 1.5 matrix_xy 0 matrix_yx 0 matrix_yy 1 anchor_x 2 anchor_y 3";
  ScriptLineContext line;
  line.line = std::string("rotate_shapes") + tail;
  line.cursor = std::strlen("rotate_shapes");
  std::vector<uint8_t> record;
  ASSERT_TRUE(rotate->entries.parse(&line, 0, &record));
  ASSERT_EQ(record.size(), 32u);
  EXPECT_EQ(int32_t(bp::LoadBE32(record.data() + 8)), 1610612736);
  EXPECT_EQ(int32_t(bp::LoadBE32(record.data() + 28)), px(3));
  ScriptLineContext short_line;
  short_line.line = "rotate_shapes matrix_xx 1.5";
  short_line.cursor = std::strlen("rotate_shapes");
  std::vector<uint8_t> none;
  EXPECT_FALSE(rotate->entries.parse(&short_line, 0, &none));
  EXPECT_TRUE(none.empty());
  std::vector<uint8_t> skewed;
  ASSERT_EQ(parse_script_fields(*skew, std::string("skew_shapes") + tail, &skewed),
            ScriptTextError::kNone);
  EXPECT_EQ(int32_t(bp::LoadBE32(skewed.data() + 8)), 98304);
  std::vector<std::string> lines;
  ASSERT_TRUE(skew->entries.print(skewed.data(), skewed.size(), &lines));
  ASSERT_EQ(lines.size(), 1u);
  std::vector<uint8_t> again;
  ASSERT_EQ(parse_script_fields(*skew, lines[0], &again), ScriptTextError::kNone);
  EXPECT_EQ(again, skewed);
}

TEST_F(HandleTransform, AdjustShapeHandlesPlaysTheScaleAndRecordsItAgain) {
  shape* s = add(polygon({{10, 20}, {20, 20}, {20, 30}, {10, 30}}, false));
  const ScriptCommandDecl* decl = script_command_decl_of_type(kRecordAdjustShapeHandles);
  ASSERT_NE(decl, nullptr);
  std::vector<uint8_t> record;
  ASSERT_EQ(parse_script_fields(*decl,
                                "adjust_shape_handles x_apply 7 y_apply 0 x_factor 3 y_factor 1 "
                                "anchor_x 10 anchor_y 30",
                                &record),
            ScriptTextError::kNone);
  ASSERT_EQ(record.size(), 28u);
  std::vector<std::string> lines;
  ASSERT_TRUE(decl->entries.print(record.data(), record.size(), &lines));
  EXPECT_EQ(lines, std::vector<std::string>{"adjust_shape_handles x_apply 1 y_apply 0 x_factor "
                                            " 3.00000 y_factor  1.00000 anchor_x 10.00000 "
                                            "anchor_y 30.00000"});
  ASSERT_TRUE(decl->entries.play(record.data(), record.size(), ScriptPlayback{}));
  EXPECT_EQ(anchors(s), (std::vector<XYPair>{at(10, 20), at(40, 20), at(40, 30), at(10, 30)}));
  EXPECT_EQ(recorded().types, std::vector<int16_t>{kRecordAdjustShapeHandles});
  EXPECT_EQ(top_undo_entry(c)->command_id, kRecordAdjustShapeHandles);
  EXPECT_FALSE(decl->entries.play(record.data(), 20, ScriptPlayback{}));
}

}  // namespace
}  // namespace shape_handle_transform_test
