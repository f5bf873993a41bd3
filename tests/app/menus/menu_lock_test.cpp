#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/menus/CommandBindings.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/menus/menus_wiring.h"
#include "app/scripts/ScriptPlayer.h"
#include "platform/os/signals.h"
#include "platform/toolbox/menus.h"
#include "test_menus.h"

namespace {

using namespace Quarn::Brushwerk::Menus;
namespace pm = bw::platform;

struct MenuLockTest : ::testing::Test {
  static inline std::vector<std::string> broadcasts;

  void SetUp() override {
    reset_menus_for_tests();
    pm::reset_menu_manager_for_tests();
    set_current_picture(nullptr);
    broadcasts.clear();
    modal_state_broadcast.connect(&heard);
  }
  void TearDown() override {
    modal_state_broadcast.disconnect(&heard);
    player_state().script_playing = 0;
    reset_menus_for_tests();
    pm::reset_menu_manager_for_tests();
  }
  static void heard(const std::string& event) { broadcasts.push_back(event); }
  static pm::MenuRef bound_menu(int16_t id, const std::vector<std::string>& texts) {
    return menutest::inserted_menu(id, texts, true);
  }
  static pm::MenuRef app_menu() {
    pm::MenuRef m = pm::NewMenu(kAppMenuId, "App");
    for (const char* t : {"About", "-", "Preferences", "Updates"}) pm::AppendMenuItemText(m, t);
    pm::InsertMenu(m, 0);
    return m;
  }
};

TEST_F(MenuLockTest, TheLockNestsAndAnnouncesOnlyItsOutermostChanges) {
  // The welcome dialog and the update check have their owners here.
  for (const char* entry : {"ShowWelcomeDialog", "check_for_updates"})
    register_named_entry_point(entry, [](const EntryArguments&) { return 0; });
  pm::MenuRef app = app_menu();
  pm::MenuRef m = bound_menu(8, {"Close"});
  disable_menus(true);
  EXPECT_TRUE(pm::IsMenuItemEnabled(app, 0));
  for (uint16_t item : {1, 3, 4}) EXPECT_FALSE(pm::IsMenuItemEnabled(app, item)) << item;
  EXPECT_FALSE(pm::IsMenuItemEnabled(m, 0));
  EXPECT_TRUE(menu_flags().menus_disabled);

  // An inner dialog's lock and unlock leave the outer lock on.
  disable_menus(true);
  disable_menus(false);
  EXPECT_TRUE(menu_flags().menus_disabled);
  EXPECT_FALSE(pm::IsMenuItemEnabled(m, 0));
  EXPECT_EQ(broadcasts, (std::vector<std::string>{"show-modal"}));

  disable_menus(false);
  EXPECT_FALSE(menu_flags().menus_disabled);
  EXPECT_TRUE(pm::IsMenuItemEnabled(m, 0));
  EXPECT_TRUE(pm::IsMenuItemEnabled(app, 1));
  // An unlock without a lock updates the menus and announces nothing.
  pm::DisableMenuItem(m, 0);
  disable_menus(false);
  EXPECT_TRUE(pm::IsMenuItemEnabled(m, 0));
  EXPECT_EQ(broadcasts, (std::vector<std::string>{"show-modal", "close-modal"}));
  EXPECT_EQ(menu_flags().modal_depth, 0);
}

// Without the owners of the welcome dialog and the update check, About
// and Check for Updates stay off through every update; Preferences follows
// the lock.
TEST_F(MenuLockTest, ItemsWithoutTheirDialogsStayOff) {
  pm::MenuRef app = app_menu();
  disable_menus(true);
  disable_menus(false);
  update_menus();
  EXPECT_FALSE(pm::IsMenuItemEnabled(app, 1));
  EXPECT_TRUE(pm::IsMenuItemEnabled(app, 3));
  EXPECT_FALSE(pm::IsMenuItemEnabled(app, 4));
}

TEST_F(MenuLockTest, SuppressedUpdatesChangeNothing) {
  pm::MenuRef m = bound_menu(8, {"Close"});
  const struct {
    const char* what;
    void (*set)(bool on);
    bool suppresses;
  } cases[] = {
      {"playback", [](bool on) { player_state().script_playing = on; }, true},
      {"lock", [](bool on) { menu_flags().menus_disabled = on; }, true},
      {"palette menu pick", [](bool on) { menu_flags().palette_menu_pick_mode = on; }, true},
      {"custom palette pick", [](bool on) { menu_flags().command_pick_mode = on; }, true},
      {"quiet change in the script list",
       [](bool on) { menu_flags().quiet_layer_change = menu_flags().script_list_dialog = on; },
       true},
      {"quiet change alone", [](bool on) { menu_flags().quiet_layer_change = on; }, false},
      {"script list alone", [](bool on) { menu_flags().script_list_dialog = on; }, false},
  };
  for (const auto& c : cases) {
    pm::DisableMenuItem(m, 0);
    menu_flags().menu_bar_dirty = false;
    c.set(true);
    update_menus();
    c.set(false);
    EXPECT_EQ(pm::IsMenuItemEnabled(m, 0), !c.suppresses) << c.what;
    EXPECT_EQ(menu_flags().menu_bar_dirty, !c.suppresses) << c.what;
  }
}

TEST_F(MenuLockTest, RepeatItemsFollowTheLastEffects) {
  // A menu of no command names: the menu update leaves its state alone.
  pm::MenuRef effects = pm::NewMenu(20, "Effects");
  pm::AppendMenuItemText(effects, "Blur");
  pm::AppendMenuItemText(effects, "Sharpen");
  pm::InsertMenu(effects, 0);
  pm::MenuRef repeat = bound_menu(21, {"Last Effect", "2nd Last Effect"});
  set_last_effect(20, 1, "Blur");
  set_last_effect(20, 2, "Sharpen");
  EXPECT_EQ(last_effects().last.item, 2);
  EXPECT_EQ(last_effects().second_last.item, 1);
  set_last_effect(20, 2, "Sharpen");
  EXPECT_EQ(last_effects().second_last.item, 1);
  EXPECT_TRUE(pm::IsMenuItemEnabled(repeat, 1));
  EXPECT_TRUE(pm::IsMenuItemEnabled(repeat, 2));

  // Each repeat item follows its effect's item and that item's menu.
  pm::DisableMenuItem(effects, 2);
  update_menus();
  EXPECT_FALSE(pm::IsMenuItemEnabled(repeat, 1));
  EXPECT_TRUE(pm::IsMenuItemEnabled(repeat, 2));
  pm::EnableMenuItem(effects, 2);
  pm::DisableMenuItem(effects, 0);
  update_menus();
  EXPECT_FALSE(pm::IsMenuItemEnabled(repeat, 1));
  EXPECT_FALSE(pm::IsMenuItemEnabled(repeat, 2));

  // No menu of the effect's id: the items keep what the state pass gave.
  last_effects().last = {77, 1};
  last_effects().second_last = {78, 1};
  update_menus();
  EXPECT_TRUE(pm::IsMenuItemEnabled(repeat, 1));
  EXPECT_TRUE(pm::IsMenuItemEnabled(repeat, 2));
}

}  // namespace
