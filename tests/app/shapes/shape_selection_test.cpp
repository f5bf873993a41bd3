#include "app/shapes/ShapeSelection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/document/selection/selection_fixture.h"
#include "app/document/tree_fixture.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/services/Alerts.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapeLayerKind.h"
#include "app/shapes/ShapePaths.h"
#include "app/tools/DocEventContext.h"
#include "shape_fixture.h"

using namespace bw::scriptcore;

namespace shapes_test {
namespace {

struct Header {
  int16_t type;
  int16_t flags;
  int32_t length;
};

std::vector<Header>& recorded_headers() {
  static std::vector<Header> headers;
  return headers;
}

void record_header(const void* data, int32_t size, int16_t kind) {
  if (kind != 6 || size != 8) return;
  Header h;
  std::memcpy(&h.type, data, 2);
  std::memcpy(&h.flags, static_cast<const uint8_t*>(data) + 2, 2);
  std::memcpy(&h.length, static_cast<const uint8_t*>(data) + 4, 4);
  recorded_headers().push_back(h);
}

std::vector<QDRect>& invalidated() {
  static std::vector<QDRect> rects;
  return rects;
}

void note_invalidated(canvas*, const QDRect& r) {
  invalidated().push_back(r);
}

class ShapeSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c = d.doc;
    ASSERT_TRUE(seltest::show_small_document(c, &view, QDRect{0, 0, 100, 100}));
    view.drawing = QDRect{0, 0, 100, 100};
    set_current_edit_area(&view);
    recorded_headers().clear();
    invalidated().clear();
    install_seam_member(&DocumentScriptServices::write_script_field, &record_header);
    picture_rect_invalidated.connect(&note_invalidated);
    register_shape_layer_kind();
  }
  void TearDown() override {
    picture_rect_invalidated.disconnect(&note_invalidated);
    set_current_edit_area(nullptr);
    c->edit_area = nullptr;
    reset_shape_selection_for_tests();
    reset_shape_paths_for_tests();
    reset_shape_geometry_for_tests();
  }
  shape* add(std::unique_ptr<shape> s, bool filled = false) {
    shape* raw = s.release();
    if (filled) raw->flags |= kFloaterShapeFilled;
    append_child(c, raw);
    compute_shape_bounds(raw);
    return raw;
  }
  static shape* square(double x, double y) {
    return polygon({{x, y}, {x + 20, y}, {x + 20, y + 20}, {x, y + 20}}, false).release();
  }
  shape* add_square(double x, double y, bool filled = true) {
    return add(std::unique_ptr<shape>(square(x, y)), filled);
  }
  DocEventContext click(int32_t h, int32_t v, bool shift = false) {
    DocEventContext e;
    e.document = c;
    e.view = &view;
    e.picture_where = DocEventPosition{v, h};
    e.modifiers = shift ? kModifierShift : 0;
    return e;
  }
  // The selected bits of points 0..n - 1, one character each.
  static std::string selection(shape* s) {
    std::string out;
    for (int16_t i = 0; i < s->point_count; ++i)
      out += (shape_points(s)[i].flags & kPointSelected) != 0 ? 'x' : '.';
    return out;
  }
  static void select(shape* s, int16_t i) { shape_points(s)[i].flags |= kPointSelected; }

  doctest::Document d;
  canvas* c = nullptr;
  EditArea view;
};

TEST_F(ShapeSelectionTest, TolerancesScaleWithTheZoomAndAnchorsHitStrictly) {
  view.inverse_zoom = 2 * 65536;
  EXPECT_EQ(anchor_tolerance(&view), 10 * 65536);
  EXPECT_EQ(segment_tolerance(&view), 4 * 65536);
  shape* s = add_square(40, 40, false);
  struct Case {
    int32_t h, v;
    bool hit;
  };
  // Within 10 picture pixels (5 view pixels at half size) on both axes.
  for (const Case k :
       {Case{49, 49, true}, Case{31, 40, true}, Case{50, 40, false}, Case{40, 30, false}}) {
    deselect_all_shape_points();
    const DocEventContext e = click(k.h, k.v);
    direct_selection_click(&e);
    EXPECT_EQ(selection(s), k.hit ? "x..." : "....") << k.h << "," << k.v;
  }
}

