#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolbox/desktop.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"

namespace pf = bw::platform;

namespace {

// The bar: File (New with Ctrl+N, a separator, a disabled Close, Recent
// with its submenu), Edit (Undo), and a disabled Window menu.
class MenuTracking : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::SetHeadlessScreen({0, 0, 640, 480}, 0);
    pf::SetMouseCoalescingEnabled(false);
    file = pf::NewMenu(10, "File");
    for (const char* text : {"New", "(-", "Close", "Recent"}) pf::AppendMenuItemText(file, text);
    pf::SetItemCmd(file, 1, 'N');
    pf::DisableMenuItem(file, 3);
    pf::SetMenuItemHierarchicalID(file, 4, 30);
    edit = pf::NewMenu(11, "Edit");
    pf::AppendMenuItemText(edit, "Undo");
    window = pf::NewMenu(12, "Window");
    pf::AppendMenuItemText(window, "Tile");
    pf::DisableMenuItem(window, 0);
    recent = pf::NewMenu(30, "Recent");
    for (const char* text : {"a.rif", "b.rif"}) pf::AppendMenuItemText(recent, text);
    for (pf::MenuRef m : {file, edit, window}) pf::InsertMenu(m, 0);
    pf::InsertMenu(recent, pf::kInsertHierarchicalMenu);
  }
  void TearDown() override {
    pf::reset_menu_manager_for_tests();
    pf::reset_pointer_events_for_tests();
    pf::reset_events_for_tests();
    pf::reset_windows_for_tests();
  }
  static pf::MenuTitleSpan Title(pf::MenuRef menu) {
    for (const pf::MenuTitleSpan& span : pf::menu_bar_title_spans())
      if (span.menu == menu) return span;
    ADD_FAILURE() << "no title";
    return {};
  }
  // The middle of an item of the menu pulled down from `title`'s left edge
  // right below the bar (a separator is 8 pixels high, an item 18).
  static std::array<int32_t, 2> Item(pf::MenuRef title, int32_t y_offset) {
    return {Title(title).left + 30, pf::kMenuBarHeight + y_offset};
  }
  static void Post(uint32_t kind, std::array<int32_t, 2> at) {
    pf::PointerEvent e;
    e.kind = kind;
    e.hasLocation = true;
    e.h = at[0];
    e.v = at[1];
    pf::PostPointerEvent(e);
  }
  pf::MenuRef file = nullptr, edit = nullptr, window = nullptr, recent = nullptr;
};

TEST_F(MenuTracking, TheReleaseChoosesTheEnabledItemUnderIt) {
  const int32_t first = 9, separator = 18 + 4, third = 18 + 8 + 9, fourth = 18 + 8 + 18 + 9;
  struct Case {
    const char* what;
    std::vector<std::array<int32_t, 2>> path;  // drags; the release at the last
    int32_t choice;
  };
  const auto bar = [this](pf::MenuRef m) {
    return std::array<int32_t, 2>{Title(m).text_left + 2, 10};
  };
  const std::vector<Case> cases = {
      {"an enabled item", {Item(file, 4), Item(file, first)}, 10 << 16 | 1},
      {"across to the next title and down", {bar(edit), Item(edit, first)}, 11 << 16 | 1},
      {"a disabled item", {Item(file, third)}, 0},
      {"a separator", {Item(file, separator)}, 0},
      {"the item that only opens a submenu", {Item(file, fourth)}, 0},
      {"back on the title", {Item(file, first), bar(file)}, 0},
      {"outside every menu", {Item(file, first), {600, 400}}, 0},
      {"a disabled menu's item", {bar(window), Item(window, first)}, 0},
  };
  for (const Case& c : cases) {
    for (const auto& at : c.path) Post(pf::kMouseDragged, at);
    Post(pf::kMouseUp, c.path.back());
    EXPECT_EQ(pf::MenuSelect(Title(file).text_left + 2, 10), c.choice) << c.what;
    EXPECT_TRUE(pf::pulled_down_menus().empty()) << c.what;
    // A choice leaves its title lit for the caller; no choice lights none.
    EXPECT_EQ(pf::hilited_menu(), c.choice >> 16) << c.what;
    EXPECT_EQ(pf::PendingPointerEventCount(), 0u) << c.what;
    pf::HiliteMenu(0);
  }
  // A queued choice still answers at once.
  pf::queue_menu_choice(11 << 16 | 1);
  EXPECT_EQ(pf::MenuSelect(0, 0), 11 << 16 | 1);
}

