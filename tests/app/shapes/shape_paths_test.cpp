#include "app/shapes/ShapePaths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/document/selection/selection_fixture.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/shapes/ShapeDefaults.h"
#include "app/shapes/ShapeFeedback.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapeLayerKind.h"
#include "app/shapes/ShapeMenuCommands.h"
#include "app/shapes/ShapePreferences.h"
#include "app/shapes/ShapeScriptCommands.h"
#include "platform/toolbox/surface.h"
#include "shape_fixture.h"
#include "shape_tool_fixture.h"

using namespace bw::scriptcore;

namespace shapes_test {
namespace {

class ShapePaths : public ::testing::Test {
 protected:
  void SetUp() override {
    c = d.doc;
    ASSERT_TRUE(show_test_view(c, &view));
    record_script_fields();
    build_default_shape_settings(shape_settings());
    register_shape_layer_kind();
  }
  void TearDown() override {
    hide_test_view(c);
    reset_shape_defaults_for_tests();
    reset_shape_paths_for_tests();
    reset_shape_geometry_for_tests();
  }
  // The shape becomes a layer of the document.
  shape* add(std::unique_ptr<shape> s) { return add_shape_layer(c, std::move(s)); }
  static void select(shape* s, int16_t index) {
    shape_points(s)[index].flags |= kPointSelected;
    rewrite_closing_copy(s);
  }
  static int16_t selected_index(shape* s) {
    for (int16_t i = 0; i < s->point_count; ++i)
      if ((shape_points(s)[i].flags & kPointSelected) != 0) return i;
    return -1;
  }

