// The shipped menu bars against the wired command table: every command an
// owner has bound can be reached from a menu, unless it is listed below as
// deliberately left out (with the reason it is). That every item a bar holds
// has its record and its text is the menu model's own test.
#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/menus/CommandTable.h"
#include "app/menus/EffectCommands.h"
#include "app/menus/EsotericaCommands.h"
#include "app/menus/MenuModel.h"
#include "app/menus/menus_wiring.h"
#include "foundation/TVXStringUTF8.h"
#include "platform/toolbox/menus.h"
#include "support/test_env.h"
#include "support/wired_process.h"

namespace menu_bar_reach_test {
namespace {

namespace menus = Quarn::Brushwerk::Menus;

// The bars the menu builder shows: the main bar (with its app menu) and the
// palettes' own menus, each with the submenus their items lead to.
constexpr const char* kShownBars[] = {"MainBrushwerkMenuBar", "PaletteMenus"};

// Bound commands no menu shows, each for the reason given.
const std::set<std::string, std::less<>>& deliberately_left_out() {
  static const std::set<std::string, std::less<>> keys = {
      // Second keys of one command: the menus show the other key.
      "MenuCanvas|180", "MenuCanvas|90_CW", "MenuCanvas|90_CCW", "MenuCanvas|Arbitrary",
      "MenuCanvas|Flip_Horizontal", "MenuCanvas|Flip_Vertical", "MenuPreferences|Prefs_Single",
      "MenuFile|Exit",
      // The application menu's own Quit item stands for it.
      "MenuFile|Quit",
      // Items the Window menu and the custom palettes make at run time, one
      // per open document or custom palette.
      "MenuWindow|SetCurrentImage", "MenuWindow|ToggleCustomPalette",
      // The Brush Creator's own bar: its preview backgrounds and its close item.
      "MenuFile|None", "MenuFile|Color", "MenuFile|Checkerboard", "MenuFile|Pattern",
      "MenuFile|Select_Color", "MenuFile|Hide_Brush_Creator"};
  return keys;
}

// Whole groups no menu shows: commands typed as shortcuts (the shortcut
// editor lists them all), the toolbox's tools and the brush categories'
// keys, the controls of palettes and of the sketch pad's pages, and the
// Help menu and application menu, which the menu builder makes from their
// own lists.
constexpr std::string_view kLeftOutGroups[] = {"Toolbox|",      "Brushes|",     "BrushLab|",
                                               "MenuOther|",    "MenuUnknown|", "MenuUnkown|",
                                               "MenuMacOther|", "MenuPage|",    "MenuHelp|"};

bool left_out(std::string_view key) {
  // A record named without a group ("Set Golden Size") is a palette
  // control's command, never a menu item.
  if (key.find('|') == std::string_view::npos) return true;
  if (deliberately_left_out().count(key) != 0) return true;
  for (std::string_view group : kLeftOutGroups)
    if (key.substr(0, group.size()) == group) return true;
  return false;
}

struct MenuBarReach : ::testing::Test {
  void SetUp() override {
    bw::platform::reset_menu_manager_for_tests();
    reset_menus_for_tests();
    bwtest::WireProcess();
    for (const char* name : {"ItemData.xml", "CommandBars.xml"}) {
      TVXStringUTF8 path;
      path.AssignUTF8((bwtest::SourceResources() / name).string().c_str());
      ASSERT_TRUE(menus::parse_menu_data_at(path)) << name;
    }
  }
  void TearDown() override { bw::platform::reset_menu_manager_for_tests(); }

  // Every key the shown bars reach, through their submenus.
  std::set<std::string> reached_keys() const {
    std::set<std::string> keys;
    std::set<std::string> bars_seen;
    std::vector<std::string> pending(std::begin(kShownBars), std::end(kShownBars));
    while (!pending.empty()) {
      const std::string name = pending.back();
      pending.pop_back();
      if (!bars_seen.insert(name).second) continue;
      const menus::CommandBar* bar = menus::find_command_bar(name);
      if (bar == nullptr) continue;
      for (const std::string& key : bar->items) {
        keys.insert(key);
        const menus::ItemData* item = menus::find_item_data(key);
        if (item != nullptr && !item->flyoutBarRef.empty()) pending.push_back(item->flyoutBarRef);
      }
    }
    return keys;
  }
};

// A record counts as bound when an owner gave it its handler and, for the
// effects, when the effect it runs is built.
bool command_is_bound(const menus::CommandRecord& r) {
  if (!r.available) return false;
  for (const menus::EffectCommand& e : menus::effect_commands())
    if (r.key == e.key) return menus::effect_entry_point_bound(e.entry);
  for (const menus::EsotericaCommand& e : menus::esoterica_commands())
    if (r.key == e.key) return menus::effect_entry_point_bound(e.entry);
  return true;
}

TEST_F(MenuBarReach, EveryBoundCommandIsInAMenuOrDeliberatelyLeftOut) {
  const std::set<std::string> reached = reached_keys();
  std::string missing;
  for (const menus::CommandRecord* r : menus::command_records()) {
    if (!command_is_bound(*r)) continue;
    const std::string key(r->key);
    if (reached.count(key) != 0 || left_out(key)) continue;
    missing += key + "\n";
  }
  EXPECT_TRUE(missing.empty()) << "bound but in no menu:\n" << missing;
}

}  // namespace
}  // namespace menu_bar_reach_test
