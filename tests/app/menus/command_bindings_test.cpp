#include "app/menus/CommandBindings.h"
#include "app/menus/MenuModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/menus/CommandConditionTable.h"
#include "app/menus/CommandIds.h"
#include "app/menus/CommandTable.h"
#include "app/menus/menus_wiring.h"
#include "platform/toolbox/menus.h"
#include "test_menus.h"

namespace {

using namespace Quarn::Brushwerk::Menus;
namespace pm = bw::platform;

struct CommandBindingsTest : ::testing::Test {
  void SetUp() override {
    reset_menus_for_tests();
    pm::reset_menu_manager_for_tests();
  }
  void TearDown() override {
    reset_menus_for_tests();
    pm::reset_menu_manager_for_tests();
  }
  static size_t live(int16_t condition) {
    size_t n = 0;
    for (CommandBinding* b : condition_bindings(condition)) n += b != nullptr;
    return n;
  }
  static pm::MenuRef menu(int16_t id, const std::vector<std::string>& texts) {
    return menutest::inserted_menu(id, texts);
  }
};

TEST_F(CommandBindingsTest, BindTwiceThenUnbindRemovesTheFirst) {
  CommandMenuRecord* owner = register_command_menu(menu(30, {"Undo"}), 1);
  bind_command_by_name(kBind, owner, 1, nullptr, "Undo", nullptr);
  CommandBinding* first = condition_bindings(101)[0];
  bind_command_by_name(kBind, owner, 1, nullptr, "Undo", nullptr);
  EXPECT_EQ(live(101), 2u);
  EXPECT_EQ(live(2), 2u);  // Undo needs 2 and 101
  bind_command_by_name(kUnbind, owner, 1, nullptr, "Undo", nullptr);
  EXPECT_EQ(live(101), 1u);
  EXPECT_EQ(condition_bindings(101)[0], nullptr);
  EXPECT_NE(condition_bindings(101)[1], first);
  // The label binding of Record Script goes with its unbinding.
  bind_command_by_name(kBind, owner, 1, nullptr, "Record Script", nullptr);
  EXPECT_EQ(live(58), 1u);
  EXPECT_TRUE(condition_bindings(58)[0]->is_label());
  bind_command_by_name(kUnbind, owner, 1, nullptr, "Record Script", nullptr);
  EXPECT_EQ(live(58), 0u);
}

TEST_F(CommandBindingsTest, SlotsDoubleAndFreedSlotsAreReused) {
  std::vector<CommandBinding*> made;
  for (int16_t i = 1; i <= 10; ++i) {
    made.push_back(new_command_binding(nullptr, i, 0, 2, nullptr));
    add_binding_to_condition(56, made.back());
  }
  EXPECT_EQ(condition_bindings(56).size(), 16u);
  unbind_from_condition(56, nullptr, 4, nullptr);
  EXPECT_EQ(condition_bindings(56).size(), 16u);
  EXPECT_EQ(condition_bindings(56)[3], nullptr);
  CommandBinding* next = new_command_binding(nullptr, 11, 0, 2, nullptr);
  add_binding_to_condition(56, next);
  EXPECT_EQ(condition_bindings(56)[3], next);
  EXPECT_EQ(condition_bindings(56).size(), 16u);
}

TEST_F(CommandBindingsTest, QueriesAndNamesThatBindNothing) {
  const struct {
    const char* name;
    int16_t query;
  } cases[] = {{"Toggle Color Wheel", 126},     {"Apply Script To Movie", 84},
               {"Record Script", kNoCondition}, {"16 x 16 Pixels", kNoCondition},
               {"Set Brush", kNoCondition},     {"Find Swatch", kNoCondition}};
  for (const auto& c : cases) {
    int16_t condition = 99;
    bind_command_by_name(kQueryCondition, nullptr, 0, nullptr, c.name, &condition);
    EXPECT_EQ(condition, c.query) << c.name;
  }
  int16_t condition = 99;
  bind_command_by_name(kBind, nullptr, 1, nullptr, "16 x 16 Pixels", &condition);
  bind_command_by_name(kBind, nullptr, 1, nullptr, std::string(64, 'A'), nullptr);
  EXPECT_EQ(condition, kNoCondition);
  for (int16_t c = 0; c <= 184; ++c) EXPECT_TRUE(condition_bindings(c).empty()) << c;
}

TEST_F(CommandBindingsTest, MenuTextsNameTheirCommands) {
  register_command_record({"MenuFile|Open", 225, nullptr, nullptr});
  add_shortcut_table("MainShortcutKeyTable");
  register_shortcut(kShortcutCommandBit | 'o', "MenuFile|Open");
  ASSERT_TRUE(select_shortcut_table("MainShortcutKeyTable"));
  pm::MenuRef m = menu(5, {"Open\xC9|Open File", "Close", "|"});
  pm::SetItemCmd(m, 2, 'n');
  bind_menu_commands(m);
  EXPECT_EQ(pm::GetMenuItemText(m, 1), "Open\xC9");
  EXPECT_EQ(pm::GetItemCmd(m, 1), 'O');
  EXPECT_EQ(pm::GetMenuItemModifiers(m, 1), 0);
  const CommandMenuRecord* r = find_command_menu(5);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(command_menu_item_name(r, 1), "Open File");
  EXPECT_EQ(command_name_to_id(command_menu_item_name(r, 1)), 225);
  ASSERT_EQ(live(112), 1u);  // Open File's label condition
  EXPECT_EQ(condition_bindings(112)[0]->item, 1);
  // A lower-case key equivalent stands for shift-command.
  EXPECT_EQ(pm::GetItemCmd(m, 2), 'N');
  EXPECT_EQ(pm::GetMenuItemModifiers(m, 2), pm::kMenuShiftModifier);
  EXPECT_EQ(command_menu_item_name(r, 2), "Close");
  // A one-character text is never split.
  EXPECT_EQ(pm::GetMenuItemText(m, 3), "|");
}

TEST_F(CommandBindingsTest, InsertedAndRemovedItemsKeepTheirBindingsInStep) {
  pm::MenuRef m = menu(40, {"Save File", "Open Recent"});
  bind_menu_commands(m);
  pm::InsertMenuItemText(m, "Close", 1);
  ASSERT_TRUE(append_command_menu_item(40, 2, "Close"));
  // Open Recent (item 3 now) is excluded by condition 112.
  ASSERT_EQ(live(112), 1u);
  EXPECT_EQ(condition_bindings(112)[0]->item, 3);
  EXPECT_EQ(condition_bindings(6)[0]->item, 1);
  EXPECT_FALSE(append_command_menu_item(40, 5, "Close"));
  EXPECT_FALSE(append_command_menu_item(41, 1, "Close"));
  // Removing Close drops its binding and moves Open Recent's back.
  pm::DeleteMenuItem(m, 2);
  remove_command_menu_item(40, 2);
  EXPECT_EQ(live(2), 0u);
  EXPECT_EQ(condition_bindings(112)[0]->item, 2);
  EXPECT_EQ(command_menu_item_name(find_command_menu(40), 2), "Open Recent");
}

TEST_F(CommandBindingsTest, RebuiltMenusReuseTheirRecord) {
  pm::MenuRef m = menu(9, {"Close"});
  for (int i = 0; i < 3 * kCommandMenuCount; ++i) bind_menu_commands(m);
  EXPECT_EQ(live(2), 1u);
  int used = 0;
  for (const CommandMenuRecord& r : command_menu_records()) used += !r.is_free();
  EXPECT_EQ(used, 1);
  // Other menus still find records.
  for (int16_t id = 100; id < 100 + kCommandMenuCount - 1; ++id)
    EXPECT_NE(register_command_menu(menu(id, {}), 0), nullptr);
  EXPECT_EQ(register_command_menu(menu(999, {}), 0), nullptr);
  // A palette control's binding has no record: freeing the records keeps it.
  bind_command_by_name(kBind, nullptr, 0, nullptr, "Undo", nullptr);
  EXPECT_EQ(live(101), 1u);
  init_command_menus();
  EXPECT_EQ(live(2), 1u);
  EXPECT_EQ(live(101), 1u);
  EXPECT_EQ(condition_bindings(101)[0]->owner, nullptr);
  EXPECT_EQ(find_command_menu(9), nullptr);
  for (const CommandMenuRecord& r : command_menu_records()) EXPECT_TRUE(r.is_free());
}

TEST_F(CommandBindingsTest, PluginMenusBindThePluginConditions) {
  pm::MenuRef m = menu(300, {"Blur Plus", "Stamp"});
  const uint32_t flags[] = {1, 0};
  bind_plugin_menu(m, flags);
  EXPECT_EQ(live(2), 2u);
  EXPECT_EQ(live(13), 2u);
  EXPECT_EQ(live(33), 2u);
  EXPECT_EQ(live(3), 1u);
  EXPECT_EQ(live(27), 1u);
  EXPECT_EQ(live(17), 1u);
  EXPECT_EQ(command_menu_item_name(find_command_menu(300), 1), "Blur Plus");
}

TEST_F(CommandBindingsTest, RunningAnItemRunsItsCommandOrTheCapture) {
  std::vector<CommandCall> calls;
  register_command_record(
      {"MenuFile|Close", 63, [&calls](const CommandCall& c) { calls.push_back(c); }, nullptr});
  bind_menu_commands(menu(7, {"Close", "Nothing Here"}));
  const CommandMenuRecord* r = find_command_menu(7);
  EXPECT_TRUE(run_command_menu_item(r, 1, 5, nullptr));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].command, 63);
  EXPECT_EQ(calls[0].menu_selection, 7 << 16 | 1);
  EXPECT_EQ(calls[0].value, 5);
  EXPECT_FALSE(run_command_menu_item(r, 2, 0, nullptr));
  EXPECT_FALSE(run_command_menu_item(r, 0, 0, nullptr));
  EXPECT_FALSE(run_command_menu_item(r, 3, 0, nullptr));
  static int16_t captured = 0;
  set_command_capture(
      [](int16_t menu_id, int16_t item) { captured = int16_t(menu_id * 10 + item); });
  EXPECT_TRUE(run_command_menu_item(r, 1, 0, nullptr));
  EXPECT_EQ(captured, 71);
  EXPECT_EQ(calls.size(), 1u);
}

}  // namespace