TEST_F(ShapeSelectionTest, APointClickSelectsOneAnchorAndShiftTogglesIt) {
  shape* a = add_square(10, 10, false);
  shape* b = add_square(50, 50, false);
  select(b, 2);
  DocEventContext e = click(30, 10);
  direct_selection_click(&e);
  EXPECT_EQ(selection(a), ".x..");
  EXPECT_EQ(selection(b), "....") << "a plain click replaces the selection";
  EXPECT_NE(shape_points(a)[1].flags & kPointSegmentMarked, 0);
  e = click(70, 70, true);
  direct_selection_click(&e);
  EXPECT_EQ(selection(b), "..x.");
  direct_selection_click(&e);
  EXPECT_EQ(selection(b), "....") << "shift on a selected anchor deselects it";
  EXPECT_EQ(selection(a), ".x..");
  EXPECT_EQ(shape_points(a)[1].flags & kPointSegmentMarked, 0) << "each click clears the marks";
}

TEST_F(ShapeSelectionTest, AClickOnEmptyCanvasDeselectsUnlessShiftIsHeld) {
  shape* s = add_square(10, 10, false);
  select(s, 0);
  select(s, 3);
  for (const bool group : {false, true}) {
    DocEventContext e = click(90, 90, true);
    group ? group_selection_click(&e) : direct_selection_click(&e);
    EXPECT_EQ(selection(s), "x..x");
  }
  const DocEventContext e = click(90, 90);
  group_selection_click(&e);
  EXPECT_EQ(selection(s), "....");
  EXPECT_FALSE(invalidated().empty()) << "the deselected shape is drawn again";
}

TEST_F(ShapeSelectionTest, TheGroupLevelSelectsWholePathsAndShiftTogglesThem) {
  shape* a = add_square(10, 10);
  shape* b = add_square(50, 50);
  select(a, 1);
  DocEventContext e = click(60, 60, true);  // inside b's fill
  group_selection_click(&e);
  EXPECT_EQ(selection(b), "xxxx");
  EXPECT_EQ(selection(a), ".x..");
  group_selection_click(&e);
  EXPECT_EQ(selection(b), "....") << "shift on a wholly selected path deselects it";
  // A plain click on a wholly selected path keeps the rest, for dragging.
  for (int16_t i = 0; i < 4; ++i) select(a, i);
  select(b, 0);
  e = click(20, 20);
  group_selection_click(&e);
  EXPECT_EQ(selection(a), "xxxx");
  EXPECT_EQ(selection(b), "x...");
  EXPECT_EQ(c->current_floater, a) << "the first selected layer becomes current";
  EXPECT_EQ(a->selected, 1);
  EXPECT_EQ(b->selected, 1);
}

TEST_F(ShapeSelectionTest, HiddenAndLockedShapesAreNeverHitButSelectAllTakesThem) {
  shape* hidden = add_square(10, 10);
  hidden->flags |= kShapeHitExcluded;
  shape* locked = add_square(50, 50);
  locked->flags |= kShapeHitExcludedToo;
  for (const auto& [h, v] :
       {std::pair{10, 10}, std::pair{15, 15}, std::pair{70, 50}, std::pair{60, 60}}) {
    for (const bool group : {false, true}) {
      const DocEventContext e = click(h, v);
      group ? group_selection_click(&e) : direct_selection_click(&e);
      EXPECT_EQ(selection(hidden) + selection(locked), "........") << h << "," << v;
    }
  }
  EXPECT_EQ(find_filled_shape_at(c, LongPoint{px(15), px(15)}), nullptr);
  shape_points(locked)[2].flags |= kPointHandlesShown;
  select_all_points_in_document();
  EXPECT_EQ(selection(hidden) + selection(locked), "xxxxxxxx");
  EXPECT_EQ(shape_points(locked)[2].flags & kPointHandlesShown, 0);
  EXPECT_EQ(shape_points(locked)[4].flags, shape_points(locked)[0].flags) << "closing copy";
  EXPECT_EQ(hidden->selected, 1);
  EXPECT_EQ(locked->selected, 1);
}

