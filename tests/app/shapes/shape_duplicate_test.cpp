// Duplicating shapes by the duplicate transform, its dialog, and the
// default-colour controls that act only on a double click.
#include "app/shapes/ShapeDuplicate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/document/layers/ReferenceScripts.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/LayerTransform.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "app/menus/CommandTable.h"
#include "app/menus/PaletteProcedures.h"
#include "app/menus/menus_wiring.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/shapes/ShapeColours.h"
#include "app/shapes/ShapeDefaults.h"
#include "app/shapes/ShapeEditScripts.h"
#include "app/shapes/ShapeLayerKind.h"
#include "app/shapes/ShapePreferences.h"
#include "app/shapes/shapes_wiring.h"
#include "foundation/VXToolbox.h"
#include "platform/os/clock.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"
#include "shape_fixture.h"
#include "shape_tool_fixture.h"

using namespace bw::scriptcore;

namespace shapes_test {
namespace shape_duplicate_test {

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

class ShapeDuplicate : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_menus_for_tests();
    reset_shapes_for_tests();
    reset_reference_scripts_for_tests();
    reset_script_command_specs_for_tests();
    register_shape_layer_kind();
    register_shape_edit_script_commands();
    register_shape_duplicate_commands();
    register_shape_colour_commands();
    record_script_fields();
  }
  void TearDown() override {
    bp::SetModalDialogRunner(nullptr);
    bp::ClearVirtualTickCount();
    reset_reference_scripts_for_tests();
    reset_script_command_specs_for_tests();
    reset_shape_defaults_for_tests();
    reset_shapes_for_tests();
    reset_menus_for_tests();
  }
  // A selected closed square of side 10 at (x, y), appended to `parent`.
  static shape* square(cruiser_group* parent, const char* name, double x, double y,
                       bool selected = true) {
    shape* s = polygon({{x, y}, {x + 10, y}, {x + 10, y + 10}, {x, y + 10}}, false).release();
    s->name = name;
    s->selected = selected ? 1 : 0;
    append_child(parent, s);
    compute_shape_bounds(s);
    return s;
  }
  static void expect_moved(shape* copy, shape* source, double dx, double dy) {
    ASSERT_EQ(copy->point_count, source->point_count);
    const ShapeOutlinePoint* c = shape_points(copy);
    const ShapeOutlinePoint* s = shape_points(source);
    for (int i = 0; i <= source->point_count; ++i) {
      EXPECT_EQ(c[i].x, s[i].x + px(dx)) << i;
      EXPECT_EQ(c[i].y, s[i].y + px(dy)) << i;
      EXPECT_EQ(c[i].c2x, s[i].c2x + px(dx)) << i;
    }
  }
  doctest::Document d;
};

TEST_F(ShapeDuplicate, EachCopyFollowsItsSourceMovedByTheStartingOffsets) {
  shape* a = square(d.doc, "A", 0, 0);
  square(d.doc, "B", 30, 0, false);
  shape* c = square(d.doc, "C", 50, 20);
  d.doc->current_floater = a;
  ASSERT_TRUE(menus::ExecuteCommandByKey("MenuShapes|Duplicate"));
  const std::vector<cruiser*> layers = doctest::children(d.doc);
  ASSERT_EQ(doctest::names(layers), "A,A,B,C,C");
  auto* a2 = static_cast<shape*>(layers[1]);
  auto* c2 = static_cast<shape*>(layers[4]);
  expect_moved(a2, a, 100, 100);
  expect_moved(c2, c, 100, 100);
  EXPECT_EQ(c2->outline_bounds[0], c->outline_bounds[0] + px(100));
  EXPECT_EQ(c2->bounds.left, c->bounds.left + 100);
  EXPECT_EQ(a->selected, 0);
  EXPECT_EQ(c->selected, 0);
  EXPECT_EQ(a2->selected, 1);
  EXPECT_EQ(c2->selected, 1);
  EXPECT_EQ(d.doc->current_floater, c2);
  EXPECT_EQ(recorded().types, std::vector<int16_t>{kRecordDuplicateShapes});
  undo_command(false);
  EXPECT_EQ(doctest::names(doctest::children(d.doc)), "A,B,C");
  EXPECT_EQ(d.doc->current_floater, a) << "the layer current before";
  redo_command();
  EXPECT_EQ(doctest::names(doctest::children(d.doc)), "A,A,B,C,C");
}