  doctest::Document d;
  canvas* c = nullptr;
  EditArea view;
};

TEST_F(ShapePaths, ClosingATwoPointPathAddsAStraightSideBackToTheStart) {
  struct Case {
    int32_t prefs;
    uint32_t filled, stroked;
  } cases[] = {{10, 0, kFloaterShapeStroked}, {4, kFloaterShapeFilled, 0}};
  mutable_default_shape_attributes().values[0] = 0x112233;
  mutable_default_shape_attributes().values[1] = 0x445566;
  for (const Case& k : cases) {
    shape_settings().set_i32(0, k.prefs);
    shape* s = add(polygon({{10, 10}, {30, 20}}, true));
    s->flags |= kFloaterShapeFilled | kFloaterShapeStroked;
    recorded().types.clear();
    close_open_shape(s);
    ASSERT_EQ(s->point_count, 2);
    const ShapeOutlinePoint* p = shape_points(s);
    EXPECT_EQ(segment_kind(p[1]), 1);
    EXPECT_EQ(p[1].c1x, p[1].x);
    EXPECT_EQ(p[1].c2x, p[0].x);
    EXPECT_EQ(p[1].c2y, p[0].y);
    EXPECT_EQ(s->flags & kShapeOpen, 0u);
    EXPECT_EQ(std::memcmp(&p[2], &p[0], sizeof p[0]), 0);
    EXPECT_EQ(s->flags & (kFloaterShapeFilled | kFloaterShapeStroked), k.filled | k.stroked);
    EXPECT_EQ(s->fill_colour, k.filled != 0 ? 0x112233u : 0u);
    EXPECT_EQ(s->stroke_colour, k.stroked != 0 ? 0x445566u : 0u);
    EXPECT_EQ(recorded().types, std::vector<int16_t>{kRecordQuickCurveClose});
    EXPECT_NE(top_undo_entry(c), nullptr);
  }
}

TEST_F(ShapePaths, OnePointAndClosedPathsAreNotClosed) {
  shape* one = add(polygon({{10, 10}}, true));
  shape* closed = add(polygon({{0, 0}, {10, 0}, {10, 10}}, false));
  const auto before = records(closed);
  close_open_shape(one);
  close_open_shape(closed);
  EXPECT_NE(one->flags & kShapeOpen, 0u);
  EXPECT_TRUE(same_records(records(closed), before));
  EXPECT_TRUE(recorded().types.empty());
}

TEST_F(ShapePaths, SteppingMovesTheOneSelectedAnchorAndStopsAtTheEnds) {
  struct Case {
    void (*step)();
    int16_t from, to;
  } cases[] = {{&select_first_point, 2, 0},     {&select_last_point, 1, 3},
               {&select_following_point, 1, 2}, {&select_following_point, 3, 3},
               {&select_preceding_point, 2, 1}, {&select_preceding_point, 0, 0}};
  for (const Case& k : cases) {
    shape* s = add(polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true));
    select(s, k.from);
    k.step();
    EXPECT_EQ(selected_index(s), k.to) << k.from;
    EXPECT_EQ(std::memcmp(&shape_points(s)[4], &shape_points(s)[0], sizeof(ShapeOutlinePoint)), 0);
    unlink_floater(s);
    release_cruiser(s);
  }
  shape* s = add(polygon({{0, 0}, {10, 0}, {10, 10}}, true));
  select(s, 0);
  select(s, 1);
  select_last_point();
  EXPECT_EQ(shape_points(s)[2].flags & kPointSelected, 0);
}

TEST_F(ShapePaths, DeletingAnEndPointShortensTheOpenPath) {
  shape* first = add(polygon({{0, 0}, {10, 0}, {10, 10}}, true));
  select(first, 0);
  EXPECT_TRUE(delete_end_point(&view));
  ASSERT_EQ(first->point_count, 2);
  EXPECT_EQ(shape_points(first)[0].x, px(10));
  EXPECT_NE(shape_points(first)[0].flags & kPointSelected, 0);
  EXPECT_EQ(
      std::memcmp(&shape_points(first)[2], &shape_points(first)[0], sizeof(ShapeOutlinePoint)), 0);
  shape_points(first)[0].flags &= ~kPointSelected;
  rewrite_closing_copy(first);

  shape* last = add(polygon({{0, 0}, {10, 0}, {10, 10}}, true));
  select(last, 2);
  EXPECT_TRUE(delete_end_point(&view));
  ASSERT_EQ(last->point_count, 2);
  EXPECT_EQ(segment_kind(shape_points(last)[1]), 0);
  EXPECT_NE(shape_points(last)[1].flags & kPointSelected, 0);
  EXPECT_EQ(recorded().types, (std::vector<int16_t>{kRecordDeleteBack, kRecordDeleteBack}));
}

TEST_F(ShapePaths, MiddlePointsAndClosedPathsAreNotDeleted) {
  shape* middle = add(polygon({{0, 0}, {10, 0}, {10, 10}}, true));
  select(middle, 1);
  EXPECT_FALSE(delete_end_point(&view));
  shape_points(middle)[1].flags &= ~kPointSelected;
  shape* closed = add(polygon({{0, 0}, {10, 0}, {10, 10}}, false));
  select(closed, 0);
  EXPECT_FALSE(delete_end_point(&view));
  EXPECT_EQ(closed->point_count, 3);
  EXPECT_TRUE(recorded().types.empty());
}

TEST_F(ShapePaths, DeletingTheOnlyPointRemovesTheLayerUndoably) {
  shape* s = add(polygon({{10, 10}}, true));
  select(s, 0);
  shape* other = add(polygon({{30, 30}, {40, 30}}, true));
  other->selected = 1;
  c->current_floater = s;
  EXPECT_TRUE(delete_end_point(&view));
  EXPECT_FALSE(floater_is_child_of(c, s));
  EXPECT_EQ(c->current_floater, other);
  undo_stack_entry* entry = top_undo_entry(c);
  ASSERT_NE(entry, nullptr);
  entry->exchange();
  EXPECT_TRUE(floater_is_child_of(c, s));
  // The layer selection left behind is recorded before the deletion.
  EXPECT_EQ(recorded().types, (std::vector<int16_t>{218, kRecordDeleteBack}));
}

TEST_F(ShapePaths, NearMeansStrictlyWithinFiveScreenPixels) {
  struct Case {
    int32_t inverse_zoom;
    double dx;
    bool near;
  } cases[] = {{65536, 4.99, true}, {65536, 5, false}, {131072, 9.5, true}, {131072, 10, false}};
  for (const Case& k : cases) {
    view.inverse_zoom = k.inverse_zoom;
    EXPECT_EQ(point_near(&view, {px(10 + k.dx), px(10)}, {px(10), px(10)}), k.near) << k.dx;
  }
}

TEST_F(ShapePaths, TheAnchorUnderThePointerWinsOverHandlesAndOnlyShownHandlesCount) {
  shape* s = add(polygon({{10, 10}, {30, 10}, {30, 30}}, true));
  ShapeOutlinePoint* p = shape_points(s);
  p[0].c1x = px(30);
  p[0].c1y = px(12);  // close to anchor 1
  p[0].c2x = px(20);
  p[0].c2y = px(20);
  rewrite_closing_copy(s);
  EXPECT_TRUE(find_shape_point_at(c, {px(30), px(11)}));
  EXPECT_EQ(pointer_hit_state().kind, kHitAnchor);
  EXPECT_EQ(pointer_hit_state().index, 1);
  EXPECT_FALSE(find_shape_point_at(c, {px(20), px(20)})) << "handles not shown";
  p[0].flags |= kPointHandlesShown;
  p[0].c2x = px(20.5);
  EXPECT_TRUE(find_shape_point_at(c, {px(20), px(20)}));
  EXPECT_EQ(pointer_hit_state().kind, kHitSecondHandle);
  EXPECT_EQ(pointer_hit_state().layer, s);
  p[0].c1x = px(19);
  p[0].c1y = px(19);
  EXPECT_TRUE(find_shape_point_at(c, {px(20), px(20)}));
  EXPECT_EQ(pointer_hit_state().kind, kHitFirstHandle);
  // The last anchor of an open path starts no segment: its handles are
  // never hit.
  p[2].flags |= kPointHandlesShown;
  p[2].c1x = px(40);
  EXPECT_FALSE(find_shape_point_at(c, {px(40), px(30)}));
  s->flags |= kShapeHitExcluded;
  EXPECT_FALSE(find_shape_point_at(c, {px(10), px(10)}));
}

// What a drawing routine hands its target.
struct RecordingTarget final : ShapeFeedbackTarget {
  void line(EditArea*, QDPoint from, QDPoint to, uint32_t colour, bool invert) override {
    EXPECT_EQ(colour, invert ? 0u : 0x6060FFu);
    lines.emplace_back(from, to);
  }
  void marker(EditArea*, const QDRect& box, int16_t kind, uint32_t, bool) override {
    markers.emplace_back(box, kind);
  }
  std::vector<std::pair<QDPoint, QDPoint>> lines;
  std::vector<std::pair<QDRect, int16_t>> markers;
};

class ShapeDrawing : public ShapePaths {
 protected:
  void SetUp() override {
    ShapePaths::SetUp();
    set_shape_feedback_target(&target);
  }
  void TearDown() override {
    set_shape_feedback_target(nullptr);
    ShapePaths::TearDown();
  }
  RecordingTarget target;
};

TEST_F(ShapeDrawing, ASegmentIsDrawnFlattenedAndClippedToTheView) {
  std::vector<std::pair<QDPoint, QDPoint>>& lines = target.lines;
  auto inside = polygon({{10, 10}, {40, 10}}, false);
  draw_segment(&view, shape_points(inside.get())[0], shape_points(inside.get())[1], false);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].first, (QDPoint{10, 10}));
  EXPECT_EQ(lines[0].second, (QDPoint{10, 40}));
  // Across the right edge (64 less half a pixel): cut there.
  lines.clear();
  auto across = polygon({{40, 20}, {100, 20}}, false);
  draw_segment(&view, shape_points(across.get())[0], shape_points(across.get())[1], true);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].second, (QDPoint{20, 64}));
  lines.clear();
  auto outside = polygon({{70, 5}, {90, 40}}, false);
  draw_segment(&view, shape_points(outside.get())[0], shape_points(outside.get())[1], false);
  EXPECT_TRUE(lines.empty());
  // A curve gives a polyline of joined lines.
  ShapeOutlinePoint a = shape_points(inside.get())[0], b = shape_points(inside.get())[1];
  a.c1y = px(40);
  a.c2x = px(40);
  a.c2y = px(40);
  draw_segment(&view, a, b, false);
  ASSERT_GT(lines.size(), 4u);
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].first, lines[i - 1].second);
}

