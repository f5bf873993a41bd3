// Deleting, adding and cutting points: severing and dissolving the selected
// anchors, the remove-point, add-point and scissors clicks, their undo and
// their script records, each checked on the document's layers as a whole.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/document/model/EditCommands.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ShapeSeams.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/menus/CommandTable.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapeLayerKind.h"
#include "app/shapes/ShapeMenuCommands.h"
#include "app/shapes/ShapePaths.h"
#include "app/shapes/ShapePointAdd.h"
#include "app/shapes/ShapePointDelete.h"
#include "app/shapes/ShapeRender.h"
#include "app/shapes/ShapeScissors.h"
#include "app/shapes/ShapeSelectionPath.h"
#include "app/shapes/ShapeTools.h"
#include "app/tools/DocEventContext.h"
#include "app/tools/ToolManager.h"
#include "app/tools/tools_wiring.h"
#include "foundation/VXToolbox.h"
#include "platform/os/endian.h"
#include "platform/toolbox/events.h"
#include "shape_fixture.h"
#include "shape_tool_fixture.h"

using namespace bw::scriptcore;

namespace shape_point_edit_test {

using namespace shapes_test;

// A path of whole-pixel anchors; `filled` sets the layer's fill bit.
struct Path {
  std::vector<Pt> anchors;
  bool open = true;
  bool filled = false;
  std::vector<Path> members = {};
};

std::unique_ptr<shape> make_path(const Path& path) {
  std::unique_ptr<shape> s;
  switch (path.anchors.size()) {
    case 4:
      s = polygon({path.anchors[0], path.anchors[1], path.anchors[2], path.anchors[3]}, path.open);
      break;
    case 5:
      s = polygon(
          {path.anchors[0], path.anchors[1], path.anchors[2], path.anchors[3], path.anchors[4]},
          path.open);
      break;
    default:
      s = polygon({path.anchors[0], path.anchors[1]}, path.open);
  }
  if (path.filled) s->flags |= kFloaterShapeFilled;
  for (const Path& m : path.members) add_member(s.get(), make_path(m));
  compute_shape_bounds(s.get());
  return s;
}

// "open" or "closed", "*" when filled, then each anchor as "x,y" ("." after
// one that starts no segment), then the members in brackets.
std::string describe_path(shape* s) {
  std::string text = shape_is_open(s) ? "open" : "closed";
  if ((s->flags & kFloaterShapeFilled) != 0) text += "*";
  text += ":";
  const ShapeOutlinePoint* p = shape_points(s);
  for (int16_t i = 0; i < s->point_count; ++i) {
    text += " " + std::to_string(p[i].x / 65536) + "," + std::to_string(p[i].y / 65536);
    if (segment_kind(p[i]) == 0) text += ".";
  }
  if (s->point_count > 0 && std::memcmp(&p[0], &p[s->point_count], sizeof p[0]) != 0)
    text += " (closing copy differs)";
  for_each_compound_member(s, [&](shape* m) { text += " [" + describe_path(m) + "]"; });
  return text;
}

std::vector<std::string> describe(canvas* c) {
  std::vector<std::string> layers;
  for (ListLinks* l = c->children.next; l != nullptr && l != &c->children; l = l->next) {
    cruiser* f = floater_of(l);
    layers.push_back(is_shape_layer(f) ? describe_path(static_cast<shape*>(f)) : "other");
  }
  return layers;
}

class ShapePointEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    c = d.doc;
    ASSERT_TRUE(show_test_view(c, &view));
    record_script_fields();
    register_shape_layer_kind();
    register_tools_area_tools();
    register_shape_tools();
  }
  void TearDown() override {
    drop_pending_pointer_events();
    hide_test_view(c);
    reset_shape_paths_for_tests();
    reset_shape_geometry_for_tests();
  }
  shape* add(const Path& p) { return add_shape_layer(c, make_path(p)); }
  shape* layer_at(size_t index) {
    ListLinks* l = c->children.next;
    for (size_t i = 0; i < index; ++i) l = l->next;
    return static_cast<shape*>(floater_of(l));
  }
  DocEventContext event(int32_t x, int32_t y, uint32_t modifiers = 0) {
    return tool_event(c, &view, x, y, modifiers);
  }
  static void post_release(int32_t x, int32_t y) { shapes_test::post_release({x, y}); }
  int16_t top_operation() {
    undo_stack_entry* e = top_undo_entry(c);
    return e != nullptr ? e->command_id : -1;
  }

  doctest::Document d;
  canvas* c = nullptr;
  EditArea view;
};