TEST_F(ShapeDuplicate, AClosedGroupIsCopiedWholeAndAnOpenOneOnlyForItsSelectedMembers) {
  cruiser_group* closed = doctest::add_group(d.doc, "G", false, true);
  shape* g1 = square(closed, "g1", 0, 0, false);
  shape* member = polygon({{40, 0}, {45, 0}, {45, 5}}, false).release();
  list_insert_after(g1->compound_members.previous, &member->link);
  compute_shape_bounds(g1);
  square(closed, "g2", 20, 0, false);
  update_group_bounds(closed);
  cruiser_group* open = doctest::add_group(d.doc, "H", true, false);
  shape* h1 = square(open, "h1", 0, 40);
  square(open, "h2", 20, 40, false);
  d.doc->current_floater = closed;
  duplicate_selected_shapes();
  const std::vector<cruiser*> top = doctest::children(d.doc);
  ASSERT_EQ(doctest::names(top), "G,G,H");
  const std::vector<cruiser*> copied = doctest::children(top[1]);
  ASSERT_EQ(doctest::names(copied), "g1,g2");
  // Both members move about the group's one centre, so they stay together.
  expect_moved(static_cast<shape*>(copied[0]), g1, 100, 100);
  bool member_moved = false;
  for_each_compound_member(static_cast<shape*>(copied[0]), [&](shape* m) {
    member_moved = shape_points(m)[0].x == shape_points(member)[0].x + px(100);
  });
  EXPECT_TRUE(member_moved);
  EXPECT_EQ(top[1]->bounds.left, closed->bounds.left + 100);
  EXPECT_EQ(doctest::names(doctest::children(open)), "h1,h1,h2");
  expect_moved(static_cast<shape*>(doctest::children(open)[1]), h1, 100, 100);
}

TEST_F(ShapeDuplicate, TheMatrixActsAboutTheCentreOfTheSourcesBounds) {
  shape* s = square(d.doc, "S", 10, 10);
  // 200 % horizontally, no offset: the square spreads from its centre.
  layer_transform& t = duplicate_transform();
  t.words[kForwardsXX] = 2 << 16;
  t.words[kDestX] = t.words[kDestY] = 0;
  d.doc->current_floater = s;
  duplicate_selected_shapes();
  auto* copy = static_cast<shape*>(doctest::children(d.doc)[1]);
  const QDRect& b = s->bounds;
  const int32_t centre = (int32_t(b.left) + b.right) * 65536 / 2;
  EXPECT_EQ(shape_points(copy)[0].x, centre + 2 * (px(10) - centre));
  EXPECT_EQ(shape_points(copy)[1].x, centre + 2 * (px(20) - centre));
  EXPECT_EQ(shape_points(copy)[0].y, px(10));
}

TEST_F(ShapeDuplicate, PlayedWithoutACurrentLayerItDoesNothingAndRecordsNothing) {
  square(d.doc, "S", 0, 0);
  const ScriptCommandDecl* decl = script_command_decl_of_type(kRecordDuplicateShapes);
  ASSERT_NE(decl, nullptr);
  const uint8_t header[8] = {0, 202, 0, 0, 0, 0, 0, 8};
  ASSERT_TRUE(decl->entries.play(header, sizeof header, ScriptPlayback{}));
  EXPECT_EQ(doctest::names(doctest::children(d.doc)), "S");
  EXPECT_TRUE(recorded().types.empty());
  EXPECT_TRUE(doctest::undo_entries(d.doc).empty());
  EXPECT_FALSE(decl->entries.play(header, 6, ScriptPlayback{})) << "a record that ends early";
  d.doc->current_floater = doctest::children(d.doc)[0];
  ASSERT_TRUE(decl->entries.play(header, sizeof header, ScriptPlayback{}));
  EXPECT_EQ(doctest::names(doctest::children(d.doc)), "S,S");
  EXPECT_EQ(recorded().types, std::vector<int16_t>{kRecordDuplicateShapes}) << "recorded again";
}

// --- Dialog 304 ---

struct Edit {
  int16_t item;
  std::string text;  // empty: a click
};
struct DialogScript {
  std::vector<Edit> edits;
  bp::ModalDialogResult end = bp::ModalDialogResult::kConfirmed;
  std::vector<std::string> after;  // the texts of items 3 to 9 at the end
  bool proportional = false;
};
DialogScript& dialog_script() {
  static DialogScript s;
  return s;
}

bp::ModalDialogResult answer(bp::ModalDialog& dialog) {
  DialogScript& s = dialog_script();
  for (const Edit& e : s.edits) {
    bp::DialogItem* item = dialog.Find(e.item);
    if (item == nullptr) continue;
    if (!e.text.empty()) item->text = e.text;
    bp::NotifyDialogItemHit(dialog, e.item);
  }
  s.after.clear();
  for (int16_t n = kDupItemHorizontalOffset; n <= kDupItemSlant; ++n)
    s.after.push_back(dialog.Find(n)->text);
  s.proportional = dialog.Find(kDupItemProportional)->checked;
  return s.end;
}