TEST_F(ShapeDrawing, AClosedPathDrawsASegmentPerAnchorAndAnOpenOneOneFewer) {
  for (const bool open : {false, true}) {
    target = RecordingTarget{};
    shape* s = add(polygon({{5, 5}, {20, 5}, {20, 20}, {5, 20}}, open));
    s->selected = 1;
    draw_picture_shape_outlines(&view);
    EXPECT_EQ(target.lines.size(), open ? 3u : 4u) << open;
    EXPECT_EQ(target.markers.size(), 4u);
    // An unselected visible shape draws nothing.
    s->selected = 0;
    s->flags |= kFloaterShapeFilled;
    target = RecordingTarget{};
    draw_picture_shape_outlines(&view);
    EXPECT_TRUE(target.lines.empty());
    unlink_floater(s);
    release_cruiser(s);
  }
}

TEST_F(ShapeDrawing, PointFeedbackDrawsTheShownHandlesAndTheAnchorMarker) {
  auto s = polygon({{10, 10}, {30, 10}, {30, 30}}, false);
  ShapeOutlinePoint* p = shape_points(s.get());
  p[0].flags |= kPointHandlesShown;
  p[0].c2x = px(26);  // enters anchor 1
  p[1].flags |= kPointHandlesShown | kPointSelected;
  p[1].c1y = px(16);  // leaves anchor 1
  draw_point_feedback(&view, p[1], &p[0], false);
  ASSERT_EQ(target.lines.size(), 2u);
  EXPECT_EQ(target.lines[0].second, (QDPoint{10, 26}));
  EXPECT_EQ(target.lines[1].second, (QDPoint{16, 30}));
  ASSERT_EQ(target.markers.size(), 3u);
  EXPECT_EQ(target.markers[0].second, kMarkerHandle);
  EXPECT_EQ(target.markers[2].second, kMarkerSelectedAnchor);
  // Two pixels before and after the position moved by half a pixel.
  const QDRect box = target.markers[2].first;
  EXPECT_EQ(box.top, 8);
  EXPECT_EQ(box.left, 28);
  EXPECT_EQ(box.bottom, 13);
  EXPECT_EQ(box.right, 33);
  // A handle on its anchor draws no line.
  target = RecordingTarget{};
  p[1].c1y = p[1].y;
  draw_point_feedback(&view, p[1], nullptr, false);
  EXPECT_TRUE(target.lines.empty());
  EXPECT_EQ(target.markers.size(), 1u);
}

