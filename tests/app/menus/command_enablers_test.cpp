// The enabler rules over condition answers, the shared enablers of the
// table's classes, and the skeleton every enabler keeps (valid flag, modal
// lock).
#include "app/menus/CommandEnablers.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/menus/menus_wiring.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolManager.h"
#include "platform/toolbox/menus.h"

namespace {

using namespace Quarn::Brushwerk::Menus;
namespace pm = bw::platform;
namespace tools = Quarn::Brushwerk::Tools;

// The answers of the grid: every condition 0 unless a case sets it.
std::array<int16_t, 185> g_answers{};
int16_t grid_answer(int16_t c) {
  return g_answers[size_t(c)];
}

struct GridCase {
  const char* what;
  EnableRule rule;
  std::vector<std::pair<int16_t, int16_t>> answers;
  bool enabled;
};

TEST(EnableRules, ClausesOverAGridOfAnswers) {
  const EnableRule needs2{.needs = {2}};
  const EnableRule clear{.not1 = {182}};  // "MenuFile|Clear"
  const EnableRule not29{.not_ = {29}};
  const EnableRule copy{.needs = {27}, .not1 = {17, 182}};
  const EnableRule never{.needs = {13}};
  const EnableRule never_forbidden{.needs = {2}, .not1 = {13}};
  const GridCase cases[] = {
      {"needs: 1 passes", needs2, {{2, 1}}, true},
      {"needs: 2 passes", needs2, {{2, 2}}, true},
      {"needs: 0 blocks", needs2, {{2, 0}}, false},
      {"not-1: 0 passes", clear, {{182, 0}}, true},
      {"not-1: 2 passes", clear, {{182, 2}}, true},
      {"not-1: 1 blocks", clear, {{182, 1}}, false},
      {"not: 0 passes", not29, {{29, 0}}, true},
      {"not: 1 blocks", not29, {{29, 1}}, false},
      {"not: 2 blocks", not29, {{29, 2}}, false},
      {"copy: all clear", copy, {{27, 1}, {17, 0}, {182, 2}}, true},
      {"copy: several layers", copy, {{27, 1}, {17, 1}}, false},
      {"copy: transform tool", copy, {{27, 2}, {182, 1}}, false},
      {"copy: nothing to copy", copy, {{27, 0}}, false},
      {"needs 13 never passes", never, {{13, 0}}, false},
      {"not-1 13 never blocks", never_forbidden, {{2, 1}, {13, 0}}, true},
  };
  for (const GridCase& c : cases) {
    g_answers.fill(0);
    for (auto [condition, answer] : c.answers) g_answers[size_t(condition)] = answer;
    EXPECT_EQ(rule_allows(c.rule, &grid_answer), c.enabled) << c.what;
  }
}

class CommandEnablersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pm::reset_menu_manager_for_tests();
    reset_menus_for_tests();
    set_current_picture(nullptr);
    tools::reset_tool_manager_for_tests(std::make_unique<tools::ToolManager>(
        std::make_unique<tools::CTool>(),
        [](int16_t) { return std::make_unique<tools::CTool>(); }));
    register_shared_enablers();
    menu_ = pm::NewMenu(40, "M");
    pm::AppendMenuItemText(menu_, "item");
    pm::InsertMenu(menu_, 0);
  }
  void TearDown() override {
    tools::reset_tool_manager_for_tests();
    reset_menus_for_tests();
    pm::reset_menu_manager_for_tests();
  }
  // Runs the enabler of `key` on the item, from enabled; whether it ends
  // enabled.
  bool enabled_after(const std::string& key, uint8_t valid = 1) {
    pm::EnableMenuItem(menu_, 1);
    CommandEnableRecord record{true, 40, 1, key, valid};
    EXPECT_TRUE(run_command_enabler(record)) << key;
    return pm::IsMenuItemEnabled(menu_, 1);
  }
  pm::MenuRef menu_ = nullptr;
};

TEST_F(CommandEnablersTest, WithoutADocumentEveryItemNeedingOneIsDisabled) {
  // Classes 1, 5, 7, 8, 12, 17, 28 and Save all need an open (or changed)
  // document.
  int checked = 0;
  for (const CommandRecord* r : command_records()) {
    const SharedEnabler e = shared_enabler_for_class(r->enabler_class);
    if (e == nullptr || e == &EnableCopy || e == &EnableFloat || e == &EnableLayerMaskCommand ||
        e == &EnableLookCommand)
      continue;
    EXPECT_FALSE(enabled_after(std::string(r->key))) << r->key;
    ++checked;
  }
  EXPECT_EQ(checked, 57 + 9 + 7 + 4 + 3 + 2 + 2);
  EXPECT_FALSE(enabled_after("MenuFile|Save"));
  EXPECT_FALSE(enabled_after("MenuEdit|Copy"));  // nothing to copy
  // A default enabler and a rule of forbidden conditions alone stay
  // enabled.
  EXPECT_TRUE(enabled_after("MenuFile|New"));
  register_command_record({"MenuFile|Clear", 56, {}, rule_enabler({.not1 = {182}})});
  EXPECT_TRUE(enabled_after("MenuFile|Clear"));
  EXPECT_EQ(shared_enabler_for_class(0), nullptr);
  EXPECT_EQ(shared_enabler_for_class(kOwnEnabler), nullptr);
}

TEST_F(CommandEnablersTest, TheTransformToolBlocksTheItemsThatForbidIt) {
  register_command_record({"MenuFile|Clear", 56, {}, rule_enabler({.not1 = {182}})});
  tools::GetToolManager().SelectTool(tools::kTransformTool);
  ASSERT_EQ(IsCommandAvailable(182), kConditionHolds);
  EXPECT_FALSE(enabled_after("MenuFile|Clear"));
  // Nothing pending: the transform tool's own commands stay off.
  EXPECT_FALSE(enabled_after("MenuOrientation|Commit"));
  tools::GetToolManager().SelectTool(tools::kBrushTool);
  EXPECT_TRUE(enabled_after("MenuFile|Clear"));
}

TEST_F(CommandEnablersTest, TheSkeletonKeepsToTheValidFlagAndTheModalLock) {
  // A check-mark enabler that ignores the lock, beside a rule that would
  // disable the item.
  register_command_record({"MenuFile|New", 215, {}, [this](CommandEnableRecord& r) {
                             if (!enabler_may_act(r, true)) return;
                             pm::CheckMenuItem(menu_, 1, true);
                           }});

  // Valid 0: nothing beyond the default enabler, which leaves the item.
  EXPECT_TRUE(enabled_after("MenuFile|Close", 0));
  EXPECT_TRUE(enabled_after("MenuFile|New", 0));
  EXPECT_FALSE(pm::IsMenuItemChecked(menu_, 1));
  CommandEnableRecord untouched{true, 40, 1, "MenuFile|Close", 0};
  EnableWhenDocumentOpen(untouched);
  EXPECT_TRUE(untouched.enable);

  // The modal lock: enable/disable enablers leave the item disabled, the
  // check mark still follows.
  menu_flags().menus_disabled = true;
  CommandEnableRecord locked{true, 40, 1, "MenuFile|Close"};
  EnableWhenDocumentOpen(locked);
  EXPECT_TRUE(locked.enable);  // stopped before its rule
  EXPECT_FALSE(enabled_after("MenuFile|Close"));
  EXPECT_FALSE(enabled_after("MenuFile|New"));
  EXPECT_TRUE(pm::IsMenuItemChecked(menu_, 1));
  menu_flags().menus_disabled = false;
}

}  // namespace
