#include "app/shell/ApplicationEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/databinding/FeatureSwitches.h"
#include "app/databinding/PaletteServices.h"
#include "app/document/model/CommandStateSignals.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/seams/MenuSeams.h"
#include "app/document/view/ViewState.h"
#include "app/fileio/DocumentWindows.h"
#include "app/menus/CommandBindings.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/shell/EventLoop.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/DocWindow.h"
#include "app/views/DocWindowFit.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"
#include "support/wired_process.h"

namespace {

using namespace Quarn::Brushwerk;
namespace pm = bw::platform;

std::vector<std::string>& event_calls() {
  static std::vector<std::string> c;
  return c;
}

struct ApplicationEventsTest : ::testing::Test {
  void SetUp() override {
    event_calls().clear();
    bwtest::WireProcess();
    Shell::install_application_event_handler();
  }
  static pm::ApplicationEvent menu_opening(pm::MenuRef menu) {
    pm::ApplicationEvent e;
    e.event_class = pm::kEventClassMenu;
    e.kind = pm::kEventMenuOpening;
    e.has_menu = true;
    e.menu = menu;
    return e;
  }
};

TEST_F(ApplicationEventsTest, MenuOpeningRunsTheEnablersOfTaggedItems) {
  Menus::register_command_record({"MenuFile|Close", 63, nullptr, [](Menus::CommandEnableRecord& r) {
                                    event_calls().push_back("enabler " + std::to_string(r.item));
                                    r.enable = false;
                                  }});
  pm::MenuRef m = pm::NewMenu(77, "File");
  for (const char* t : {"Close", "Plain", "Odd"}) pm::AppendMenuItemText(m, t);
  pm::InsertMenu(m, 0);
  ASSERT_TRUE(Menus::tag_menu_item_with_command(m, 1, "MenuFile|Close"));
  const uint8_t odd[5] = {0, 0, 0, 1, 0};
  pm::SetMenuItemProperty(m, 3, Menus::kCommandPropertyCreator, Menus::kCommandPropertyTag, odd);
  EXPECT_EQ(pm::SendApplicationEvent(menu_opening(m)), pm::kEventNotHandledErr);
  EXPECT_EQ(event_calls(), (std::vector<std::string>{"enabler 1"}));
  EXPECT_FALSE(pm::IsMenuItemEnabled(m, 1));
  EXPECT_TRUE(pm::IsMenuItemEnabled(m, 2));
  EXPECT_TRUE(pm::IsMenuItemEnabled(m, 3));
  // The custom-palette picker enables the tagged items instead.
  Menus::menu_flags().command_pick_mode = true;
  pm::ApplicationEvent populate = menu_opening(m);
  populate.kind = pm::kEventMenuPopulate;
  pm::SendApplicationEvent(populate);
  EXPECT_TRUE(pm::IsMenuItemEnabled(m, 1));
  EXPECT_EQ(event_calls().size(), 1u);
  // After termination was accepted nothing changes.
  Menus::menu_flags().command_pick_mode = false;
  Shell::set_cocoa_terminating(true);
  EXPECT_EQ(pm::SendApplicationEvent(menu_opening(m)), pm::kEventNotHandledErr);
  EXPECT_TRUE(pm::IsMenuItemEnabled(m, 1));
  EXPECT_EQ(event_calls().size(), 1u);
  // A menu event without its menu is answered with the read error.
  pm::ApplicationEvent bare = menu_opening(m);
  bare.has_menu = false;
  EXPECT_EQ(pm::SendApplicationEvent(bare), pm::kEventParameterNotFoundErr);
}

TEST_F(ApplicationEventsTest, WheelAndBoundsChanges) {
  pm::ApplicationEvent wheel;
  wheel.event_class = pm::kEventClassMouse;
  wheel.kind = pm::kEventMouseWheelMoved;
  wheel.has_modifiers = true;
  wheel.modifiers = 0x100;
  wheel.has_wheel_delta = true;
  wheel.wheel_delta = -2;
  EXPECT_EQ(pm::SendApplicationEvent(wheel), pm::kNoErr);
  wheel.has_wheel_delta = false;
  EXPECT_EQ(pm::SendApplicationEvent(wheel), pm::kEventParameterNotFoundErr);

  pm::ApplicationEvent bounds;
  bounds.event_class = pm::kEventClassApplication;
  bounds.kind = pm::kEventAppAvailableWindowBoundsChanged;
  bounds.has_reason = true;
  bounds.reason = pm::kBoundsChangedForDock;
  EXPECT_EQ(pm::SendApplicationEvent(bounds), pm::kEventNotHandledErr);
  bounds.reason = pm::kBoundsChangedForDisplay;
  EXPECT_EQ(pm::SendApplicationEvent(bounds), pm::kEventNotHandledErr);
  bounds.kind = pm::kEventAppActivated;
  EXPECT_EQ(pm::SendApplicationEvent(bounds), pm::kEventNotHandledErr);
  pm::ApplicationEvent other;
  other.event_class = 0x77696E64;
  EXPECT_EQ(pm::SendApplicationEvent(other), pm::kEventNotHandledErr);

  // Read in full, the wheel reaches the current view: no modifier zooms.
  canvas* picture = NewPicture(300, 400, nullptr, 0xFFFFFFFFu, false);
  ASSERT_NE(picture, nullptr);
  pm::WindowRef window =
      pm::NewWindow(pm::RegionRect{100, 50, 900, 650}, "", true, 0, true, true, 0);
  {
    BwrkEditArea area(LongRect{0, 0, 800, 600}, picture, window, false);
    set_current_edit_area(&area);
    wheel.has_wheel_delta = true;
    wheel.modifiers = 0;
    wheel.wheel_delta = 1;
    EXPECT_EQ(pm::SendApplicationEvent(wheel), pm::kNoErr);
    EXPECT_EQ(picture->view_scale, 0x10000 * 10 / 9);
    set_current_edit_area(nullptr);
  }
  pm::DisposeWindow(window);
  release_picture(picture);

  int32_t xywh[4];
  Shell::rect_to_xywh(xywh, 10, 20, 110, 220);
  EXPECT_EQ(xywh[0], 20);
  EXPECT_EQ(xywh[1], 10);
  EXPECT_EQ(xywh[2], 200);
  EXPECT_EQ(xywh[3], 100);
}

// A change of the displays reaches the document windows; the Dock's does
// not move them.
TEST_F(ApplicationEventsTest, ADisplayChangeBringsTheDocumentWindowsOntoTheNewDisplays) {
  NewDocumentSettings settings;
  settings.width = 400;
  settings.height = 300;
  canvas* c = bw::views::create_document(settings, 0xFFFFFFFFu, 0, "Doc");
  ASSERT_NE(c, nullptr);
  BwrkDocWindow* w = FindViewDocWindow(*AsBwrkEditArea(c->edit_area));
  ASSERT_NE(w, nullptr);
  FitDocWindowToDisplay(*w);
  pm::DisplayInfo smaller;
  smaller.bounds = {0, 0, 800, 600};
  smaller.main = true;
  pm::SetHeadlessDisplays({smaller});
  pm::ApplicationEvent bounds;
  bounds.event_class = pm::kEventClassApplication;
  bounds.kind = pm::kEventAppAvailableWindowBoundsChanged;
  bounds.has_reason = true;
  bounds.reason = pm::kBoundsChangedForDock;
  const pm::RegionRect before = w->window()->bounds;
  pm::SendApplicationEvent(bounds);
  EXPECT_EQ(w->window()->bounds, before);
  bounds.reason = pm::kBoundsChangedForDisplay;
  EXPECT_EQ(pm::SendApplicationEvent(bounds), pm::kEventNotHandledErr);
  EXPECT_EQ(w->window()->bounds.right, 800);
  EXPECT_EQ(w->window()->bounds.bottom, 600);
  bw::views::reset_document_windows_for_tests();
  pm::reset_displays_for_tests();
}

// A click in the menu bar, the palettes' run-by-name and the document model
// reach the menus' commands once start-up has wired them.
TEST_F(ApplicationEventsTest, StartUpInstallsTheMenuHooks) {
  static int ran = 0;
  ran = 0;
  Menus::register_command_record(
      {"MenuFile|Close", 63,
       [](const Menus::CommandCall& c) { ran = c.menu_selection != 0 ? 2 : 1; }, nullptr});
  const unsigned char close[] =
      "\x05"
      "Close";
  EXPECT_TRUE(DataBinding::RunMenuCommandByName(close, nullptr, 0, 0));
  EXPECT_EQ(ran, 1);
  pm::MenuRef m = pm::NewMenu(88, "File");
  pm::AppendMenuItemText(m, "Close");
  pm::InsertMenu(m, 0);
  Menus::bind_menu_commands(m);
  pm::queue_menu_choice(88 << 16 | 1);
  pm::EventRecord down;  // at (0, 0): in the menu bar
  down.what = pm::kMouseDownEvent;
  handle_mouse_down_event(down);
  EXPECT_EQ(ran, 2);
  EXPECT_TRUE(command_states_changed.connected(&Menus::update_menus));
  EXPECT_NE(document_menu_services().command_availability, nullptr);
  EXPECT_NE(pm::CurrentApplicationEventHandler(), nullptr);
}

// A Command key typed in the loop chooses the item whose key equivalent it
// is, as a click on it would; a repeat of the held key, other modifiers or
// an item its condition disables at the press (Close with no document)
// choose nothing.
TEST_F(ApplicationEventsTest, CommandKeysChooseTheirMenuItems) {
  static std::vector<int32_t> chosen;
  chosen.clear();
  const auto note = [](const Menus::CommandCall& c) { chosen.push_back(c.menu_selection); };
  Menus::register_command_record({"MenuFile|Close", 63, note, nullptr});
  Menus::register_command_record(
      {"MenuFile|Knock", -1, note, [](Menus::CommandEnableRecord& r) { r.enable = true; }});
  pm::MenuRef m = pm::NewMenu(88, "File");
  pm::AppendMenuItemText(m, "Close");
  pm::AppendMenuItemText(m, "Knock|MenuFile|Knock");
  pm::InsertMenu(m, 0);
  Menus::bind_menu_commands(m);
  pm::SetItemCmd(m, 1, 'W');
  pm::SetItemCmd(m, 2, 'K');
  auto key = [](char c, uint16_t what, uint16_t modifiers) {
    pm::EventRecord e;
    e.what = what;
    e.message = uint8_t(c);
    e.modifiers = modifiers;
    get_main_dispatcher().Dispatch(e, nullptr);
  };
  key('k', pm::kKeyDownEvent, pm::kModifierCommand);
  EXPECT_EQ(chosen, (std::vector<int32_t>{88 << 16 | 2}));
  key('k', pm::kAutoKeyEvent, pm::kModifierCommand);
  key('k', pm::kKeyDownEvent, 0);
  key('k', pm::kKeyDownEvent, pm::kModifierCommand | pm::kModifierShift);
  key('w', pm::kKeyDownEvent, pm::kModifierCommand);
  EXPECT_EQ(chosen.size(), 1u);
  EXPECT_FALSE(pm::IsMenuItemEnabled(m, 1));
}

}  // namespace