// A click on a title leaves its menu open; what comes next chooses or
// closes. Headless, the menus close once the input runs out.
TEST_F(MenuTracking, AClickOpensTheMenuAndTheNextInputChoosesOrCloses) {
  const int32_t first = 9;
  const auto bar = [this](pf::MenuRef m) {
    return std::array<int32_t, 2>{Title(m).text_left + 2, 10};
  };
  struct Step {
    uint32_t kind;  // a pointer kind, or 0 for a key
    std::array<int32_t, 2> at;
    uint8_t key;
    uint16_t modifiers;
  };
  const auto click = [](std::array<int32_t, 2> at) {
    return std::vector<Step>{{pf::kMouseDown, at, 0, 0}, {pf::kMouseUp, at, 0, 0}};
  };
  const auto keys = [](std::initializer_list<uint8_t> codes) {
    std::vector<Step> out;
    for (uint8_t c : codes) out.push_back({0, {0, 0}, c, 0});
    return out;
  };
  constexpr uint8_t kReturn = 13, kEscape = 27, kLeft = 28, kRight = 29, kUp = 30, kDown = 31;
  struct Case {
    const char* what;
    std::vector<Step> after;  // after the click on File's title
    int32_t choice;
    size_t left_queued;  // key events left for the event loop
  };
  const std::vector<Case> cases = {
      {"nothing more", {}, 0, 0},
      {"a click on an item", click(Item(file, first)), 10 << 16 | 1, 0},
      {"a move, then a click on a disabled item",
       {{pf::kMouseMoved, Item(file, first), 0, 0},
        {pf::kMouseDown, Item(file, 18 + 8 + 9), 0, 0},
        {pf::kMouseUp, Item(file, 18 + 8 + 9), 0, 0}},
       0,
       0},
      {"a press dragged onto an item",
       {{pf::kMouseDown, bar(edit), 0, 0},
        {pf::kMouseDragged, Item(edit, first), 0, 0},
        {pf::kMouseUp, Item(edit, first), 0, 0}},
       11 << 16 | 1,
       0},
      {"a click on the open title", click(bar(file)), 0, 0},
      {"a click away from the menus", click({600, 400}), 0, 0},
      {"a click on another title, then on its item",
       [&] {
         std::vector<Step> v = click(bar(edit));
         for (const Step& st : click(Item(edit, first))) v.push_back(st);
         return v;
       }(),
       11 << 16 | 1, 0},
      {"Escape", keys({kEscape}), 0, 0},
      {"Down skips the separator and the disabled item and goes round",
       keys({kDown, kDown, kDown, kReturn}), 10 << 16 | 1, 0},
      {"Return on an item with a submenu opens it", keys({kUp, kReturn, kDown, kReturn}),
       30 << 16 | 2, 0},
      {"Right opens the submenu, Left closes it", keys({kUp, kRight, kLeft, kUp, kReturn}),
       10 << 16 | 1, 0},
      {"Right moves to the next menu", keys({kRight, kReturn}), 11 << 16 | 1, 0},
      {"Left goes round to the last menu, disabled", keys({kLeft, kDown, kReturn}), 0, 0},
      {"a command key closes and is left queued",
       {{0, {0, 0}, kDown, 0}, {0, {0, 0}, 'n', uint16_t(pf::kModifierCommand)}},
       0,
       1},
  };
  for (const Case& c : cases) {
    Post(pf::kMouseUp, bar(file));
    for (const Step& st : c.after) {
      if (st.kind != 0) {
        Post(st.kind, st.at);
        continue;
      }
      pf::EventRecord key;
      key.what = pf::kKeyDownEvent;
      key.message = st.key;
      key.modifiers = st.modifiers;
      pf::PostEvent(key);
    }
    EXPECT_EQ(pf::MenuSelect(bar(file)[0], bar(file)[1]), c.choice) << c.what;
    EXPECT_TRUE(pf::pulled_down_menus().empty()) << c.what;
    // A choice leaves the bar's title that leads to it lit (File for the
    // submenu's items).
    const int16_t chosen_menu = int16_t(c.choice >> 16);
    EXPECT_EQ(pf::hilited_menu(), chosen_menu == 30 ? 10 : chosen_menu) << c.what;
    EXPECT_EQ(pf::PendingPointerEventCount(), 0u) << c.what;
    EXPECT_EQ(pf::PendingEventCount(), c.left_queued) << c.what;
    pf::FlushEvents(pf::kEveryEvent);
    pf::HiliteMenu(0);
  }
}