const std::vector<Pt> kLine5 = {{10, 10}, {20, 10}, {30, 10}, {40, 10}, {50, 10}};
const std::vector<Pt> kSquare = {{10, 10}, {30, 10}, {30, 30}, {10, 30}};
const std::vector<Pt> kInner = {{15, 15}, {25, 15}, {25, 25}, {15, 25}};

// --- Severing and dissolving the selected anchors ---------------------------------

struct DeleteCase {
  const char* what;
  std::vector<Path> layers;
  // (layer, index) of each selected anchor; a negative layer picks a
  // member of layer 0.
  std::vector<std::pair<int, int>> selected;
  bool sever;
  std::vector<std::string> after;
};

TEST_F(ShapePointEdit, DeletingSelectedAnchorsGivesTheExpectedPathsAndUndoesExactly) {
  const DeleteCase cases[] = {
      {"every anchor severed: the layer goes",
       {{kLine5}},
       {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}},
       true,
       {}},
      {"one anchor of a closed square severed: open from the next one",
       {{kSquare, false}},
       {{0, 0}},
       true,
       {"open: 30,10 30,30 10,30."}},
      {"the first anchor of an open path severed: no new layer",
       {{kLine5}},
       {{0, 0}},
       true,
       {"open: 20,10 30,10 40,10 50,10."}},
      {"anchors 1 and 3 severed: 0 and 2 as new layers, 4 kept",
       {{kLine5}},
       {{0, 1}, {0, 3}},
       true,
       {"open: 50,10.", "open: 10,10.", "open: 30,10."}},
      {"a middle anchor severed: the part before becomes a new layer",
       {{kLine5}},
       {{0, 2}},
       true,
       {"open: 40,10 50,10.", "open: 10,10 20,10."}},
      {"the last anchor of an open path dissolved: the new last starts no segment",
       {{kLine5}},
       {{0, 4}},
       false,
       {"open: 10,10 20,10 30,10 40,10."}},
      {"one anchor of a closed square dissolved: still closed",
       {{kSquare, false}},
       {{0, 2}},
       false,
       {"closed: 10,10 30,10 10,30"}},
      {"every outer anchor severed: the hole lives on as a layer",
       {{kSquare, false, true, {{kInner, false, true}}}},
       {{0, 0}, {0, 1}, {0, 2}, {0, 3}},
       true,
       {"closed*: 15,15 25,15 25,25 15,25"}},
      {"a member's anchor severed: the member opens, the outer path stays",
       {{kSquare, false, true, {{kInner, false, true}}}},
       {{-1, 1}},
       true,
       {"closed*: 10,10 30,10 30,30 10,30 [open*: 25,25 15,25 15,15.]"}},
      {"nothing selected: nothing changes",
       {{kLine5}},
       {},
       true,
       {"open: 10,10 20,10 30,10 40,10 50,10."}},
  };
  for (const DeleteCase& k : cases) {
    SCOPED_TRACE(k.what);
    for (const Path& p : k.layers) add(p);
    for (auto [layer, index] : k.selected) {
      shape* s = layer_at(size_t(layer < 0 ? 0 : layer));
      if (layer < 0) s = static_cast<shape*>(queue_of(s->compound_members.next));
      shape_points(s)[index].flags |= kPointSelected;
    }
    const std::vector<std::string> before = describe(c);
    recorded().types.clear();
    delete_selected_points(k.sever);
    EXPECT_EQ(describe(c), k.after);
    EXPECT_EQ(top_operation(), kUndoDeletePoints);
    // A removed layer also records the item path left (its own tests hold
    // that); the delete is recorded once.
    std::vector<int16_t> types = recorded().types;
    std::erase(types, kRecordItemSelectionPath);
    EXPECT_EQ(types, std::vector<int16_t>{kRecordDeleteControlPoints});
    undo_command(false);
    EXPECT_EQ(describe(c), before);
    while (!list_is_empty(&c->children)) {
      cruiser* f = floater_of(c->children.next);
      unlink_floater(f);
      release_cruiser(f);
    }
  }
}

TEST_F(ShapePointEdit, AGroupEmptiedBySeveringLeavesAndUndoComesBackWithIt) {
  cruiser_group* g = doctest::add_group(c, "g", true);
  shape* s = make_path({kLine5}).release();
  append_child(g, s);
  add({kSquare, false});
  for (int i = 0; i < 5; ++i) shape_points(s)[i].flags |= kPointSelected;
  delete_selected_points(true);
  EXPECT_EQ(describe(c), std::vector<std::string>{"closed: 10,10 30,10 30,30 10,30"});
  undo_command(false);
  ASSERT_EQ(describe(c), (std::vector<std::string>{"other", "closed: 10,10 30,10 30,30 10,30"}));
  EXPECT_EQ(first_child(g), s);
  EXPECT_EQ(s->point_count, 5);
}

