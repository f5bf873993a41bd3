// Join Endpoints, Average Points (with its dialog) and Make Compound, run
// on small documents through their menu commands and script records.
#include "app/shapes/ShapeJoin.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/document/selection/selection_fixture.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/menus/CommandTable.h"
#include "app/menus/menus_wiring.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/services/Alerts.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapeLayerKind.h"
#include "app/shapes/ShapePaths.h"
#include "app/shapes/shapes_wiring.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "shape_fixture.h"
#include "shape_tool_fixture.h"
#include "support/menu_data_records.h"

using namespace bw::scriptcore;

namespace shape_join_test {
namespace {

using namespace shapes_test;
namespace menus = Quarn::Brushwerk::Menus;
namespace bp = bw::platform;

struct Responder {
  std::vector<int16_t> clicks;
  bp::ModalDialogResult end = bp::ModalDialogResult::kConfirmed;
  std::vector<bool> shown;  // items 3, 4, 5 at the start
  int runs = 0;
};
Responder& responder() {
  static Responder r;
  return r;
}

bp::ModalDialogResult respond(bp::ModalDialog& dialog) {
  Responder& r = responder();
  ++r.runs;
  r.shown.clear();
  for (int16_t i = kAverageItemBoth; i <= kAverageItemX; ++i)
    r.shown.push_back(dialog.Find(i) != nullptr && dialog.Find(i)->checked);
  for (int16_t item : r.clicks) {
    // The runner toggles a check box before it tells the dialog.
    if (bp::DialogItem* d = dialog.Find(item)) d->checked = !d->checked;
    bp::NotifyDialogItemHit(dialog, item);
  }
  return r.end;
}

class ShapeJoin : public ::testing::Test {
 protected:
  void SetUp() override {
    c = d.doc;
    ASSERT_TRUE(seltest::show_small_document(c, &view, QDRect{0, 0, 48, 64}));
    set_current_edit_area(&view);
    reset_menus_for_tests();
    bwtest::give_table_keys_menu_data();
    reset_shapes_for_tests();
    register_shape_layer_kind();
    register_shape_join_commands();
    responder() = Responder{};
    bp::SetModalDialogRunner(&respond);
    record_script_fields();
  }
  void TearDown() override {
    bp::SetModalDialogRunner(nullptr);
    set_current_edit_area(nullptr);
    c->edit_area = nullptr;
    reset_shapes_for_tests();
    reset_menus_for_tests();
    reset_script_command_specs_for_tests();
  }
  shape* add(std::unique_ptr<shape> s, const char* name) {
    shape* raw = add_shape_layer(c, std::move(s));
    raw->name = name;
    return raw;
  }
  void clear_layers() {
    for (cruiser* l : doctest::children(c)) {
      unlink_floater(l);
      release_cruiser(l);
    }
  }
  static void select(shape* s, std::initializer_list<int> indices) {
    for (int i : indices) shape_points(s)[i].flags |= kPointSelected;
    rewrite_closing_copy(s);
    s->selected = 1;
  }

