// The list view (data browser) and the pop-up button of the toolbox.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/toolbox/controls_databrowser.h"
#include "platform/toolbox/controls_popup.h"
#include "platform/toolbox/desktop.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"
#include "support/posted_input.h"

namespace controlsliststest {

using namespace bw::platform;

std::vector<std::string>* g_heard = nullptr;

void Notified(ControlRef, DataBrowserItemID item, DataBrowserItemNotification message) {
  g_heard->push_back(std::to_string(message) + "@" + std::to_string(item));
}

OSStatus Heard(EventHandlerCallRef, EventRef event, void* user) {
  std::string line = static_cast<const char*>(user);
  line += ":" + std::to_string(GetEventKind(event));
  HICommand command;
  if (GetEventParameter(event, kEventParamDirectObject, typeHICommand, &command) == kNoErr)
    line += " item " + std::to_string(command.menu.menuItemIndex) + " id " +
            std::to_string(command.commandID);
  g_heard->push_back(line);
  return std::string(static_cast<const char*>(user)) == "window" ? kNoErr : kEventNotHandledErr;
}

class Lists : public ::testing::Test {
 protected:
  void SetUp() override {
    g_heard = &heard;
    window = NewWindow({100, 100, 400, 300}, "lists", true, 0, true, false, 0);
  }
  void TearDown() override {
    DisposeWindow(window);
    g_heard = nullptr;
  }
  // A press at a content point.
  void Press(int32_t h, int32_t v, uint32_t count = 1) {
    SendMouseEvent(kEventMouseDown, 100 + h, 100 + v, count, 0);
  }
  ControlRef Browser(uint32_t rows, uint32_t flags) {
    const QDRect r = qd_rect(0, 0, 100, 4 * kDataBrowserRowHeight);
    ControlRef b = nullptr;
    CreateDataBrowserControl(window, &r, kDataBrowserListView, &b);
    DataBrowserCallbacks callbacks;
    InitDataBrowserCallbacks(&callbacks);
    callbacks.itemNotificationCallback = Notified;
    SetDataBrowserCallbacks(b, &callbacks);
    SetDataBrowserSelectionFlags(b, flags);
    AddDataBrowserItems(b, kDataBrowserNoItem, rows, nullptr, 0);
    return b;
  }
  WindowRef window = nullptr;
  std::vector<std::string> heard;
};

TEST_F(Lists, ABrowserSelectsOneRowAndReportsItsChanges) {
  ControlRef b = Browser(10, kDataBrowserSelectOnlyOne | kDataBrowserNeverEmptySelectionSet);
  Press(10, kDataBrowserRowHeight + 2);
  Press(10, 2 * kDataBrowserRowHeight + 2);
  Press(10, 2 * kDataBrowserRowHeight + 2, 2);
  EXPECT_EQ(heard, (std::vector<std::string>{"5@2", "6@2", "5@3", "7@3"}));
  DataBrowserItemID first = 0;
  GetDataBrowserSelectionAnchor(b, &first, nullptr);
  EXPECT_EQ(first, 3u);
  // The scroll bar pages down by the four rows shown.
  Press(95, 3 * kDataBrowserRowHeight);
  uint32_t top = 0;
  GetDataBrowserScrollPosition(b, &top, nullptr);
  EXPECT_EQ(top, 4u * kDataBrowserRowHeight);
  // Removing every row takes the selection along; the rows come back empty.
  RemoveDataBrowserItems(b, kDataBrowserNoItem, 0, nullptr, 0);
  GetDataBrowserSelectionAnchor(b, &first, nullptr);
  EXPECT_EQ(first, kDataBrowserNoItem);
  GetDataBrowserScrollPosition(b, &top, nullptr);
  EXPECT_EQ(top, 0u);
  EXPECT_EQ(RevealDataBrowserItem(b, 1, 0, kDataBrowserRevealOnly), errDataBrowserItemNotFound);
}

TEST_F(Lists, WithoutTheNeverEmptyFlagAPressBelowTheRowsClearsTheSelection) {
  ControlRef b = Browser(2, kDataBrowserSelectOnlyOne);
  const DataBrowserItemID two = 2;
  SetDataBrowserSelectedItems(b, 1, &two, kDataBrowserItemsAssign);
  EXPECT_TRUE(heard.empty()) << "the program's own selection is not reported";
  Press(10, 3 * kDataBrowserRowHeight + 2);
  EXPECT_EQ(heard, std::vector<std::string>{"6@2"});
  EXPECT_FALSE(IsDataBrowserItemSelected(b, 2));
  // An id held already is refused, and nothing of the call is added.
  const DataBrowserItemID again[] = {9, 2};
  EXPECT_EQ(AddDataBrowserItems(b, kDataBrowserNoItem, 2, again, 0), kParamErr);
  EXPECT_EQ(data_browser_row_count(b), 2);
}

TEST_F(Lists, APopUpChoiceSetsTheValueAndSendsTheCommand) {
  MenuRef menu = nullptr;
  CreateNewMenu(-1, kMenuAttrAutoDisable, &menu);
  EXPECT_TRUE(menu->auto_disable);
  AppendMenuItemTextWithCFString(menu, L"One", 0, 10, nullptr);
  uint16_t index = 0;
  AppendMenuItemTextWithCFString(menu, L"Zwei \u2192", 0, 20, &index);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(GetMenuItemTextWide(menu, 2), L"Zwei \u2192");
  const QDRect r = qd_rect(10, 10, 120, 20);
  ControlRef popup = nullptr;
  CreatePopupButtonControl(window, &r, nullptr, kPopupButtonNoResourceMenu, false, -1, teCenter, 0,
                           &popup);
  SetControlData(popup, kControlEntireControl, kControlPopupButtonOwnedMenuRefTag,
                 kPopupButtonMenuDataSize, &menu);
  SetControl32BitMaximum(popup, 2);
  const EventTypeSpec command{kEventClassCommand, kEventCommandProcess};
  const EventTypeSpec hit{kEventClassControl, kEventControlHit};
  InstallEventHandler(GetControlEventTarget(popup), Heard, 1, &command, const_cast<char*>("button"),
                      nullptr);
  InstallEventHandler(GetControlEventTarget(popup), Heard, 1, &hit, const_cast<char*>("button"),
                      nullptr);
  InstallEventHandler(GetWindowEventTarget(window), Heard, 1, &command, const_cast<char*>("window"),
                      nullptr);
  queue_menu_choice(int32_t(0xFFFFu << 16 | 2));
  Press(20, 15);
  EXPECT_EQ(GetControl32BitValue(popup), 2);
  EXPECT_EQ(popup_button_shown_text(popup), L"Zwei \u2192");
  EXPECT_EQ(heard, (std::vector<std::string>{"button:1 item 2 id 20", "window:1 item 2 id 20",
                                             "button:1"}));
  ASSERT_EQ(popped_up_menus().size(), 1u);
  EXPECT_EQ(popped_up_menus()[0].top, 130) << "below the button, global";
  // A disabled item or no choice changes nothing.
  heard.clear();
  DisableMenuItem(menu, 1);
  queue_menu_choice(int32_t(0xFFFFu << 16 | 1));
  Press(20, 15);
  Press(20, 15);
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(GetControl32BitValue(popup), 2);
  // A new owned menu replaces the old, which is disposed of.
  InsertMenu(menu, kInsertHierarchicalMenu);
  MenuRef next = nullptr;
  CreateNewMenu(-1, 0, &next);
  SetControlData(popup, kControlEntireControl, kControlPopupButtonOwnedMenuRefTag,
                 kPopupButtonMenuDataSize, &next);
  EXPECT_FALSE(IsMenuInserted(menu));
  EXPECT_EQ(FindMenu(-1), next);
}

TEST_F(Lists, APopUpsBestHeightFollowsItsSize) {
  const QDRect r = qd_rect(0, 0, 100, 35);
  ControlRef popup = nullptr;
  CreatePopupButtonControl(window, &r, nullptr, kPopupButtonNoResourceMenu, false, -1, teCenter, 0,
                           &popup);
  const struct {
    int16_t size;
    int32_t height;
  } cases[] = {{kControlSizeNormal, 20}, {kControlSizeSmall, 17}, {kControlSizeMini, 15}};
  for (const auto& c : cases) {
    SetControlData(popup, kControlEntireControl, kControlSizeTag, sizeof(c.size), &c.size);
    QDRect best{};
    GetBestControlRect(popup, &best, nullptr);
    EXPECT_EQ(best.bottom - best.top, c.height) << c.size;
  }
  EXPECT_EQ(SetControlData(popup, kControlEntireControl, kControlPopupButtonMenuRefTag, 1, "x"),
            kControlDataNotSupportedErr);
}

uint32_t g_shown = 0;
int32_t g_h = 0, g_v = 0;

// What the desktop shows at (g_h, g_v) while the pop-up tracks.
void LookAtDesktop(void*) {
  const Surface frame = compose_desktop();
  const RegionRect d = DesktopBounds();
  g_shown =
      frame.pixels()[size_t(g_v - d.top) * size_t(frame.width()) + size_t(g_h - d.left)] & 0xFFFFFF;
}

TEST_F(Lists, WithNothingQueuedThePopUpFollowsThePointer) {
  MenuRef menu = nullptr;
  CreateNewMenu(7, 0, &menu);
  for (const wchar_t* text : {L"One", L"Two", L"Three"})
    AppendMenuItemTextWithCFString(menu, text, 0, 0, nullptr);
  DisableMenuItem(menu, 3);
  // Under the button at global (110, 130): item 2 is 18 pixels lower.
  g_h = 115;
  g_v = 130 + kPopUpItemHeight + 5;
  bwtest::PostPointer(kMouseDragged, g_h, g_v);
  bwtest::PostPointer(kMouseUp, g_h, g_v);
  InstallEventLoopTimer(0, LookAtDesktop, nullptr);
  EXPECT_EQ(PopUpMenuSelect(menu, 130, 110, 1), 7 << 16 | 2);
  EXPECT_EQ(g_shown, kPopUpHiliteColour) << "the item under the pointer shows selected";
  EXPECT_EQ(tracking_pop_up(), nullptr);
  // A release over a disabled item or outside chooses nothing.
  bwtest::PostPointer(kMouseUp, 115, 130 + 2 * kPopUpItemHeight + 5);
  EXPECT_EQ(PopUpMenuSelect(menu, 130, 110, 1), 0);
  bwtest::PostPointer(kMouseUp, 5, 5);
  EXPECT_EQ(PopUpMenuSelect(menu, 130, 110, 1), 0);
  // A click that never moved, though the menu opened under it: nothing.
  set_last_mouse_location(115, 135);
  bwtest::PostPointer(kMouseUp, 115, 135);
  EXPECT_EQ(PopUpMenuSelect(menu, 130, 110, 1), 0);
}

// A click leaves the pop-up open for the next press, as a menu title's
// click leaves its menu: what that press's release is over is the choice,
// a press away or Escape closes it, and the arrows and Return choose.
TEST_F(Lists, AClickLeavesThePopUpOpenForTheNextPress) {
  MenuRef menu = nullptr;
  CreateNewMenu(7, 0, &menu);
  for (const wchar_t* text : {L"One", L"Two", L"Three"})
    AppendMenuItemTextWithCFString(menu, text, 0, 0, nullptr);
  DisableMenuItem(menu, 3);
  constexpr int kReturnKey = 13, kEscapeKey = 27, kUpArrowKey = 30, kDownArrowKey = 31;
  const auto key = [](uint32_t code) {
    EventRecord e;
    e.what = kKeyDownEvent;
    e.message = code;
    PostEvent(e);
  };
  const struct {
    const char* what;
    std::vector<int> steps;  // > 0: a click at item n's row; 0: a click away; < 0: a key
    int32_t choice;
  } cases[] = {
      {"a click on Two", {2}, 7 << 16 | 2},
      {"a click on the disabled Three", {3}, 0},
      {"a click away", {0}, 0},
      {"Escape", {-kEscapeKey}, 0},
      {"Down three times, Return: the disabled Three is skipped",
       {-kDownArrowKey, -kDownArrowKey, -kDownArrowKey, -kReturnKey},
       7 << 16 | 1},
      {"Up, Return: from the end", {-kUpArrowKey, -kReturnKey}, 7 << 16 | 2},
  };
  for (const auto& c : cases) {
    set_last_mouse_location(115, 135);
    bwtest::PostPointer(kMouseUp, 115, 135);
    for (int step : c.steps) {
      if (step < 0) {
        key(uint32_t(-step));
        continue;
      }
      const int32_t v = step == 0 ? 5 : 130 + (step - 1) * kPopUpItemHeight + 5;
      bwtest::PostPointer(kMouseDown, step == 0 ? 5 : 115, v);
      bwtest::PostPointer(kMouseUp, step == 0 ? 5 : 115, v);
    }
    EXPECT_EQ(PopUpMenuSelect(menu, 130, 110, 1), c.choice) << c.what;
    EXPECT_EQ(tracking_pop_up(), nullptr) << c.what;
    EXPECT_EQ(PendingPointerEventCount(), 0u) << c.what;
    EXPECT_EQ(PendingEventCount(), 0u) << c.what;
  }
}

}  // namespace controlsliststest
