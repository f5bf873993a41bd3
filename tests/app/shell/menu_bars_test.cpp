#include "app/shell/MenuBars.h"

#include <gtest/gtest.h>

#include <string>

#include "app/fileio/RecentDocuments.h"
#include "app/menus/CommandTable.h"
#include "app/menus/MenuBuilder.h"
#include "app/menus/MenuModel.h"
#include "app/menus/WindowMenu.h"
#include "app/menus/wiring.h"
#include "app/shell/Startup.h"
#include "platform/menus.h"

namespace {

namespace menus = Quarn::Brushwerk::Menus;
namespace shell = Quarn::Brushwerk::Shell;
namespace pm = bw::platform;

class MenuBars : public ::testing::Test {
 protected:
  void SetUp() override {
    pm::reset_menu_manager_for_tests();
    ASSERT_TRUE(InitToolbox());
    ASSERT_TRUE(StartApplication());
  }
  void TearDown() override {
    end_application(false);
    pm::reset_menu_manager_for_tests();
  }
  static pm::MenuRef menu_of(const char* key) {
    const menus::MenuEntry* e = menus::find_menu_for_key(key);
    return e != nullptr ? e->menu : nullptr;
  }
};

TEST_F(MenuBars, StartUpBuildsTheBarsOfTheDefaultConfiguration) {
  const shell::MenuBarGlobals& g = shell::menu_bar_globals();
  // "NoMenuBar" is on: no About, Preferences or Check for Updates items and
  // no Help items.
  ASSERT_NE(g.app_menu, nullptr);
  EXPECT_EQ(pm::CountMenuItems(g.app_menu), 0);
  EXPECT_EQ(pm::FindMenu(pm::kHelpMenuId), nullptr);
  EXPECT_EQ(pm::MenuBarMenus().front(), g.app_menu);

  EXPECT_EQ(g.legacy_menus.size(), std::size(shell::kLegacyMenuIds));
  EXPECT_TRUE(pm::IsMenuInserted(g.legacy_menus.at(207)));
  EXPECT_FALSE(pm::IsMenuInserted(g.legacy_menus.at(26)));

  ASSERT_NE(g.file_menu, nullptr);
  EXPECT_EQ(g.file_menu, menu_of("MenuFile|File"));
  EXPECT_TRUE(pm::IsMenuInserted(g.file_menu));
  EXPECT_EQ(pm::GetItemCmd(g.file_menu, 2), 'O');  // Open, from the main table
  EXPECT_EQ(menus::window_menu_state().first_document_item,
            pm::CountMenuItems(menu_of("MenuWindow|Window")) + 2);
  EXPECT_EQ(g.custom_palette_menu, menu_of("MenuWindow|Custom_Palette"));
  EXPECT_EQ(g.custom_palette_first_item, 2);
  EXPECT_EQ(g.arrange_palettes_first_item, 4);  // after Default, Save and Delete Layout
  // The menu data have no "MenuLayers|Dynamic_Plugins" item.
  EXPECT_EQ(g.dynamic_plugins_item, -1);

  // No Brush Creator table: no Brush Creator menus; the main table is
  // current.
  EXPECT_EQ(menus::find_command_bar("BrushCreatorMenuBar"), nullptr);
  EXPECT_EQ(menus::get_shortcut_for_key("MenuEdit|Undo"), 'Z' | menus::kShortcutCommandBit);
  // The palette menus are hierarchical, the strokes menu among them.
  pm::MenuRef strokes = menu_of("MenuBrushPalette|Strokes");
  ASSERT_NE(strokes, nullptr);
  EXPECT_TRUE(pm::IsMenuInserted(strokes));
  for (pm::MenuRef m : pm::MenuBarMenus()) EXPECT_NE(m, strokes);
}

// Start-up hangs the recent documents in the Open Recent submenu, each item
// known to the menu handler as Open Recent.
TEST_F(MenuBars, TheRecentDocumentsFillTheOpenRecentSubmenu) {
  pm::MenuRef recent = menu_of("MenuFile|OpenRecent");
  ASSERT_NE(recent, nullptr);
  const uint16_t file_items = pm::CountMenuItems(menu_of("MenuFile|File"));
  bw::views::add_recent("/art/sky.rif", "sky.rif", "");
  ASSERT_EQ(pm::CountMenuItems(recent), 1);
  EXPECT_EQ(pm::GetMenuItemText(recent, 1), "sky.rif");
  EXPECT_EQ(pm::CountMenuItems(menu_of("MenuFile|File")), file_items);
  uint8_t bytes[4] = {};
  ASSERT_EQ(pm::GetMenuItemProperty(recent, 1, menus::kCommandPropertyCreator,
                                    menus::kCommandPropertyTag, bytes, nullptr),
            pm::kMenuNoErr);
  const uint32_t number =
      uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
  const menus::CommandRecord* record = menus::find_command_record_by_number(number);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->key, "MenuFile|OpenRecent");
  bw::views::remove_recent("/art/sky.rif");
  EXPECT_EQ(pm::CountMenuItems(recent), 0);
}

}  // namespace