  doctest::Document d;
  canvas* c = nullptr;
  EditArea view;
};

TEST_F(ShapeJoin, BothEndsOfOnePathCloseItStraightOrByDroppingTheCoincidentEnd) {
  struct Case {
    Pt last;
    int16_t points_after;
  } cases[] = {{{0, 10}, 4}, {{0, 0}, 3}};
  for (const Case& k : cases) {
    shape* s = add(polygon({{0, 0}, {10, 0}, {10, 10}, k.last}, true), "A");
    select(s, {0, 3});
    const auto before = records(s);
    recorded().types.clear();
    ASSERT_TRUE(menus::ExecuteCommandByKey("MenuShapes|Join_Endpoints"));
    EXPECT_FALSE(shape_is_open(s));
    ASSERT_EQ(s->point_count, k.points_after);
    const ShapeOutlinePoint* p = shape_points(s);
    const ShapeOutlinePoint& last = p[s->point_count - 1];
    EXPECT_EQ(segment_kind(last), 1);
    EXPECT_EQ(last.c2x, p[0].x) << "the closing side ends on the first anchor";
    EXPECT_EQ(last.c2y, p[0].y);
    EXPECT_EQ(std::memcmp(&p[s->point_count], &p[0], sizeof p[0]), 0);
    EXPECT_EQ(recorded().types, std::vector<int16_t>{kRecordJoin});
    undo_command(false);
    EXPECT_TRUE(shape_is_open(s));
    EXPECT_TRUE(same_records(records(s), before));
    s->selected = 0;
    deselect_picture_shape_points(c);
  }
}

TEST_F(ShapeJoin, TwoLastPointsAppendTheSecondPathReversedAndItsLayerGoesUndoably) {
  struct Case {
    Pt b_end;
    int16_t points_after;
  } cases[] = {{{20, 10}, 6}, {{10, 10}, 5}};
  for (const Case& k : cases) {
    shape* a = add(polygon({{0, 0}, {10, 0}, {10, 10}}, true), "A");
    shape* b = add(polygon({{30, 0}, {30, 10}, k.b_end}, true), "B");
    select(a, {2});
    select(b, {2});
    const auto a_before = records(a);
    const auto b_before = records(b);
    ASSERT_TRUE(can_join_endpoints());
    join_endpoints();
    EXPECT_EQ(doctest::names(doctest::children(c)), "A");
    ASSERT_EQ(a->point_count, k.points_after);
    EXPECT_TRUE(shape_is_open(a));
    const ShapeOutlinePoint* p = shape_points(a);
    const int16_t n = a->point_count;
    // B's end is now the anchor after A's end; B's start ends the path.
    EXPECT_EQ(p[n - 1].x, px(30));
    EXPECT_EQ(p[n - 1].y, px(0));
    EXPECT_EQ(p[n - 2].x, px(30));
    EXPECT_EQ(p[n - 2].y, px(10));
    EXPECT_EQ(segment_kind(p[2]), 1);
    EXPECT_EQ(segment_kind(p[n - 1]), 0);
    if (n == 6) {
      EXPECT_EQ(p[2].c2x, px(20)) << "a straight side to B's end";
      EXPECT_EQ(p[3].x, px(20));
    }
    undo_command(false);
    EXPECT_EQ(doctest::names(doctest::children(c)), "A,B");
    EXPECT_TRUE(same_records(records(a), a_before));
    EXPECT_TRUE(same_records(records(b), b_before)) << "B comes back as it was";
    redo_command();
    EXPECT_EQ(doctest::names(doctest::children(c)), "A");
    EXPECT_EQ(a->point_count, k.points_after);
    undo_command(false);
    clear_layers();
  }
}

TEST_F(ShapeJoin, JoinNeedsExactlyTwoSelectedEndsOfOpenPaths) {
  struct Case {
    std::initializer_list<int> first, second;
    bool closed_second;
  } cases[] = {
      {{0, 2}, {0}, false},  // three anchors
      {{1}, {0}, false},     // an interior point
      {{2}, {0}, true},      // an end and a closed path's anchor
      {{2}, {}, false},      // one anchor
  };
  for (const Case& k : cases) {
    shape* a = add(polygon({{0, 0}, {10, 0}, {10, 10}}, true), "A");
    shape* b = add(polygon({{30, 0}, {30, 10}, {20, 10}}, !k.closed_second), "B");
    select(a, k.first);
    if (k.second.size() > 0) select(b, k.second);
    const auto before = records(a);
    EXPECT_FALSE(can_join_endpoints());
    EXPECT_FALSE(menus::IsCommandKeyEnabled("MenuShapes|Join_Endpoints"));
    join_endpoints();
    EXPECT_TRUE(same_records(records(a), before));
    EXPECT_EQ(doctest::names(doctest::children(c)), "A,B");
    EXPECT_EQ(top_undo_entry(c), nullptr);
    clear_layers();
  }
}

TEST_F(ShapeJoin, AveragingXMovesOnlyTheSelectedAnchorsToTheRoundedMean) {
  shape* s = add(polygon({{10, 5}, {20, 15}, {40, 25}, {50, 30}}, true), "S");
  ShapeOutlinePoint* p = shape_points(s);
  p[1].c1x = px(22);  // a handle that must stay put
  select(s, {0, 1, 2});
  responder().clicks = {kAverageItemX};
  ASSERT_TRUE(menus::ExecuteCommandByKey("MenuShapes|Average_Points"));
  EXPECT_EQ(responder().shown, (std::vector<bool>{true, false, false})) << "both at start";
  EXPECT_FALSE(average_axes().y);
  p = shape_points(s);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(p[i].x, 1529173) << i;
  EXPECT_EQ(p[0].y, px(5)) << "y is not averaged";
  EXPECT_EQ(p[3].x, px(50)) << "an unselected anchor stays";
  EXPECT_EQ(p[1].c1x, px(22));
  EXPECT_EQ(p[0].c2x, px(20)) << "control points stay";
  EXPECT_EQ(p[4].x, p[0].x) << "the closing copy follows";
  EXPECT_EQ(recorded().types, std::vector<int16_t>{kRecordAveragePoints});
  EXPECT_EQ(top_undo_entry(c)->command_id, kRecordAveragePoints);
  // The dialog opens again on the x choice.
  responder().end = bp::ModalDialogResult::kCancelled;
  select(s, {0, 1});
  const auto before = records(s);
  average_selected_points(&view);
  EXPECT_EQ(responder().shown, (std::vector<bool>{false, false, true}));
  EXPECT_TRUE(same_records(records(s), before)) << "Cancel changes nothing";
}

TEST_F(ShapeJoin, AverageNeedsTwoSelectedAnchors) {
  shape* s = add(polygon({{10, 5}, {20, 15}}, true), "S");
  select(s, {0});
  EXPECT_FALSE(has_two_selected_points(&view));
  average_selected_points(&view);
  EXPECT_EQ(responder().runs, 0);
  EXPECT_EQ(shape_points(s)[0].x, px(10));
}

TEST_F(ShapeJoin, AveragePointsRecordClampsItsAxesAndPlaysWithoutTheDialog) {
  const ScriptCommandDecl* decl = script_command_decl_of_type(kRecordAveragePoints);
  ASSERT_NE(decl, nullptr);
  std::vector<uint8_t> record;
  ASSERT_EQ(parse_script_fields(*decl, "average_points x 5 y 0", &record), ScriptTextError::kNone);
  ASSERT_EQ(record.size(), 12u);
  EXPECT_EQ(bp::LoadBE16(record.data() + 8), 1);
  std::string line;
  ASSERT_TRUE(print_script_fields(*decl, record.data(), record.size(), &line));
  EXPECT_EQ(line, "average_points x 1 y 0");
  shape* s = add(polygon({{10, 5}, {20, 15}}, true), "S");
  select(s, {0, 1});
  ASSERT_TRUE(decl->entries.play(record.data(), record.size(), ScriptPlayback{}));
  EXPECT_EQ(responder().runs, 0);
  EXPECT_EQ(shape_points(s)[0].x, px(15));
  EXPECT_EQ(shape_points(s)[1].x, px(15));
  EXPECT_EQ(shape_points(s)[1].y, px(15));
  EXPECT_EQ(recorded().types, std::vector<int16_t>{kRecordAveragePoints});
  EXPECT_FALSE(decl->entries.play(record.data(), 10, ScriptPlayback{}));
}

TEST_F(ShapeJoin, MakeCompoundPutsTheSmallerShapeInsideTheLargerUndoably) {
  shape* big = add(polygon({{0, 0}, {0, 40}, {40, 40}, {40, 0}}, false), "Big");
  shape* small = add(polygon({{10, 10}, {20, 10}, {20, 20}, {10, 20}}, false), "Small");
  big->selected = small->selected = 1;
  const auto big_before = records(big);
  ASSERT_TRUE(can_make_compound());
  ASSERT_TRUE(menus::ExecuteCommandByKey("MenuShapes|Make_Compound"));
  EXPECT_EQ(doctest::names(doctest::children(c)), "Big");
  ASSERT_FALSE(list_is_empty(&big->compound_members));
  EXPECT_EQ(queue_of(big->compound_members.next), small);
  EXPECT_EQ(shape_orientation(big), 1);
  EXPECT_EQ(shape_orientation(small), 0);
  EXPECT_EQ(c->current_floater, big);
  EXPECT_EQ(recorded().types, std::vector<int16_t>{kRecordMakeCompoundPath});
  undo_command(false);
  EXPECT_EQ(doctest::names(doctest::children(c)), "Big,Small");
  EXPECT_TRUE(list_is_empty(&big->compound_members));
  EXPECT_TRUE(same_records(records(big), big_before));
}

TEST_F(ShapeJoin, NeitherSmallerInBothDirectionsMakesTheLowerLayerTheMember) {
  shape* wide = add(polygon({{0, 0}, {40, 0}, {40, 10}, {0, 10}}, false), "Wide");
  shape* tall = add(polygon({{5, 0}, {15, 0}, {15, 30}, {5, 30}}, false), "Tall");
  wide->selected = tall->selected = 1;
  make_compound_shape(&view);
  EXPECT_EQ(doctest::names(doctest::children(c)), "Wide");
  EXPECT_EQ(queue_of(wide->compound_members.next), tall);
}

TEST_F(ShapeJoin, MakeCompoundRefusesOpenPathsOtherLayersAndThreeShapes) {
  struct Case {
    bool open_second;
    bool image_second;
    bool third;
  } cases[] = {{true, false, false}, {false, true, false}, {false, false, true}};
  for (const Case& k : cases) {
    shape* a = add(polygon({{0, 0}, {0, 40}, {40, 40}, {40, 0}}, false), "A");
    a->selected = 1;
    if (k.image_second) {
      doctest::add_layer(c, "Image", true);
    } else {
      add(polygon({{10, 10}, {20, 10}, {20, 20}}, k.open_second), "B")->selected = 1;
    }
    if (k.third) add(polygon({{1, 1}, {2, 1}, {2, 2}}, false), "C")->selected = 1;
    EXPECT_FALSE(can_make_compound());
    make_compound_shape(&view);
    EXPECT_TRUE(list_is_empty(&a->compound_members));
    EXPECT_TRUE(recorded().types.empty());
    clear_layers();
  }
}

TEST_F(ShapeJoin, TheMenuItemsAreOffWithoutADocumentAndSayNothing) {
  const std::string log = ::testing::TempDir() + "shape_join_alerts.txt";
  std::remove(log.c_str());
  set_alert_log_path(log);
  set_current_picture(nullptr);
  set_current_edit_area(nullptr);
  for (const char* key :
       {"MenuShapes|Join_Endpoints", "MenuShapes|Average_Points", "MenuShapes|Make_Compound"})
    EXPECT_FALSE(menus::IsCommandKeyEnabled(key)) << key;
  set_current_picture(c);
  set_current_edit_area(&view);
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "");
  reset_alerts_for_tests();
  std::remove(log.c_str());
}

}  // namespace
}  // namespace shape_join_test