// The view's own surface: the colour pen sets pixels, the inverting pen
// drawn twice restores them.
TEST_F(ShapePaths, TheViewsSurfaceTakesTheOutlines) {
  bw::platform::Surface surface(64, 48);
  view.surface = &surface;
  auto s = polygon({{10, 10}, {40, 10}}, false);
  draw_segment(&view, shape_points(s.get())[0], shape_points(s.get())[1], false);
  EXPECT_EQ(surface.pixel(25, 10) & 0xFFFFFFu, 0x6060FFu);
  EXPECT_EQ(surface.pixel(25, 11) & 0xFFFFFFu, 0xFFFFFFu);
  const uint32_t before = surface.pixel(20, 30);
  auto t = polygon({{5, 30}, {50, 30}}, false);
  draw_segment(&view, shape_points(t.get())[0], shape_points(t.get())[1], true);
  EXPECT_NE(surface.pixel(20, 30), before);
  draw_segment(&view, shape_points(t.get())[0], shape_points(t.get())[1], true);
  EXPECT_EQ(surface.pixel(20, 30), before);
  view.surface = nullptr;
}

TEST_F(ShapePaths, TheChangeRectangleCoversOutlineAndHandlesGrownByFourPixels) {
  shape* s = add(polygon({{10, 10}, {20, 10}}, true));
  shape_points(s)[0].c1y = px(2);
  QDRect r;
  ASSERT_FALSE(shape_change_rect(&view, s, r));
  EXPECT_EQ(r.top, 2 - 4);
  EXPECT_EQ(r.left, 10 - 4);
  EXPECT_EQ(r.right, 20 + 4);
  shape empty;
  EXPECT_TRUE(shape_change_rect(&view, &empty, r));
}

