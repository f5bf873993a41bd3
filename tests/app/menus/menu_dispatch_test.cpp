#include "app/menus/MenuDispatch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/menus/CommandBindings.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandRecords.h"
#include "app/menus/CommandTable.h"
#include "app/menus/menus_wiring.h"
#include "app/scripts/ScriptList.h"
#include "app/services/Alerts.h"
#include "foundation/VXToolbox.h"
#include "platform/os/clock.h"
#include "platform/os/url.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"
#include "rip/FixedMath.h"
#include "support/menu_data_records.h"
#include "test_menus.h"

namespace {

using namespace Quarn::Brushwerk::Menus;
namespace pm = bw::platform;

int32_t selection(int16_t menu, int16_t item) {
  return int32_t(uint32_t(uint16_t(menu)) << 16 | uint16_t(item));
}

struct MenuDispatchTest : ::testing::Test {
  static inline std::vector<std::string> ran;
  // The title lit while the last command ran (a dialog it shows sits under it).
  static inline int16_t lit_while_running = -1;

  void SetUp() override {
    reset_menus_for_tests();
    bwtest::give_table_keys_menu_data();
    pm::reset_menu_manager_for_tests();
    pm::set_url_recording(true);
    ran.clear();
    for (const char* key : {"MenuHelp|CheckForUpdates", "MenuHelp|Welcome",
                            "MenuPreferences|General", "MenuFile|Close", "MenuFile|Save"})
      register_command_record({key, 0,
                               [](const CommandCall& c) {
                                 ran.emplace_back(c.name);
                                 lit_while_running = pm::hilited_menu();
                               },
                               nullptr});
  }
  void TearDown() override {
    set_current_edit_area(nullptr);
    pm::set_url_recording(false);
    reset_menus_for_tests();
    pm::reset_menu_manager_for_tests();
  }
  static pm::MenuRef menu(int16_t id, const std::vector<std::string>& texts) {
    return menutest::inserted_menu(id, texts);
  }
  static void tag(pm::MenuRef m, uint16_t item, std::vector<uint8_t> bytes) {
    ASSERT_EQ(pm::SetMenuItemProperty(m, item, kCommandPropertyCreator, kCommandPropertyTag, bytes),
              pm::kMenuNoErr);
  }
};

TEST_F(MenuDispatchTest, ZoomStepsStopAtTheirLimits) {
  const int32_t smallest = fix_ratio(1, 100);
  ASSERT_EQ(smallest, 655);
  const struct {
    int32_t scale, in, out;  // 0: no change
  } cases[] = {
      {983040, 1048576, 884736},  // 15.0: in is held at 16.0
      {1048576, 0, 943718},       // 16.0
      {65536, 72817, 58982},      // truncated toward zero
      {700, 777, smallest},       // out is raised to the minimum
      {smallest, 727, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zoomed_in_scale(c.scale), c.in) << c.scale;
    EXPECT_EQ(zoomed_out_scale(c.scale), c.out) << c.scale;
  }
}

TEST_F(MenuDispatchTest, ZoomItemsChangeTheCurrentViewOnly) {
  auto document = std::make_unique<canvas>();
  EditArea area;
  area.document = document.get();
  menu(kZoomMenuId, {"Script", "Zoom In", "Zoom In", "Zoom Out"});
  handle_menu_selection(selection(kZoomMenuId, 2), 0);  // no edit area: nothing
  set_current_edit_area(&area);
  document->view_scale = 983040;
  handle_menu_selection(selection(kZoomMenuId, 3), 0);
  EXPECT_EQ(document->view_scale, 1048576);
  handle_menu_selection(selection(kZoomMenuId, 2), 0);
  EXPECT_EQ(document->view_scale, 1048576);
  document->view_scale = 700;
  handle_menu_selection(selection(kZoomMenuId, 4), 0);
  EXPECT_EQ(document->view_scale, 655);
  handle_menu_selection(selection(kZoomMenuId, 5), 0);
  EXPECT_EQ(document->view_scale, 655);
}

// Item 1 of menu 133 waits for a key and plays the script of that letter;
// no key, or a letter no script has, only beeps.
TEST_F(MenuDispatchTest, TheScriptItemWaitsForAKeyAndBeepsWithoutAScript) {
  menu(kZoomMenuId, {"Script", "Zoom In", "Zoom In", "Zoom Out"});
  pm::SetVirtualTickCount(100);
  const uint32_t beeps = BeepCount();
  handle_menu_selection(selection(kZoomMenuId, 1), 0);
  EXPECT_EQ(BeepCount(), beeps + 1);
  pm::EventRecord key;
  key.what = pm::kKeyDownEvent;
  key.message = 'q';
  pm::PostEvent(key);
  handle_menu_selection(selection(kZoomMenuId, 1), 0);
  EXPECT_EQ(BeepCount(), beeps + 2);
  pm::EventRecord left;
  EXPECT_FALSE(pm::wait_next_event(uint16_t(1u << pm::kKeyDownEvent), 0, nullptr, &left))
      << "the key was the script's";
  pm::ClearVirtualTickCount();
}

TEST_F(MenuDispatchTest, CasesRunInOrderAndOnlyOne) {
  // A command-name menu that also carries a property runs its command.
  pm::MenuRef named = menu(7, {"Close"});
  bind_menu_commands(named);
  tag(named, 1, {0, 0, 0, uint8_t(find_command_record("MenuFile|Save")->number)});
  handle_menu_selection(selection(7, 1), 0);
  EXPECT_EQ(ran, (std::vector<std::string>{"Close"}));

  // The application menu: a 4-byte property wins, any other size falls
  // through to the numbered items; item 2 does nothing.
  ran.clear();
  pm::MenuRef app = menu(kAppMenuId, {"About", "-", "Preferences", "Updates"});
  const uint32_t save = find_command_record("MenuFile|Save")->number;
  tag(app, 4, {uint8_t(save >> 24), uint8_t(save >> 16), uint8_t(save >> 8), uint8_t(save)});
  handle_menu_selection(selection(kAppMenuId, 4), 0);
  tag(app, 4, {0, 0, 0, 0, 0, 0, 0, uint8_t(save)});
  handle_menu_selection(selection(kAppMenuId, 4), 0);
  handle_menu_selection(selection(kAppMenuId, 2), 0);
  handle_menu_selection(selection(kAppMenuId, 1), 0);
  handle_menu_selection(selection(kAppMenuId, 3), 0);
  EXPECT_EQ(ran, (std::vector<std::string>{"MenuFile|Save", "MenuHelp|CheckForUpdates",
                                           "MenuHelp|Welcome", "MenuPreferences|General"}));

  // Under the modal lock the property's command does not run.
  ran.clear();
  tag(app, 4, {uint8_t(save >> 24), uint8_t(save >> 16), uint8_t(save >> 8), uint8_t(save)});
  menu_flags().menus_disabled = true;
  handle_menu_selection(selection(kAppMenuId, 4), 0);
  EXPECT_TRUE(ran.empty());
}

TEST_F(MenuDispatchTest, EverySelectionUnhighlightsAndRedrawsADirtyBar) {
  menu(kAppMenuId, {"About"});
  for (const int32_t choice : {selection(kAppMenuId, 2), selection(500, 1), 0}) {
    pm::HiliteMenu(kAppMenuId);
    menu_flags().menu_bar_dirty = true;
    const uint32_t hilites = pm::menu_hilite_count(), draws = pm::menu_bar_draw_count();
    handle_menu_selection(choice, 0);
    EXPECT_EQ(pm::hilited_menu(), 0);
    EXPECT_EQ(pm::menu_hilite_count(), hilites + 1);
    EXPECT_EQ(pm::menu_bar_draw_count(), draws + 1);
    EXPECT_FALSE(menu_flags().menu_bar_dirty);
  }
  const uint32_t draws = pm::menu_bar_draw_count();
  handle_menu_selection(selection(500, 1), 0);
  EXPECT_EQ(pm::menu_bar_draw_count(), draws);

  // The title goes out before the command runs, not after its dialog.
  menu(kAppMenuId, {"About", "-", "Preferences"});
  pm::HiliteMenu(kAppMenuId);
  handle_menu_selection(selection(kAppMenuId, 3), 0);
  EXPECT_EQ(ran, (std::vector<std::string>{"MenuPreferences|General"}));
  EXPECT_EQ(lit_while_running, 0);
}

TEST_F(MenuDispatchTest, HelpItemsTakeTheLaterKeyOfAnIndex) {
  auto& items = menu_dispatch_globals().help_menu_items;
  items[L"MenuHelp|Tutorials"] = 2;
  items[L"MenuHelp|Welcome"] = 2;
  items[L"MenuHelp|Nothing"] = 3;
  handle_menu_selection(selection(pm::kHelpMenuId, 2), 0);
  handle_menu_selection(selection(pm::kHelpMenuId, 3), 0);
  handle_menu_selection(selection(pm::kHelpMenuId, 4), 0);
  EXPECT_EQ(ran, (std::vector<std::string>{"MenuHelp|Welcome"}));
  EXPECT_TRUE(pm::recorded_urls().empty());
}

TEST_F(MenuDispatchTest, SupportPagesFallBackToTheirOnlineAddress) {
  register_application_command_records();
  auto& items = menu_dispatch_globals().help_menu_items;
  items[L"MenuHelp|Tech_Support"] = 1;
  items[L"MenuHelp|Guidebook"] = 2;
  items[L"MenuHelp|Tutorials"] = 3;
  for (int16_t item : {1, 2, 3}) handle_menu_selection(selection(pm::kHelpMenuId, item), 0);
  EXPECT_EQ(pm::recorded_urls(), (std::vector<std::string>{
                                     "https://brushwerk.example/support",
                                     "https://brushwerk.example/getting-started",
                                     "https://brushwerk.example/tutorials",
                                 }));
}

// The script list's palette commands have their handlers; Paste is offered
// only with a script shown and something to paste.
TEST_F(MenuDispatchTest, ScriptListCommandsAreOwned) {
  register_application_command_records();
  for (const char* key : {"MenuScriptsPal|Close_Script", "MenuScriptsPal|Cut",
                          "MenuScriptsPal|Copy", "MenuScriptsPal|Paste", "MenuScriptsPal|Clear",
                          "MenuScriptsPal|Select_All", "MenuScriptsPal|Deselect"})
    EXPECT_TRUE(find_command_record(key)->available) << key;
  const CommandRecord* paste = find_command_record("MenuScriptsPal|Paste");
  CommandEnableRecord record;
  script_list_state().clipboard = {1, 2};
  paste->enabler(record);
  EXPECT_FALSE(record.enable) << "no script shown";
  script_list_state().list_script = 0;
  record.enable = true;
  paste->enabler(record);
  EXPECT_TRUE(record.enable);
  reset_script_list_for_tests();
}

// The Select menu's outline modifiers have their handlers and stay off
// while the transform tool is current.
TEST_F(MenuDispatchTest, SelectionModifiersAreOwned) {
  register_application_command_records();
  for (const char* key :
       {"MenuModify|Widen", "MenuModify|Contract", "MenuModify|Border", "MenuModify|Smooth"}) {
    const CommandRecord* r = find_command_record(key);
    ASSERT_NE(r, nullptr) << key;
    EXPECT_TRUE(r->available) << key;
    EXPECT_TRUE(r->enabler != nullptr) << key;
  }
}

TEST_F(MenuDispatchTest, UrlsHaveTheirBlanksEscaped) {
  EXPECT_TRUE(open_url("https://example.org/a b c?q=x+y"));
  EXPECT_FALSE(open_url(""));
  EXPECT_FALSE(open_url("no scheme"));
  EXPECT_EQ(pm::recorded_urls(), (std::vector<std::string>{"https://example.org/a%20b%20c?q=x+y"}));
  EXPECT_FALSE(open_url_or_resource("", true));
  EXPECT_FALSE(open_url_or_resource("no/such/page.html", false));
  EXPECT_EQ(pm::recorded_urls().size(), 1u);
}

TEST_F(MenuDispatchTest, TemplateItemsOutOfRangeOpenNothing) {
  menu_dispatch_globals().templates_list = {{"/nonexistent/t.rif", "t"}};
  const uint32_t alerts = alert_log_line_count();
  open_template_item(0);
  open_template_item(2);
  EXPECT_EQ(alert_log_line_count(), alerts);
  EXPECT_EQ(get_current_picture(), nullptr);
}

}  // namespace