TEST_F(ShapeSelectionTest, TheFilledShapeTestFollowsTheFillRuleAndTheTopLayerWins) {
  shape* below = add_square(10, 10);
  shape* above = add_square(15, 15);
  shape* hole = polygon({{20, 20}, {30, 20}, {30, 30}, {20, 30}}, false).release();
  list_insert_after(above->compound_members.previous, &hole->link);
  const LongPoint in_hole{px(25), px(25)};
  EXPECT_EQ(find_filled_shape_at(c, LongPoint{px(12), px(12)}), below);
  EXPECT_EQ(find_filled_shape_at(c, LongPoint{px(33), px(33)}), above);
  above->flags |= kShapeEvenOdd;
  EXPECT_EQ(find_filled_shape_at(c, in_hole), below) << "even-odd: the member cuts a hole";
  above->flags &= ~kFloaterShapeFilled;
  EXPECT_EQ(find_filled_shape_at(c, LongPoint{px(33), px(33)}), nullptr);
}

TEST_F(ShapeSelectionTest, TheLayerSelectionFollowsThePointsAndIsRecorded) {
  shape* a = add_square(10, 10, false);
  shape* b = add_square(50, 50, false);
  b->selected = 1;
  shape_points(a)[3].flags |= kPointHandlesShown;
  sync_layer_selection_from_points();
  EXPECT_EQ(a->selected, 1) << "shown handles alone select the layer";
  EXPECT_EQ(b->selected, 0);
  EXPECT_EQ(c->current_floater, a);
  ASSERT_EQ(recorded_headers().size(), 1u);
  EXPECT_EQ(recorded_headers()[0].type, 255);
  EXPECT_EQ(recorded_headers()[0].flags, 0);
  EXPECT_EQ(recorded_headers()[0].length, 8);

  register_shape_selection_commands();
  const ScriptCommandDecl* scan = script_command_decl_named("control_point_scan");
  ASSERT_NE(scan, nullptr);
  EXPECT_EQ(scan->type, 255);
  EXPECT_EQ(scan->flags, 0x82);
  shape_points(a)[3].flags &= ~kPointHandlesShown;
  const uint8_t record[8] = {0x00, 0xFF, 0, 0, 0, 0, 0, 8};
  ASSERT_TRUE(scan->entries.play(record, sizeof record, ScriptPlayback{}));
  EXPECT_EQ(a->selected, 0);
  EXPECT_EQ(c->current_floater, nullptr) << "no selected layer: none is current";
  EXPECT_FALSE(scan->entries.play(record, 6, ScriptPlayback{}));
  reset_script_command_specs_for_tests();
}

TEST_F(ShapeSelectionTest, TheTallyKeepsFourSlotsAndCountsToFive) {
  shape* a = add_square(10, 10, false);
  shape* b = add_square(50, 50, false);
  for (int16_t i = 0; i < 4; ++i) select(b, i);
  select(a, 1);
  select(a, 3);
  const SelectedPointTally t = collect_selected_points(c);
  EXPECT_EQ(t.count, 5);
  EXPECT_EQ(t.layers[0], a);
  EXPECT_EQ(t.indices[1], 3);
  EXPECT_EQ(t.layers[3], b);
  EXPECT_EQ(t.indices[3], 1);

  const std::string log = ::testing::TempDir() + "shape_selection_alerts.txt";
  std::remove(log.c_str());
  set_alert_log_path(log);
  EXPECT_EQ(collect_selected_points(nullptr).count, 0);
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("ShapeSel: Big Problem!"), std::string::npos) << text.str();
  reset_alerts_for_tests();
  std::remove(log.c_str());
}

