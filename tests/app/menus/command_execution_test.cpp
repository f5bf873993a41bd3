// Running a command by key or id under its enabling test and the tool
// suspension, and the default enabler.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/document/model/CurrentFloater.h"
#include "app/document/seams/ToolSeams.h"
#include "app/menus/CommandTable.h"
#include "app/menus/MenuModel.h"
#include "app/menus/menus_wiring.h"
#include "platform/os/seams.h"
#include "platform/toolbox/menus.h"
#include "support/menu_data_records.h"

namespace {

using namespace Quarn::Brushwerk::Menus;
namespace pm = bw::platform;

struct FakeTool {
  bool allow = true;
  std::vector<int32_t> asked;
  int resumed = 0;
};
FakeTool* g_tool = nullptr;

void install_tool(FakeTool* tool) {
  g_tool = tool;
  DocumentToolServices s = bw::seams::current<DocumentToolServices>();
  s.current_tool = []() -> void* { return g_tool; };
  s.concerns_command = [](void* t, int32_t command) {
    static_cast<FakeTool*>(t)->asked.push_back(command);
    return true;
  };
  s.suspend = [](void* t) { return static_cast<FakeTool*>(t)->allow; };
  s.resume = [](void* t) { ++static_cast<FakeTool*>(t)->resumed; };
  bw::seams::install(s);
}

class CommandExecutionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pm::reset_menu_manager_for_tests();
    reset_menus_for_tests();
    reset_current_floater_for_tests();
    bwtest::give_table_keys_menu_data();
  }
  void TearDown() override {
    EXPECT_EQ(tool_suspend_depth(), 0);
    bw::seams::clear<DocumentToolServices>();
    g_tool = nullptr;
    reset_current_floater_for_tests();
    reset_menus_for_tests();
    pm::reset_menu_manager_for_tests();
  }

  // Registers `key` with a counting handler and an enabler answering `*on`.
  void own(const char* key, const bool* on) {
    register_command_record({key, 0, [this](const CommandCall& c) { calls.emplace_back(c.name); },
                             [on](CommandEnableRecord& r) { r.enable = *on; }});
  }
  std::vector<std::string> calls;
};

TEST_F(CommandExecutionTest, TheEnablingTestGatesARunByKeyUnlessTheCommandPickerWaits) {
  bool on = false;
  own("MenuFile|Save", &on);
  EXPECT_FALSE(ExecuteCommandByKey("MenuFile|Save"));
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(IsCommandKeyEnabled("MenuFile|Save"));

  menu_flags().command_pick_mode = true;
  EXPECT_TRUE(ExecuteCommandByKey("MenuFile|Save"));
  menu_flags().command_pick_mode = false;
  on = true;
  EXPECT_TRUE(ExecuteCommandByKey("MenuFile|Save"));
  EXPECT_EQ(calls, (std::vector<std::string>{"MenuFile|Save", "MenuFile|Save"}));

  // An unknown key runs nothing, asks no tool and leaves no menu behind.
  FakeTool tool;
  install_tool(&tool);
  const size_t menus_before = pm::MenuBarMenus().size();
  EXPECT_FALSE(ExecuteCommandByKey("MenuFile|Nothing"));
  EXPECT_TRUE(tool.asked.empty());
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_EQ(pm::MenuBarMenus().size(), menus_before);
}

TEST_F(CommandExecutionTest, TheEnablingTestUsesAHiddenScratchMenuOnly) {
  bool on = true;
  own("MenuFile|Save", &on);
  pm::MenuRef shown = pm::NewMenu(40, "File");
  pm::AppendMenuItemText(shown, "Save");
  pm::InsertMenu(shown, 0);
  pm::DisableMenuItem(shown, 1);

  EXPECT_TRUE(IsCommandKeyEnabled("MenuFile|Save"));
  pm::MenuRef scratch = pm::FindMenu(kScratchMenuId);
  ASSERT_NE(scratch, nullptr);
  EXPECT_EQ(pm::GetMenuItemText(scratch, 1), " ");
  for (pm::MenuRef m : pm::MenuBarMenus()) EXPECT_NE(m, scratch);
  EXPECT_FALSE(pm::IsMenuItemEnabled(shown, 1));
  // The scratch menu is made once, and made again after the menus are reset.
  on = false;
  EXPECT_FALSE(IsCommandKeyEnabled("MenuFile|Save"));
  EXPECT_EQ(pm::FindMenu(kScratchMenuId), scratch);
  pm::reset_menu_manager_for_tests();
  on = true;
  EXPECT_TRUE(IsCommandKeyEnabled("MenuFile|Save"));
}

TEST_F(CommandExecutionTest, ARefusingToolKeepsTheHandlerFromRunning) {
  bool on = true;
  own("MenuFile|Save", &on);
  FakeTool tool;
  install_tool(&tool);
  tool.allow = false;
  EXPECT_FALSE(ExecuteCommandByKey("MenuFile|Save"));
  EXPECT_FALSE(RunCommandById(282));
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(tool_suspend_depth(), 0);
  // The tool is asked about the command's own id and resumed after it ran.
  tool.allow = true;
  EXPECT_TRUE(ExecuteCommandByKey("MenuFile|Save"));
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(tool.asked, (std::vector<int32_t>{282, 282, 282}));
  EXPECT_EQ(tool.resumed, 1);
}