// While it tracks, the desktop shows the lit title, the pulled-down menu with
// the item under the pointer lit and the submenu opened at its side; the
// submenu's item is chosen at the release. The timers, which fire while the
// menus track, look at them and move the pointer on.
std::unique_ptr<pf::Surface> g_seen;
std::vector<pf::PulledDownMenu> g_pulled;

void PostAt(uint32_t kind, int32_t h, int32_t v) {
  pf::PointerEvent e;
  e.kind = kind;
  e.hasLocation = true;
  e.h = h;
  e.v = v;
  pf::PostPointerEvent(e);
}

TEST_F(MenuTracking, SubmenusOpenAtTheSideAndTheDesktopShowsTheMenus) {
  Post(pf::kMouseDragged, Item(file, 18 + 8 + 18 + 9));
  pf::InstallEventLoopTimer(
      0,
      [](void*) {
        g_pulled = pf::pulled_down_menus();
        ASSERT_EQ(g_pulled.size(), 2u);
        const pf::PulledDownMenu& side = g_pulled[1];
        PostAt(pf::kMouseDragged, side.left + 10, side.top + 9);
        PostAt(pf::kMouseUp, side.left + 10, side.top + 18 + 9);
        pf::InstallEventLoopTimer(
            0, [](void*) { g_seen = std::make_unique<pf::Surface>(pf::compose_desktop()); },
            nullptr);
      },
      nullptr);
  const int32_t chosen = pf::MenuSelect(Title(file).text_left + 2, 10);

  ASSERT_EQ(g_pulled.size(), 2u) << "the bar's menu and the submenu";
  const pf::PulledDownMenu& menu = g_pulled[0];
  const pf::PulledDownMenu& side = g_pulled[1];
  EXPECT_EQ(menu.menu, file);
  EXPECT_EQ(menu.left, Title(file).left);
  EXPECT_EQ(menu.top, pf::kMenuBarHeight);
  EXPECT_EQ(menu.height, 3 * 18 + 8);
  EXPECT_EQ(menu.hilited, 4) << "the parent item lit";
  EXPECT_EQ(side.menu, recent);
  EXPECT_EQ(side.left, menu.left + menu.width + 1);
  EXPECT_EQ(side.top, pf::kMenuBarHeight + 18 + 8 + 18) << "beside its parent item";
  EXPECT_EQ(side.hilited, 0);
  EXPECT_EQ(chosen, 30 << 16 | 2) << "the release over the submenu's item";

  // The picture: the title lit, the menus white in their frames, the lit
  // items in the selection colour, the separator a line.
  ASSERT_NE(g_seen, nullptr);
  const auto at = [](int32_t h, int32_t v) { return g_seen->pixel(h, v) & 0xFFFFFF; };
  EXPECT_EQ(at(Title(file).left + 1, 2), pf::kPopUpHiliteColour);
  EXPECT_EQ(at(menu.left + menu.width - 2, menu.top + 2), 0xFFFFFFu) << "an item not lit";
  EXPECT_EQ(at(menu.left + menu.width - 2, menu.top + 18 + 8 + 18 + 2), pf::kPopUpHiliteColour)
      << "the parent item stays lit while its submenu is in use";
  EXPECT_EQ(at(menu.left - 1, menu.top + 30), pf::kFrameBorderColour);
  EXPECT_NE(at(menu.left + menu.width / 2, menu.top + 18 + 4), 0xFFFFFFu) << "the separator";
  EXPECT_EQ(at(side.left + side.width - 2, side.top + 2), pf::kPopUpHiliteColour)
      << "the submenu's item under the pointer";
  EXPECT_EQ(at(side.left + side.width - 2, side.top + 18 + 2), 0xFFFFFFu);
  g_seen.reset();
  g_pulled.clear();
}

