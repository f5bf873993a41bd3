#include "app/shell/MenuBars.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/databinding/FeatureSwitches.h"
#include "app/fileio/RecentDocuments.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/menus/MenuBuilder.h"
#include "app/menus/MenuDispatch.h"
#include "app/menus/MenuModel.h"
#include "app/menus/WindowMenu.h"
#include "app/menus/menus_wiring.h"
#include "app/shell/EventLoop.h"
#include "app/shell/FileCommands.h"
#include "app/shell/Startup.h"
#include "app/workspace/welcome/WelcomeDialog.h"
#include "platform/toolbox/appleevents.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"

namespace {

namespace menus = Quarn::Brushwerk::Menus;
namespace shell = Quarn::Brushwerk::Shell;
namespace pm = bw::platform;

class MenuBars : public ::testing::Test {
 protected:
  void SetUp() override { Start(Quarn::Brushwerk::Configuration::kFull); }
  void TearDown() override {
    end_application(false);
    pm::reset_menu_manager_for_tests();
  }
  // Ends the run SetUp started and starts one in `configuration`.
  void Restart(Quarn::Brushwerk::Configuration configuration) {
    end_application(false);
    Start(configuration);
  }
  static void Start(Quarn::Brushwerk::Configuration configuration) {
    pm::reset_menu_manager_for_tests();
    replace_feature_set(std::make_unique<Quarn::Brushwerk::Feature>(configuration));
    ASSERT_TRUE(InitToolbox());
    ASSERT_TRUE(StartApplication());
    // The welcome dialog start-up opens holds the menus off until it goes.
    CloseWelcomeDialog();
  }
  static pm::MenuRef menu_of(const char* key) {
    const menus::MenuEntry* e = menus::find_menu_for_key(key);
    return e != nullptr ? e->menu : nullptr;
  }
  // The item of `menu` whose text is `text`, 0 for none.
  static uint16_t item_of(pm::MenuRef menu, const std::string& text) {
    for (uint16_t i = 1; i <= pm::CountMenuItems(menu); ++i)
      if (pm::GetMenuItemText(menu, i) == text) return i;
    return 0;
  }
};

TEST_F(MenuBars, StartUpBuildsTheBarsOfTheEssentialsConfiguration) {
  Restart(Quarn::Brushwerk::Configuration::kEssentials);
  const shell::MenuBarGlobals& g = shell::menu_bar_globals();
  // "NoMenuBar" is on: no About, Preferences, Check for Updates or Quit
  // items and no Help items.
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
  EXPECT_EQ(g.custom_palette_first_item, 4);    // after Add Command and Organizer
  EXPECT_EQ(g.arrange_palettes_first_item, 4);  // after Default, Save and Delete Layout
  // The menu data have no "MenuLayers|Dynamic_Plugins" item.
  EXPECT_EQ(g.dynamic_plugins_item, -1);

  // The shipped data hold the Brush Creator's shortcut table, so its bar
  // is built too (with that table), and the main table is current again.
  EXPECT_NE(menus::find_command_bar("BrushCreatorMenuBar"), nullptr);
  EXPECT_EQ(menus::get_shortcut_for_key("MenuEdit|Undo"), 'Z' | menus::kShortcutCommandBit);
  // The palette menus are hierarchical, the strokes menu among them.
  pm::MenuRef strokes = menu_of("MenuBrushPalette|Strokes");
  ASSERT_NE(strokes, nullptr);
  EXPECT_TRUE(pm::IsMenuInserted(strokes));
  for (pm::MenuRef m : pm::MenuBarMenus()) EXPECT_NE(m, strokes);
}

// The full menu bar: the application menu with About, Preferences, Check
// for Updates and the system's Quit, the Help menu last, and Close and
// Print in the File menu with their shortcuts.
TEST_F(MenuBars, TheFullConfigurationHasTheWholeMenuBar) {
  const shell::MenuBarGlobals& g = shell::menu_bar_globals();
  pm::MenuRef app = g.app_menu;
  ASSERT_NE(app, nullptr);
  ASSERT_EQ(pm::CountMenuItems(app), 6);
  const struct {
    uint16_t item;
    const char* text;
    bool enabled;
  } items[] = {{1, "About Brushwerk", true},
               {3, "Preferences", true},
               {4, "Check for Updates...", true},
               {6, "Quit Brushwerk", true}};
  for (const auto& i : items) {
    EXPECT_EQ(pm::GetMenuItemText(app, i.item), i.text);
    EXPECT_EQ(pm::IsMenuItemEnabled(app, i.item), i.enabled) << i.text;
  }
  EXPECT_TRUE(pm::IsMenuItemSeparator(app, 2));
  EXPECT_TRUE(pm::IsMenuItemSeparator(app, 5));
  EXPECT_EQ(pm::GetMenuItemHierarchicalID(app, 3),
            menus::find_menu_for_key("MenuPreferences|Preferences")->id);
  EXPECT_EQ(pm::GetMenuItemCommandID(app, 6), menus::kQuitApplicationCommand);
  // A menu update keeps the items with their dialogs on.
  menus::update_menus();
  EXPECT_TRUE(pm::IsMenuItemEnabled(app, 1));
  EXPECT_TRUE(pm::IsMenuItemEnabled(app, 4));
  EXPECT_TRUE(pm::IsMenuItemEnabled(app, 6));

  const std::vector<pm::MenuRef> bar = pm::MenuBarMenus();
  EXPECT_EQ(bar.front(), app);
  ASSERT_NE(pm::FindMenu(pm::kHelpMenuId), nullptr);
  EXPECT_EQ(bar.back(), pm::FindMenu(pm::kHelpMenuId)) << "Help stays last";

  // The shortcuts choose the items: Ctrl+Q the Quit, Ctrl+W Close, Ctrl+P
  // Print.
  EXPECT_EQ(pm::MenuKey('q', pm::kModifierCommand), int32_t(pm::GetMenuID(app)) << 16 | 6);
  pm::HiliteMenu(0);
  const uint16_t close = item_of(g.file_menu, "Close"), print = item_of(g.file_menu, "Print...");
  ASSERT_NE(close, 0);
  ASSERT_NE(print, 0);
  EXPECT_EQ(pm::GetItemCmd(g.file_menu, close), 'W');
  EXPECT_EQ(pm::GetItemCmd(g.file_menu, print), 'P');
}

// The Quit item goes the way of the system's: it sends the quit event,
// which the loop takes outside the menu's dispatch.
TEST_F(MenuBars, QuitSendsTheQuitEvent) {
  const size_t before = pm::PendingAppleEventCount();
  menus::handle_menu_selection(int32_t(menus::kAppMenuId) << 16 | 6, 0);
  EXPECT_EQ(pm::PendingAppleEventCount(), before + 1);
  EXPECT_FALSE(loop_globals().quit_flag) << "nothing quits inside the menu's dispatch";
  pm::EventRecord event;
  bool quit_posted = false;
  while (!quit_posted && pm::wait_next_event(pm::kEveryEvent, 0, nullptr, &event))
    quit_posted = event.what == pm::kHighLevelEvent && event.message == 0x61657674u &&
                  uint32_t(event.h) == 0x71756974u;  // 'aevt' 'quit'
  EXPECT_TRUE(quit_posted);
  pm::reset_apple_events_for_tests();
}

// Help > About brings the welcome dialog up on its About page, which holds
// the menus off; a document window that opens closes it and they come back.
TEST_F(MenuBars, TheWelcomeDialogHoldsTheMenusOffUntilADocumentOpens) {
  pm::MenuRef app = shell::menu_bar_globals().app_menu;
  ASSERT_NE(app, nullptr);
  EXPECT_TRUE(pm::IsMenuItemEnabled(app, 3));
  menus::ExecuteCommandByKey("MenuHelp|About");
  ASSERT_NE(welcome_dialog(), nullptr);
  EXPECT_EQ(welcome_dialog()->page, CWelcomeDialog::kAboutPage);
  EXPECT_NE(welcome_dialog()->left_frame, nullptr);
  EXPECT_FALSE(pm::IsMenuItemEnabled(app, 3));
  ASSERT_TRUE(do_file_new(0, false));
  EXPECT_EQ(welcome_dialog(), nullptr);
  EXPECT_TRUE(pm::IsMenuItemEnabled(app, 3));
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
