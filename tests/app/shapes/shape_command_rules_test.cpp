// The Shapes menu's enabling rules, over fixed condition answers and
// through the records the menus run.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "app/document/tree_fixture.h"
#include "app/menus/CommandConditionTable.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/menus/menus_wiring.h"
#include "app/shapes/ShapeCommandRules.h"
#include "app/shapes/ShapeJoin.h"
#include "app/shapes/ShapeLayerKind.h"
#include "app/shapes/ShapePaths.h"
#include "app/shapes/shapes_wiring.h"
#include "shape_fixture.h"
#include "shape_tool_fixture.h"
#include "support/menu_data_records.h"

namespace shapes_test {
namespace {

namespace menus = Quarn::Brushwerk::Menus;

std::array<int16_t, 185> g_answers;
int16_t grid_answer(int16_t c) {
  return g_answers[size_t(c)];
}

const ShapeCommandRule& rule_of(const std::string& key) {
  for (const ShapeCommandRule& r : shape_command_rules())
    if (key == r.key) return r;
  ADD_FAILURE() << key;
  return shape_command_rules()[0];
}

class ShapeCommandRules : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_menus_for_tests();
    bwtest::give_table_keys_menu_data();
    reset_shapes_for_tests();
    install_shapes_services();
    g_answers.fill(menus::kConditionHolds);
  }
  void TearDown() override {
    reset_shapes_for_tests();
    reset_menus_for_tests();
  }
};

TEST_F(ShapeCommandRules, ExactConditionsOpenOnlyOnOneWhileNeededOnesAcceptTwo) {
  struct Case {
    const char* key;
    int16_t condition;
    bool on_two;
  };
  const Case cases[] = {
      {"MenuShapes|Average_Points", kConditionTwoPointsSelected, false},
      {"MenuShapes|Make_Compound", kConditionCompoundPossible, false},
      {"MenuShapes|Release_Compound", kConditionCompoundSelected, false},
      {"MenuShapes|Blend", kConditionShapesBlendable, false},
      {"MenuShapes|Join_Endpoints", kConditionEndpointsJoinable, true},
      {"MenuShapes|Convert_To_Selection", kConditionShapeLayerSelected, true},
      {"MenuShapes|Duplicate", menus::kConditionOnlyShapesSelected, true},
      {"MenuShapes|Convert_To_Layer", menus::kConditionSelectedLayersUnlocked, true},
  };
  for (const Case& c : cases) {
    const ShapeCommandRule& r = rule_of(c.key);
    g_answers.fill(menus::kConditionHolds);
    EXPECT_TRUE(shape_rule_allows(r, &grid_answer)) << c.key;
    g_answers[size_t(c.condition)] = menus::kConditionLeave;
    EXPECT_EQ(shape_rule_allows(r, &grid_answer), c.on_two) << c.key;
    g_answers[size_t(c.condition)] = menus::kConditionFails;
    EXPECT_FALSE(shape_rule_allows(r, &grid_answer)) << c.key;
  }
  // A selection that mixes shapes and pixel layers keeps Duplicate and
  // Convert To Layer off.
  g_answers.fill(menus::kConditionHolds);
  g_answers[menus::kConditionOnlyShapesSelected] = menus::kConditionFails;
  EXPECT_FALSE(shape_rule_allows(rule_of("MenuShapes|Duplicate"), &grid_answer));
  EXPECT_FALSE(shape_rule_allows(rule_of("MenuShapes|Convert_To_Layer"), &grid_answer));
}

TEST_F(ShapeCommandRules, TheRecordsFollowTheShapeConditions) {
  doctest::Document d;
  // No points selected, nothing blendable: the exact items are off.
  for (const char* key :
       {"MenuShapes|Average_Points", "MenuShapes|Make_Compound", "MenuShapes|Release_Compound",
        "MenuShapes|Blend", "MenuShapes|Convert_To_Selection", "MenuShapes|Duplicate"})
    EXPECT_FALSE(menus::IsCommandKeyEnabled(key)) << key;
  // An answer of 2 keeps Average Points off, 1 lets it on.
  menus::set_condition_provider(kConditionTwoPointsSelected, [] { return menus::kConditionLeave; });
  EXPECT_FALSE(menus::IsCommandKeyEnabled("MenuShapes|Average_Points"));
  menus::set_condition_provider(kConditionTwoPointsSelected, [] { return menus::kConditionHolds; });
  EXPECT_TRUE(menus::IsCommandKeyEnabled("MenuShapes|Average_Points"));
  // A selected shape layer opens the conversion to a selection.
  doctest::add_shape(d.doc, "s", true);
  d.doc->current_floater = first_child(d.doc);
  EXPECT_EQ(menus::IsCommandAvailable(kConditionShapeLayerSelected), menus::kConditionHolds);
  EXPECT_TRUE(menus::find_command_record("MenuShapes|Convert_To_Layer")->available);
}

TEST_F(ShapeCommandRules, ConvertToSelectionWithoutAShapeLeavesTheDocumentAlone) {
  seltest::SelectionDocument d;
  EditArea view;
  ASSERT_TRUE(show_test_view(d.doc, &view));
  layer* l = doctest::add_layer(d.doc, "pixels", true);
  d.doc->current_floater = l;
  ASSERT_TRUE(menus::RunCommandById(79));
  EXPECT_EQ(d.doc->current_floater, l);
  hide_test_view(d.doc);
}

TEST_F(ShapeCommandRules, JoinEndpointsIgnoresACallWithoutAValidFlag) {
  seltest::SelectionDocument d;
  EditArea view;
  ASSERT_TRUE(show_test_view(d.doc, &view));
  for (std::initializer_list<Pt> anchors :
       {std::initializer_list<Pt>{{0, 0}, {10, 0}, {10, 10}},
        std::initializer_list<Pt>{{30, 0}, {30, 10}, {20, 10}}}) {
    shape* s = add_shape_layer(d.doc, polygon(anchors, true));
    shape_points(s)[2].flags |= kPointSelected;
    rewrite_closing_copy(s);
    s->selected = 1;
  }
  d.doc->current_floater = first_child(d.doc);
  ASSERT_TRUE(can_join_endpoints());
  const menus::CommandHandler* join = menus::get_do_handler_for_key("MenuShapes|Join_Endpoints");
  ASSERT_NE(join, nullptr);
  (*join)(menus::CommandCall{"MenuShapes|Join_Endpoints", 176, nullptr, 0, 0, 0});
  EXPECT_EQ(doctest::children(d.doc).size(), 2U);
  (*join)(menus::CommandCall{"MenuShapes|Join_Endpoints", 176, nullptr, 0, 0, 1});
  EXPECT_EQ(doctest::children(d.doc).size(), 1U);
  hide_test_view(d.doc);
}

}  // namespace
}  // namespace shapes_test