TEST_F(MenuTracking, AKeyEquivalentLightsTheTitleLeadingToItsItem) {
  pf::SetItemCmd(recent, 2, 'B');
  struct {
    uint8_t key;
    int32_t choice;
    int16_t lit;
  } cases[] = {{'N', 10 << 16 | 1, 10}, {'B', 30 << 16 | 2, 10}, {'Q', 0, 0}};
  for (const auto& c : cases) {
    pf::HiliteMenu(0);
    EXPECT_EQ(pf::MenuKey(c.key, pf::kModifierCommand), c.choice) << c.key;
    EXPECT_EQ(pf::hilited_menu(), c.lit) << c.key;
  }
}

TEST_F(MenuTracking, KeyEquivalentsShowAsTheKeyboardNamesThem) {
  pf::SetMenuItemModifiers(file, 1, pf::kMenuShiftModifier | pf::kMenuOptionModifier);
  EXPECT_EQ(pf::menu_key_equivalent_text(file, 1), L"Ctrl+Alt+Shift+N");
  pf::SetMenuItemModifiers(file, 1, pf::kMenuNoCommandModifier);
  EXPECT_EQ(pf::menu_key_equivalent_text(file, 1), L"N");
  EXPECT_EQ(pf::menu_key_equivalent_text(file, 3), L"") << "no key";
}

// The bar's picture follows its menus' states, not only their titles: a
// menu enabled again after a modal lock shows enabled.
TEST(MenuBarPicture, ATitleEnabledAgainIsDrawnAgain) {
  pf::SetHeadlessScreen({0, 0, 320, 200}, 0);
  pf::MenuRef m = pf::NewMenu(5, "Filter");
  pf::InsertMenu(m, 0);
  const pf::Surface enabled = pf::compose_desktop();
  pf::DisableMenuItem(m, 0);
  const pf::Surface disabled = pf::compose_desktop();
  EXPECT_FALSE(pf::changed_rectangles(enabled, disabled).empty()) << "greyed";
  pf::EnableMenuItem(m, 0);
  const pf::Surface again = pf::compose_desktop();
  EXPECT_TRUE(pf::changed_rectangles(enabled, again).empty()) << "black again";
  pf::reset_menu_manager_for_tests();
  pf::reset_windows_for_tests();
}

// What a timer saw while a pop-up tracked: the composed rows of its box.
struct PopUpOnScreen {
  bool seen = false;
  pf::TrackedPopUp popup;
  std::vector<uint32_t> pixels;
  int32_t width = 0;
};
PopUpOnScreen g_popup_seen;

// Takes the first open pop-up and the desktop under it, from a timer the
// pop-up's tracking runs.
void WatchThePopUp() {
  g_popup_seen = PopUpOnScreen{};
  pf::InstallEventLoopTimer(
      0.0,
      [](void*) {
        const pf::TrackedPopUp* popup = pf::tracking_pop_up();
        if (popup == nullptr || g_popup_seen.seen) return;
        g_popup_seen.seen = true;
        g_popup_seen.popup = *popup;
        const pf::Surface desk = pf::compose_desktop();
        g_popup_seen.width = desk.width();
        g_popup_seen.pixels.assign(desk.pixels(),
                                   desk.pixels() + size_t(desk.width()) * desk.height());
      },
      nullptr);
}

