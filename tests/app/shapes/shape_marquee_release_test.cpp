#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/menus/menus_wiring.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapeLayerKind.h"
#include "app/shapes/ShapeMarquee.h"
#include "app/shapes/ShapeRelease.h"
#include "app/shapes/shapes_wiring.h"
#include "shape_fixture.h"
#include "shape_tool_fixture.h"
#include "support/data_source_log.h"

namespace shapes_test {
namespace {

namespace menus = Quarn::Brushwerk::Menus;

class ShapeMarqueeRelease : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_menus_for_tests();
    reset_shapes_for_tests();
    register_shape_marquee_command();
    register_release_compound_commands();
    register_shape_layer_kind();
    record_script_fields();
  }
  void TearDown() override {
    reset_shapes_for_tests();
    reset_menus_for_tests();
  }
  // A selected shape layer of the document named `name` with the members
  // named, in list order.
  shape* compound(const char* name, std::initializer_list<const char*> members) {
    shape* s = polygon({{0, 0}, {10, 0}, {10, 10}}, false).release();
    s->name = name;
    s->selected = 1;
    append_child(d.doc, s);
    double at = 20;
    for (const char* m : members) {
      shape* member = polygon({{at, 0}, {at + 5, 0}, {at + 5, 5}}, false).release();
      member->name = m;
      list_insert_after(s->compound_members.previous, &member->link);
      at += 10;
    }
    compute_shape_bounds(s);
    return s;
  }
  static std::string member_names(shape* s) {
    std::string out;
    for_each_compound_member(s, [&out](shape* m) {
      if (!out.empty()) out += ",";
      out += m->name.ToStdString();
    });
    return out;
  }
  doctest::Document d;
};

TEST_F(ShapeMarqueeRelease, TheMarqueeSwitchPublishesItsValueAndLabel) {
  bwtest::DataSourceLog log;
  std::wstring label;
  shape_marquee_label(label);
  EXPECT_EQ(label, L"Hide Shape Marquee");
  ASSERT_TRUE(menus::ExecuteCommandByKey("MenuShapes|Show_Shape_Marquee"));
  EXPECT_FALSE(shape_marquee_shown());
  EXPECT_EQ(log.values[kShapeMarqueeDataSource], 0);
  EXPECT_EQ(menus::IsCommandAvailable(kShapeMarqueeCondition), 0);
  shape_marquee_label(label);
  EXPECT_EQ(label, L"Show Shape Marquee");
  toggle_shape_marquee();
  EXPECT_TRUE(shape_marquee_shown());
  EXPECT_EQ(log.values[kShapeMarqueeDataSource], 1);
  EXPECT_EQ(menus::IsCommandAvailable(kShapeMarqueeCondition), 1);
  shape_marquee_label(label);
  EXPECT_EQ(label, L"Hide Shape Marquee");
}

TEST_F(ShapeMarqueeRelease, ReleaseNeedsOneSelectedShapeWithMembers) {
  shape* plain = compound("plain", {});
  EXPECT_FALSE(can_release_compound_paths());
  shape* s = compound("S", {"M1"});
  plain->selected = 0;
  EXPECT_TRUE(can_release_compound_paths());
  EXPECT_EQ(menus::IsCommandAvailable(kReleaseCompoundCondition), 1);
  plain->selected = 1;
  EXPECT_FALSE(can_release_compound_paths());
  release_compound_paths();
  EXPECT_EQ(member_names(s), "M1");
  EXPECT_TRUE(recorded().types.empty());
}

TEST_F(ShapeMarqueeRelease, ReleaseLinksTheMembersAfterTheShapeAndUndoRestoresThem) {
  shape* s = compound("S", {"M1", "M2", "M3"});
  ASSERT_TRUE(menus::ExecuteCommandByKey("MenuShapes|Release_Compound"));
  EXPECT_EQ(doctest::names(doctest::children(d.doc)), "S,M3,M2,M1");
  EXPECT_TRUE(list_is_empty(&s->compound_members));
  EXPECT_EQ(s->outline_bounds[2], px(10));
  EXPECT_EQ(recorded().types, std::vector<int16_t>{kRecordReleaseCompoundPaths});
  EXPECT_FALSE(can_release_compound_paths());
  undo_command(false);
  EXPECT_EQ(doctest::names(doctest::children(d.doc)), "S");
  EXPECT_EQ(member_names(s), "M1,M2,M3");
  redo_command();
  EXPECT_EQ(doctest::names(doctest::children(d.doc)), "S,M3,M2,M1");
}

}  // namespace
}  // namespace shapes_test