TEST_F(ShapePointEdit, DissolvingHandsTheHandlesOverToTheJoinedSegment) {
  shape* s = add({kSquare, false});
  ShapeOutlinePoint* p = shape_points(s);
  // Curved sides: each handle a third of the way along, pushed outwards.
  for (int i = 0; i < 4; ++i) {
    p[i].c1x += px(1 + i);
    p[i].c2y += px(2 + i);
  }
  rewrite_closing_copy(s);
  const ShapeOutlinePoint before_deleted = p[0], last = p[3];
  p[0].flags |= kPointSelected;
  ASSERT_TRUE(dissolve_selected_points(s));
  ASSERT_EQ(s->point_count, 3);
  p = shape_points(s);
  const ShapeOutlinePoint& joined = p[2];
  EXPECT_EQ(joined.x, last.x);
  EXPECT_EQ(joined.c1x, last.c1x) << "the segment starts with the old handle of the point before";
  EXPECT_EQ(joined.c2x, before_deleted.c2x) << "and ends with the one that led into the next";
  EXPECT_EQ(joined.c2y, before_deleted.c2y);
  EXPECT_FALSE(shape_is_open(s));
}

TEST_F(ShapePointEdit, TheRemovePointToolDissolvesTheClickedAnchorOrBeeps) {
  add({kLine5});
  const uint32_t beeps = BeepCount();
  DocEventContext off = event(30, 30);
  remove_point_click(&off);
  EXPECT_EQ(BeepCount(), beeps + 1);
  EXPECT_EQ(top_undo_entry(c), nullptr) << "no undo entry for a click on nothing";
  DocEventContext on = event(31, 11);
  remove_point_click(&on);
  EXPECT_EQ(describe(c), std::vector<std::string>{"open: 10,10 20,10 40,10 50,10."});
  EXPECT_EQ(top_operation(), kUndoRemovePoint);
  std::vector<int16_t> types = recorded().types;
  std::erase(types, kRecordItemSelectionPath);
  EXPECT_EQ(types, std::vector<int16_t>{kRecordControlPointSub});
}

// The menu's Delete severs at the selected anchors with the direct
// selection, and with the pen only when no end point went first.
TEST_F(ShapePointEdit, TheDeleteNodeCommandSeversWithThePointTools) {
  namespace menus = Quarn::Brushwerk::Menus;
  namespace tools = Quarn::Brushwerk::Tools;
  register_shape_menu_commands();
  const menus::CommandRecord* del = menus::find_command_record("MenuOther|Delete_SelectionNode");
  ASSERT_NE(del, nullptr);
  // Clear (and the Delete key) reach the same deletion through the
  // document, the lasso counting as the pen there.
  install_seam_member(&DocumentShapeServices::clear_shape_points,
                      [] { delete_shape_points_for_tool(true); });
  struct Case {
    bool clear;
    int16_t tool;
    int index;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {false, tools::kBrushTool, 2, {"open: 10,10 20,10 30,10 40,10 50,10."}},
      {false, tools::kDirectSelectionTool, 2, {"open: 40,10 50,10.", "open: 10,10 20,10."}},
      {false, tools::kShapesPenTool, 2, {"open: 40,10 50,10.", "open: 10,10 20,10."}},
      {false, tools::kShapesPenTool, 4, {"open: 10,10 20,10 30,10 40,10."}},
      {false, tools::kLassoTool, 4, {"open: 10,10 20,10 30,10 40,10 50,10."}},
      {true, tools::kDirectSelectionTool, 2, {"open: 40,10 50,10.", "open: 10,10 20,10."}},
      {true, tools::kLassoTool, 4, {"open: 10,10 20,10 30,10 40,10."}},
      {true, tools::kBrushTool, 2, {"open: 10,10 20,10 30,10 40,10 50,10."}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message()
                 << (k.clear ? "Clear" : "menu") << ", tool " << k.tool << ", anchor " << k.index);
    shape* s = add({kLine5});
    c->current_floater = s;
    shape_points(s)[k.index].flags |= kPointSelected;
    tools::GetToolManager().SelectTool(k.tool);
    if (k.clear)
      clear_command(true);
    else
      del->handler(menus::CommandCall{});
    EXPECT_EQ(describe(c), k.after);
    c->current_floater = nullptr;
    while (!list_is_empty(&c->children)) {
      cruiser* f = floater_of(c->children.next);
      unlink_floater(f);
      release_cruiser(f);
    }
  }
  install_seam_member(&DocumentShapeServices::clear_shape_points, nullptr);
  tools::reset_tool_manager_for_tests();
}