TEST_F(MenuTracking, APopUpDrawsSeparatorsAsLinesThatNothingChooses) {
  pf::MenuRef menu = pf::NewMenu(300, "");
  for (const char* text : {"Alpha", "(-", "-", "Beta"}) pf::AppendMenuItemText(menu, text);
  WatchThePopUp();
  // Items at 100 (Alpha, 18 high), 118 and 126 (separators, 8), 134 (Beta).
  pf::set_last_mouse_location(150, 90);
  Post(pf::kMouseDragged, {150, 121});
  Post(pf::kMouseUp, {150, 121});
  EXPECT_EQ(pf::PopUpMenuSelect(menu, 100, 120, 1), 0) << "released on a separator";
  ASSERT_TRUE(g_popup_seen.seen);
  const pf::TrackedPopUp& popup = g_popup_seen.popup;
  EXPECT_EQ(popup.height, 18 + 8 + 8 + 18);
  for (const auto& [v, item] :
       std::vector<std::pair<int32_t, uint16_t>>{{105, 1}, {120, 0}, {129, 0}, {140, 4}, {153, 0}})
    EXPECT_EQ(pf::pop_up_item_at(popup, 150, v), item) << v;
  // Each separator is one grey line across the box and nothing else: no
  // text of "(-" or "-".
  const auto at = [](int32_t h, int32_t v) {
    return g_popup_seen.pixels[size_t(v) * size_t(g_popup_seen.width) + size_t(h)] & 0xFFFFFF;
  };
  for (int32_t v = 118; v < 134; ++v) {
    const bool line = v == 122 || v == 130;
    for (int32_t h = popup.left; h < popup.left + popup.width; ++h)
      ASSERT_EQ(at(h, v), line ? 0xCCCCCCu : 0xFFFFFFu) << h << "," << v;
  }
  Post(pf::kMouseDragged, {150, 140});
  Post(pf::kMouseUp, {150, 140});
  EXPECT_EQ(pf::PopUpMenuSelect(menu, 100, 120, 1), 300 << 16 | 4);
  pf::DisposeMenu(menu);
}

// A pop-up control's current choice is its checked item: the pop-up
// shows the tick in the mark column of that row alone, the texts after the
// column.
TEST_F(MenuTracking, APopUpShowsTheCheckedItemsMark) {
  pf::MenuRef menu = pf::NewMenu(301, "");
  for (const char* text : {"Normal", "Multiply", "Screen"}) pf::AppendMenuItemText(menu, text);
  pf::CheckMenuItem(menu, 2, true);
  WatchThePopUp();
  pf::set_last_mouse_location(400, 290);
  Post(pf::kMouseDragged, {400, 300});
  Post(pf::kMouseUp, {400, 300});
  EXPECT_EQ(pf::PopUpMenuSelect(menu, 100, 120, 2), 0);
  ASSERT_TRUE(g_popup_seen.seen);
  const pf::TrackedPopUp& popup = g_popup_seen.popup;
  const auto inked = [&popup](int32_t item, int32_t from, int32_t to) {
    int n = 0;
    for (int32_t v = popup.top + (item - 1) * 18; v < popup.top + item * 18; ++v)
      for (int32_t h = popup.left + from; h < popup.left + to; ++h)
        if ((g_popup_seen.pixels[size_t(v) * size_t(g_popup_seen.width) + size_t(h)] & 0xFFFFFF) !=
            0xFFFFFFu)
          ++n;
    return n;
  };
  EXPECT_GT(inked(2, 0, pf::kMenuMarkColumn - 2), 4) << "the tick";
  EXPECT_EQ(inked(1, 0, pf::kMenuMarkColumn - 2), 0);
  EXPECT_EQ(inked(3, 0, pf::kMenuMarkColumn - 2), 0);
  EXPECT_GT(inked(1, pf::kMenuMarkColumn, popup.width), 0) << "the text";
  EXPECT_GE(popup.width, pf::kMenuMarkColumn + pf::kPopUpTextPadding);
  pf::DisposeMenu(menu);
}

}  // namespace