TEST_F(ShapeDuplicate, TheDialogRefusesValuesOutOfRangeAndKeepsTheScalesTogether) {
  dialog_script() = DialogScript{};
  dialog_script().edits = {{kDupItemHorizontalOffset, "0"},
                           {kDupItemVerticalOffset, "12.5"},
                           {kDupItemHorizontalScale, "200"},
                           {kDupItemSlant, "90"},
                           {kDupItemAngle, "90"}};
  bp::SetModalDialogRunner(&answer);
  const uint32_t beeps = BeepCount();
  ASSERT_TRUE(menus::ExecuteCommandByKey("MenuShapes|Set_Duplicate_Transform"));
  EXPECT_EQ(BeepCount(), beeps + 2) << "an offset of 0 and a slant of 90";
  const DialogScript& s = dialog_script();
  EXPECT_TRUE(s.proportional) << "the scales were equal on opening";
  EXPECT_EQ(s.after, (std::vector<std::string>{"100", "12.5", "200", "200", "", "90", "0"}));
  const layer_transform& t = duplicate_transform();
  EXPECT_EQ(t.words[kDestX], px(100));
  EXPECT_EQ(t.words[kDestY], px(12.5));
  // 200 % both ways, turned by 90 degrees (pi / 2 as 102944 / 65536).
  transform_params p;
  transform_to_params(t, &p);
  EXPECT_EQ(p.h_scale, 2 << 16);
  EXPECT_EQ(p.v_scale, 2 << 16);
  EXPECT_EQ(p.angle, 102944);
  EXPECT_EQ(recorded().types, std::vector<int16_t>{kRecordSetDuplicateTransform});
}

TEST_F(ShapeDuplicate, CancellingTheDialogOrUncheckingTheBoxLeavesWhatItShould) {
  dialog_script() = DialogScript{};
  dialog_script().edits = {{kDupItemProportional, ""}, {kDupItemHorizontalScale, "50"}};
  bp::SetModalDialogRunner(&answer);
  const layer_transform before = duplicate_transform();
  dialog_script().end = bp::ModalDialogResult::kCancelled;
  EXPECT_EQ(run_duplicate_transform_dialog(), 0);
  EXPECT_FALSE(dialog_script().proportional);
  EXPECT_EQ(dialog_script().after[3], "100") << "the box off: the other scale stays";
  for (int i = 0; i < 12; ++i) EXPECT_EQ(duplicate_transform().words[i], before.words[i]) << i;
  EXPECT_TRUE(recorded().types.empty());
}

// --- The default-colour controls ---

TEST_F(ShapeDuplicate, TheFillControlActsOnlyOnADoubleClick) {
  shape* s = square(d.doc, "S", 0, 0);
  s->flags |= kFloaterShapeFilled;
  s->fill_colour = 0x123456;
  mutable_default_shape_attributes().values[0] = 0xAA0000;
  bp::SetDblTime(30);
  const auto click = [](uint32_t tick) {
    bp::SetVirtualTickCount(tick);
    return apply_default_fill_to_shapes();
  };
  struct Case {
    uint32_t first, second;
    bool applied;
  };
  for (const Case& c : {Case{1000, 1040, false}, Case{2000, 2029, true}, Case{2100, 2130, false}}) {
    s->fill_colour = 0x123456;
    recorded().types.clear();
    EXPECT_EQ(click(c.first), 1);
    EXPECT_EQ(click(c.second), 1);
    EXPECT_EQ(s->fill_colour, c.applied ? 0xAA0000u : 0x123456u) << c.second - c.first;
    EXPECT_EQ(recorded().types.size(), c.applied ? 1u : 0u);
  }
  // The palette's control reaches the same command by its name.
  const menus::RectClickProc proc =
      menus::rect_program_click_table().lookup("Set Shape Fill Color");
  ASSERT_NE(proc, nullptr);
  s->fill_colour = 0;
  bp::SetVirtualTickCount(3000);
  EXPECT_TRUE(proc(nullptr, bp::EventRecord{}));
  bp::SetVirtualTickCount(3010);
  EXPECT_TRUE(proc(nullptr, bp::EventRecord{}));
  EXPECT_EQ(s->fill_colour, 0xAA0000u);
}

TEST_F(ShapeDuplicate, TheStrokeColourChangesOnlyStrokesAndUndoesInOneStep) {
  cruiser_group* g = doctest::add_group(d.doc, "G", false, true);
  shape* a = square(g, "A", 0, 0, false);
  shape* b = square(d.doc, "B", 20, 0);
  shape* untouched = square(d.doc, "C", 40, 0, false);
  for (shape* s : {a, b, untouched}) {
    s->fill_colour = 0x010203;
    s->stroke_colour = 0x040506;
  }
  mutable_default_shape_attributes().values[1] = 0x00BB00;
  const ScriptCommandDecl* decl = script_command_decl_of_type(kRecordShapeStrokeColor);
  ASSERT_NE(decl, nullptr);
  const uint8_t header[8] = {0, 208, 0, 0, 0, 0, 0, 8};
  // Played, the command needs no double click.
  ASSERT_TRUE(decl->entries.play(header, sizeof header, ScriptPlayback{}));
  for (shape* s : {a, b}) {
    EXPECT_EQ(s->stroke_colour, 0x00BB00u);
    EXPECT_EQ(s->fill_colour, 0x010203u);
  }
  EXPECT_EQ(untouched->stroke_colour, 0x040506u);
  EXPECT_EQ(recorded().types, std::vector<int16_t>{kRecordShapeStrokeColor});
  ASSERT_EQ(doctest::undo_entries(d.doc).size(), 1u);
  undo_command(false);
  EXPECT_EQ(a->stroke_colour, 0x040506u);
  EXPECT_EQ(b->stroke_colour, 0x040506u);
}

}  // namespace shape_duplicate_test
}  // namespace shapes_test