// --- Adding points ------------------------------------------------------------------

TEST_F(ShapePointEdit, AddingAPointKeepsTheDrawnCurveAndSelectsTheNewAnchor) {
  shape* s = add({{{6, 30}, {40, 30}}, true});
  ShapeOutlinePoint* p = shape_points(s);
  p[0].c1x = px(10);
  p[0].c1y = px(4);
  p[0].c2x = px(36);
  p[0].c2y = px(4);
  s->stroke_width = px(2);
  s->flags |= kFloaterShapeStroked;
  rewrite_closing_copy(s);
  compute_shape_bounds(s);
  const auto draw = [&] {
    std::vector<uint32_t> b(64 * 48, 0xFF000000u);
    const QDRect all{0, 0, 48, 64};
    render_shape_to_buffer(s, all, 1, b.data(), 64, 48, all, true, true, false);
    return b;
  };
  const std::vector<uint32_t> before = draw();
  // The curve's middle: (6 + 3 * 10 + 3 * 36 + 40) / 8, (30 + 12 + 12 + 30) / 8.
  DocEventContext e = event(23, 10);
  add_point_click(&e);
  ASSERT_EQ(s->point_count, 3);
  p = shape_points(s);
  EXPECT_NEAR(p[1].x / 65536.0, 23.0, 0.6);
  EXPECT_EQ(p[1].flags & (kPointSelected | kPointHandlesShown),
            kPointSelected | kPointHandlesShown);
  EXPECT_NE(p[0].flags & kPointHandlesShown, 0);
  EXPECT_EQ(p[0].flags & kPointSelected, 0);
  EXPECT_EQ(draw(), before);
  EXPECT_EQ(top_operation(), kUndoAddPoint);
  EXPECT_EQ(recorded().types, std::vector<int16_t>{kRecordControlPointAdd});
  undo_command(false);
  EXPECT_EQ(s->point_count, 2);
}

TEST_F(ShapePointEdit, SplittingAStraightSideAtAHalf) {
  shape* s = add({{{10, 10}, {30, 10}}, true});
  ASSERT_TRUE(split_shape_segment(s, 0, 0x8000));
  const ShapeOutlinePoint* p = shape_points(s);
  ASSERT_EQ(s->point_count, 3);
  EXPECT_EQ(p[1].x, px(20));
  EXPECT_EQ(p[0].c2x, px(15));
  EXPECT_EQ(p[1].c1x, px(25));
  EXPECT_EQ(p[1].c2x, px(30));
  EXPECT_EQ(segment_kind(p[1]), 1);
  EXPECT_EQ(segment_kind(p[2]), 0);
  EXPECT_FALSE(split_shape_segment(s, 2, 0x8000)) << "an open path's last anchor starts none";
}

TEST_F(ShapePointEdit, ClicksNearAnAnchorOrOffEverySegmentAddNothing) {
  add({kLine5});
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{22, 12}, {25, 30}}) {
    const uint32_t beeps = BeepCount();
    DocEventContext e = event(x, y);
    add_point_click(&e);
    EXPECT_EQ(BeepCount(), beeps + 1) << x << "," << y;
  }
  EXPECT_EQ(layer_at(0)->point_count, 5);
  EXPECT_EQ(top_undo_entry(c), nullptr);
}

// --- Cutting paths ------------------------------------------------------------------

struct CutCase {
  const char* what;
  Path path;
  int x, y;  // the click, view pixels
  std::vector<std::string> after;
  bool cut;
};

