// The application's Help items and the templates menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/menus/CommandTable.h"
#include "app/menus/MenuBuilder.h"
#include "app/menus/MenuDispatch.h"
#include "app/menus/MenuModel.h"
#include "app/menus/menus_wiring.h"
#include "app/services/ApplicationDefaults.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "app/services/StringTables.h"
#include "platform/toolbox/menus.h"

namespace {

using namespace Quarn::Brushwerk::Menus;
namespace pm = bw::platform;

struct HelpMenusTest : ::testing::Test {
  void SetUp() override {
    reset_menus_for_tests();
    pm::reset_menu_manager_for_tests();
    reset_general_preferences_record_for_tests();
  }
  void TearDown() override {
    reset_general_preferences_record_for_tests();
    reset_string_tables_for_tests();
    reset_menus_for_tests();
    pm::reset_menu_manager_for_tests();
  }
  // Menu strings with the Help texts named (each "MenuHelp|<key>").
  static void use_help_texts(const std::vector<std::string>& keys) {
    std::string xml = "<strings><category key=\"MenuHelp\">";
    for (const std::string& k : keys) xml += "<string key=\"" + k + "\" value=\"T " + k + "\"/>";
    xml += "<string key=\"Show_Tooltips\" value=\"Show Tips\"/>";
    xml += "<string key=\"Hide_Tooltips\" value=\"Hide Tips\"/></category></strings>";
    GetMenuStrings() = StringTables();
    ASSERT_TRUE(GetMenuStrings().ReadText(xml, false, true));
  }
  static std::vector<std::string> help_items() {
    std::vector<std::string> texts;
    pm::MenuRef help = pm::HelpMenu();
    for (uint16_t i = 1; i <= pm::CountMenuItems(help); ++i) {
      std::string text = pm::GetMenuItemText(help, i);
      if (text != "(-") text += " #" + std::to_string(pm::GetMenuItemCommandID(help, i));
      texts.push_back(text);
    }
    return texts;
  }
};

TEST_F(HelpMenusTest, HelpItemsAppearOnlyForTextsTheMenuStringsGive) {
  const struct {
    std::vector<std::string> keys;
    std::vector<std::string> items;
  } cases[] = {
      {{"Tech_Support", "Tutorials", "Guidebook", "Welcome"},
       {"T Tech_Support #0", "T Tutorials #1", "(-", "T Guidebook #2", "(-", "Show Tips #3",
        "T Welcome #4"}},
      // No guidebook: no separator at all, and the ids stay consecutive.
      {{"Tech_Support", "Welcome"}, {"T Tech_Support #0", "Show Tips #1", "T Welcome #2"}},
  };
  for (const auto& c : cases) {
    reset_menus_for_tests();
    pm::reset_menu_manager_for_tests();
    use_help_texts(c.keys);
    build_help_menu();
    EXPECT_EQ(help_items(), c.items);
  }
  // The dispatch finds each item by its key.
  EXPECT_EQ(help_menu_item("MenuHelp|Welcome"), 3);
  EXPECT_EQ(menu_dispatch_globals().help_menu_items.at(L"MenuHelp|Show_Tooltips"), 2);
  EXPECT_EQ(help_menu_item("MenuHelp|Guidebook"), 0);
}

TEST_F(HelpMenusTest, TheTooltipsItemFollowsTheSwitch) {
  use_help_texts({});
  general_preferences().set_u8(gp::kTooltips, 1);
  build_help_menu();
  pm::MenuRef help = pm::HelpMenu();
  ASSERT_EQ(pm::CountMenuItems(help), 1);
  EXPECT_EQ(pm::GetMenuItemText(help, 1), "Hide Tips");

  // Choosing it runs the switch's command and relabels the item.
  register_command_record({"MenuHelp|Show_Tooltips", 0,
                           [](const CommandCall&) {
                             general_preferences().set_u8(
                                 gp::kTooltips, general_preferences().u8(gp::kTooltips) ? 0 : 1);
                           },
                           nullptr});
  handle_menu_selection(int32_t(uint32_t(uint16_t(pm::kHelpMenuId)) << 16 | 1u), 0);
  EXPECT_FALSE(tooltips_enabled());
  EXPECT_EQ(pm::GetMenuItemText(help, 1), "Show Tips");
}

TEST_F(HelpMenusTest, TemplateNamesAreShortenedInTheMiddleAndLocalised) {
  pm::MenuRef templates = pm::NewMenu(300, "Templates");
  set_menu_for_key(kTemplateMenuKey, {templates, 300});
  const std::string forty = "Watercolour-Portrait-Landscape-Study-A4x";
  ASSERT_EQ(forty.size(), 40u);
  menu_dispatch_globals().templates_list = {
      {"/t/long.rif", forty}, {"/t/sketch.rif", "Sketch"}, {"/t/plain.rif", "Plain"}};
  ASSERT_TRUE(GetStringTables().ReadText(
      "<strings><category key=\"Templates\"><string key=\"Sketch\" value=\"Croquis\"/>"
      "</category></strings>",
      false, false));
  for (int pass = 0; pass < 2; ++pass) {
    rebuild_template_menu();
    ASSERT_EQ(pm::CountMenuItems(templates), 3) << pass;
    EXPECT_EQ(pm::GetMenuItemText(templates, 1), forty.substr(0, 11) + "..." + forty.substr(29));
    EXPECT_EQ(pm::GetMenuItemText(templates, 2), "Croquis");
    EXPECT_EQ(pm::GetMenuItemText(templates, 3), "Plain");
  }
  // No templates: an empty menu.
  menu_dispatch_globals().templates_list.clear();
  rebuild_template_menu();
  EXPECT_EQ(pm::CountMenuItems(templates), 0);
}

}  // namespace