// Only a command the menu data shows is judged by its enabler: one without
// a record there, and a key the table does not hold, count as enabled.
TEST_F(CommandExecutionTest, CommandsOutsideTheMenuDataCountAsEnabledWithoutTheirEnabler) {
  int asked = 0;
  register_command_record({"MenuTest|Unshown", 0,
                           [this](const CommandCall& c) { calls.emplace_back(c.name); },
                           [&asked](CommandEnableRecord& r) {
                             ++asked;
                             r.enable = false;
                           }});
  EXPECT_TRUE(IsCommandKeyEnabled("MenuTest|Unshown"));
  EXPECT_TRUE(ExecuteCommandByKey("MenuTest|Unshown"));
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"MenuTest|Unshown"}));
  EXPECT_TRUE(IsCommandKeyEnabled("MenuFile|Nothing"));
  // Given its record, the same command is asked and stays off.
  add_item_data(std::make_unique<ItemData>(ItemData{"MenuTest|Unshown", {}}));
  EXPECT_FALSE(IsCommandKeyEnabled("MenuTest|Unshown"));
  EXPECT_FALSE(ExecuteCommandByKey("MenuTest|Unshown"));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(CommandExecutionTest, ARunByIdTakesTheFirstRecordWithoutTheEnablingTest) {
  // Close and Hide_Brush_Creator share id 63 and a handler.
  bool on = false;
  own("MenuFile|Close", &on);
  EXPECT_TRUE(RunCommandById(63, 7 << 16 | 2, 5));
  EXPECT_EQ(calls, (std::vector<std::string>{"MenuFile|Close"}));
  EXPECT_FALSE(RunCommandById(kNoCommandId));
  EXPECT_FALSE(RunCommandById(31000));
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(CommandExecutionTest, LookupsByKeyIdAndShortcut) {
  EXPECT_EQ(get_command_id_for_key("MenuFile|Close"), 63);
  EXPECT_EQ(get_command_id_for_shortcut_key("MenuFile|Nothing"), 0);
  EXPECT_EQ(get_key_for_command_id(63), "MenuFile|Close");
  EXPECT_EQ(get_key_for_command_id(kNoCommandId), "Toolbox|Brush");
  EXPECT_EQ(get_key_for_command_id(31000), "");
  EXPECT_EQ(get_do_handler_for_key("MenuFile|Nothing"), nullptr);
  // A record no owner gave a handler has none to run: what it holds only
  // logs that the command is not available.
  ASSERT_NE(find_command_record("MenuFile|Save"), nullptr);
  EXPECT_EQ(get_do_handler_for_key("MenuFile|Save"), nullptr);

  bool on = true;
  own("MenuFile|Save", &on);
  add_shortcut_table("test");
  register_shortcut(0x01000053, "MenuFile|Save");
  register_shortcut(0x01000054, "MenuFile|Nothing");
  const CommandHandler* handler = get_do_handler_for_shortcut(0x01000053);
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(handler, get_do_handler_for_key("MenuFile|Save"));
  (*handler)(CommandCall{"via shortcut"});
  EXPECT_EQ(calls, (std::vector<std::string>{"via shortcut"}));
  EXPECT_EQ(get_do_handler_for_shortcut(0x01000054), nullptr);
  EXPECT_EQ(get_do_handler_for_shortcut(0x01000055), nullptr);
}

TEST_F(CommandExecutionTest, TheDefaultEnablerRefreshesTheShortcutAndFollowsTheModalLock) {
  add_shortcut_table("test");
  register_shortcut(0x0300004E, "MenuFile|New");
  pm::MenuRef menu = pm::NewMenu(40, "File");
  pm::AppendMenuItemText(menu, "New");
  pm::InsertMenu(menu, 0);
  pm::DisableMenuItem(menu, 1);

  // Valid 0: the item is not touched.
  CommandEnableRecord untouched{true, 40, 1, "MenuFile|New", 0};
  UpdateMenuItemState(untouched);
  EXPECT_FALSE(pm::IsMenuItemEnabled(menu, 1));
  EXPECT_EQ(pm::GetItemCmd(menu, 1), 0);

  menu_flags().menus_disabled = true;
  pm::EnableMenuItem(menu, 1);
  CommandEnableRecord locked{true, 40, 1, "MenuFile|New"};
  UpdateMenuItemState(locked);
  EXPECT_FALSE(locked.enable);
  EXPECT_FALSE(pm::IsMenuItemEnabled(menu, 1));
  EXPECT_EQ(pm::GetItemCmd(menu, 1), 'N');
  EXPECT_EQ(pm::GetMenuItemModifiers(menu, 1), 1);

  menu_flags().menus_disabled = false;
  CommandEnableRecord open{true, 40, 1, "MenuFile|New"};
  UpdateMenuItemState(open);
  EXPECT_TRUE(pm::IsMenuItemEnabled(menu, 1));
}

}  // namespace