TEST_F(ShapePointEdit, TheScissorsCutOpenClosedAndCompoundPaths) {
  const CutCase cases[] = {
      {"an open path at anchor 2",
       {kLine5},
       30,
       10,
       {"open: 10,10 20,10 30,10.", "open: 30,10 40,10 50,10."},
       true},
      {"an open path between anchors",
       {{{10, 10}, {30, 10}}},
       20,
       10,
       {"open: 10,10 20,10.", "open: 20,10 30,10."},
       true},
      {"a closed path at anchor 0: opened, unfilled, with n + 1 anchors",
       {kSquare, false, true},
       10,
       10,
       {"open: 10,10 30,10 30,30 10,30 10,10."},
       true},
      {"a closed path on its last side: split there and opened at the new anchor",
       {kSquare, false},
       10,
       20,
       {"open: 10,20 10,10 30,10 30,30 10,30 10,20."},
       true},
      {"the outer path of a compound shape: the member becomes an unfilled layer",
       {kSquare, false, true, {{kInner, false, true}}},
       30,
       10,
       {"open: 30,10 30,30 10,30 10,10 30,10.", "closed: 15,15 25,15 25,25 15,25"},
       true},
      {"a member cut on its side: taken out of the compound path and opened",
       {kSquare, false, true, {{kInner, false, true}}},
       20,
       25,
       {"closed*: 10,10 30,10 30,30 10,30", "open: 20,25 15,25 15,15 25,15 25,25 20,25."},
       true},
      {"the end of an open path",
       {kLine5},
       50,
       10,
       {"open: 10,10 20,10 30,10 40,10 50,10."},
       false},
      {"off every path", {kLine5}, 30, 30, {"open: 10,10 20,10 30,10 40,10 50,10."}, false},
  };
  for (const CutCase& k : cases) {
    SCOPED_TRACE(k.what);
    add(k.path);
    const std::vector<std::string> before = describe(c);
    undo_stack_entry* const top_before = top_undo_entry(c);
    recorded().types.clear();
    post_release(k.x, k.y);
    DocEventContext e = event(k.x, k.y);
    scissors_click(&e);
    EXPECT_EQ(describe(c), k.after);
    if (k.cut) {
      EXPECT_EQ(top_operation(), kUndoScissors);
      EXPECT_EQ(recorded().types, std::vector<int16_t>{kRecordScissorsClick});
      undo_command(false);
      EXPECT_EQ(describe(c), before);
    } else {
      EXPECT_EQ(top_undo_entry(c), top_before);
      EXPECT_TRUE(recorded().types.empty());
    }
    while (bw::platform::TakePendingMouseEvent(bw::platform::kMouseUp)) {
    }
    while (!list_is_empty(&c->children)) {
      cruiser* f = floater_of(c->children.next);
      unlink_floater(f);
      release_cruiser(f);
    }
  }
}

// --- Script commands ----------------------------------------------------------------

TEST_F(ShapePointEdit, TheScriptCommandsReadPrintAndPlay) {
  register_point_delete_commands();
  register_point_add_command();
  register_scissors_command();
  struct Line {
    int16_t type;
    const char* text;
    const char* printed;
  };
  const Line lines[] = {
      {kRecordDeleteControlPoints, "delete_control_points sever 5",
       "delete_control_points sever 1"},
      {kRecordControlPointAdd, "control_point_add x 30 y 10.5",
       "control_point_add x 30.00000 y 10.50000"},
      {kRecordControlPointSub, "control_point_sub x 30 y 10",
       "control_point_sub x 30.00000 y 10.00000"},
      {kRecordScissorsClick, "scissors_click x 30 y 10", "scissors_click x 30.00000 y 10.00000"},
  };
  for (const Line& l : lines) {
    SCOPED_TRACE(l.text);
    const ScriptCommandDecl* decl = script_command_decl_of_type(l.type);
    ASSERT_NE(decl, nullptr);
    std::vector<uint8_t> record;
    ASSERT_EQ(parse_script_fields(*decl, l.text, &record), ScriptTextError::kNone);
    std::vector<std::string> printed(1);
    if (decl->entries.print != nullptr) {
      printed.clear();
      ASSERT_TRUE(decl->entries.print(record.data(), record.size(), &printed));
    } else {
      ASSERT_TRUE(print_script_fields(*decl, record.data(), record.size(), &printed[0]));
    }
    EXPECT_EQ(printed, std::vector<std::string>{l.printed});
    EXPECT_FALSE(decl->entries.play(record.data(), record.size() - 1, ScriptPlayback{}))
        << "a record that ends early stops playback";
  }
  std::vector<uint8_t> record;
  EXPECT_NE(parse_script_fields(*script_command_decl_of_type(kRecordScissorsClick),
                                "scissors_click x 30", &record),
            ScriptTextError::kNone);
  // Played: the scissors cut the line at anchor 2 without waiting for a
  // button, then the severing command deletes the selected cut point.
  add({kLine5});
  ASSERT_EQ(parse_script_fields(*script_command_decl_of_type(kRecordScissorsClick),
                                "scissors_click x 30 y 10", &record),
            ScriptTextError::kNone);
  ASSERT_TRUE(script_command_decl_of_type(kRecordScissorsClick)
                  ->entries.play(record.data(), record.size(), ScriptPlayback{}));
  EXPECT_EQ(describe(c),
            (std::vector<std::string>{"open: 10,10 20,10 30,10.", "open: 30,10 40,10 50,10."}));
  reset_script_command_specs_for_tests();
}

}  // namespace shape_point_edit_test