TEST_F(ShapeSelectionTest, RedrawingCoversTheMarkedShapesGrownByFourPixels) {
  shape* a = add_square(10, 10, false);
  add_square(50, 50, false);
  toggle_shape_points(a);
  redraw_marked_points();
  ASSERT_EQ(invalidated().size(), 1u);
  const QDRect r = invalidated()[0];
  EXPECT_EQ((std::vector<int>{r.top, r.left, r.bottom, r.right}), (std::vector<int>{6, 6, 34, 34}));
}

TEST_F(ShapeSelectionTest, RedrawingThePictureShapesCoversEverySelectedGroupWhole) {
  // G (selected) holds H (selected, nested) and K (not selected); each holds
  // one square.
  cruiser_group* g = doctest::add_group(c, "G", true, true);
  cruiser_group* h = doctest::add_group(g, "H", true, true);
  cruiser_group* k = doctest::add_group(g, "K", true, false);
  for (auto [group, x] : {std::pair{h, 10.0}, std::pair{k, 50.0}}) {
    shape* s = square(x, 10);
    append_child(group, s);
    compute_shape_bounds(s);
  }
  update_group_bounds(g);
  invalidate_picture_shapes(c);
  std::vector<std::vector<int>> rects;
  for (const QDRect& r : invalidated()) rects.push_back({r.top, r.left, r.bottom, r.right});
  const auto sides = [](const cruiser* f) {
    return std::vector<int>{f->bounds.top, f->bounds.left, f->bounds.bottom, f->bounds.right};
  };
  EXPECT_EQ(rects, (std::vector<std::vector<int>>{sides(g), sides(h)}));
}

TEST_F(ShapeSelectionTest, OneLayersPointsAreSelectedThroughGroupsAndMembers) {
  cruiser_group* g = doctest::add_group(c, "g", true);
  shape* inner = square(10, 10);
  append_child(g, inner);
  compute_shape_bounds(inner);
  shape* member = polygon({{12, 12}, {18, 12}, {15, 18}}, false).release();
  list_insert_after(inner->compound_members.previous, &member->link);
  shape* outside = add_square(50, 50, false);
  shape_points(inner)[1].flags |= kPointHandlesShown;
  select_all_shape_points(g);
  EXPECT_EQ(selection(inner) + selection(member) + selection(outside), "xxxxxxx....");
  EXPECT_EQ(shape_points(inner)[1].flags & kPointHandlesShown, 0);
  EXPECT_EQ(shape_points(member)[3].flags, shape_points(member)[0].flags) << "closing copy";
  EXPECT_TRUE(all_shape_points_selected(inner));
  shape_points(member)[2].flags |= kPointHandlesShown;
  deselect_shape_points(g);
  EXPECT_EQ(selection(inner) + selection(member), ".......");
  EXPECT_EQ(shape_points(member)[2].flags & kPointHandlesShown, 0);
  EXPECT_FALSE(shape_has_selected_point(inner));
  // Toggle mode flips the shown handles; otherwise they are set.
  begin_point_selection(true, false, c);
  ShapeOutlinePoint& p = shape_points(outside)[0];
  toggle_segment(p);
  toggle_segment(p);
  EXPECT_EQ(p.flags & kPointHandlesShown, 0);
  begin_point_selection(false, true, c);
  EXPECT_EQ(p.flags & kPointSegmentMarked, 0);
  toggle_segment(p);
  toggle_segment(p);
  EXPECT_NE(p.flags & kPointHandlesShown, 0);
}

TEST(ShapePointTools, TheDirectSelectionIdsAlwaysAndThePathToolsOnRequest) {
  for (int16_t id = 0; id <= 34; ++id) {
    const bool direct = id == 16 || id == 34;
    const bool path = id == 6 || (id >= 11 && id <= 14) || (id >= 17 && id <= 20);
    EXPECT_EQ(is_shape_point_tool(id, false), direct) << id;
    EXPECT_EQ(is_shape_point_tool(id, true), direct || path) << id;
  }
}

}  // namespace
}  // namespace shapes_test