TEST_F(ShapePaths, APointRoutineReachesEveryPointOfAGroupsShapesUndoably) {
  auto* group = new_layer_group();
  ASSERT_NE(group, nullptr);
  append_child(c, group);
  shape* s = polygon({{1, 2}, {3, 4}, {5, 6}}, false).release();
  append_child(group, s);
  ASSERT_NE(prepare_undo(kRecordQuickCurveClose, c), nullptr);
  for_each_shape_point(
      group, [](LongPoint* p, void*) { p->x *= 2; }, nullptr);
  const ShapeOutlinePoint* p = shape_points(s);
  EXPECT_EQ(p[2].x, px(10));
  EXPECT_EQ(p[2].c2x, px(2));  // the closing side's handle on anchor 0
  EXPECT_EQ(p[3].x, px(2));
  EXPECT_EQ(s->outline_bounds[2], px(10));
  EXPECT_EQ(s->bounds.right, 10);
  EXPECT_FALSE(list_is_empty(&top_undo_entry(c)->shape_outlines));
}

TEST_F(ShapePaths, TheSelectedLayersBoundsUniteShapesRoundedOut) {
  QDRect r;
  EXPECT_FALSE(union_of_layer_bounds(r));
  shape* s = add(polygon({{10.5, 4.25}, {20.5, 4.25}, {20.5, 8}}, false));
  s->selected = 1;
  ASSERT_TRUE(union_of_layer_bounds(r));
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 4);
  EXPECT_EQ(r.right, 21);
  EXPECT_EQ(r.bottom, 8);
}

TEST_F(ShapePaths, PlayingQuickCurveCloseClosesTheSelectedShapes) {
  register_shape_script_commands();
  const ScriptCommandDecl* close = script_command_decl_named("quick_curve_close");
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->type, 188);
  EXPECT_EQ(close->flags, kRecordNeedsDocument);
  const ScriptCommandDecl* back = script_command_decl_named("delete_back");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->type, 192);
  shape* s = add(polygon({{10, 10}, {30, 20}, {5, 30}}, true));
  s->selected = 1;
  const uint8_t record[8] = {0x00, 0xBC, 0, 0, 0, 0, 0, 8};
  ASSERT_TRUE(close->entries.play(record, sizeof record, ScriptPlayback{}));
  EXPECT_EQ(s->flags & kShapeOpen, 0u);
  EXPECT_FALSE(close->entries.play(record, 6, ScriptPlayback{}));
  reset_script_command_specs_for_tests();
}

TEST(ShapeTools, ThePathToolsAreTheShapeTools) {
  for (int16_t id = 1; id <= 34; ++id) {
    const bool expected =
        id == 6 || (id >= 11 && id <= 14) || id == 16 || (id >= 17 && id <= 20) || id == 34;
    EXPECT_EQ(is_shape_tool(id), expected) << id;
  }
}

}  // namespace
}  // namespace shapes_test
