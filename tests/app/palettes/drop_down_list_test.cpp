// The drop-down list control: cell arithmetic of the picture view, the
// saved 'DDSS' state, resizing by whole rows, placement against the
// display, closing on deactivate, choosing a cell and the workspace order.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/framework/NativePicture.h"
#include "app/menus/CommandTable.h"
#include "app/palettes/DropDownList.h"
#include "app/palettes/WindowList.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/ServiceSeams.h"
#include "app/views/DocWindowSeams.h"
#include "app/views/ScreenGeometry.h"
#include "app/windows/PopupWindow.h"
#include "app/workspace/WorkspaceOrder.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/clock.h"
#include "platform/os/endian.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"
#include "support/test_env.h"

namespace bp = bw::platform;

namespace drop_down_list_test {

class Selector : public palettes::CDropDownListControl {
 public:
  explicit Selector(int16_t state_id = 1) {
    set_state_resource(state_id);
    LoadSavedState();
  }
  void Add(const std::string& name) {
    auto item = std::make_unique<CellInfo>();
    item->SetName(name);
    items_.push_back(std::move(item));
    item_count_ = uint32_t(items_.size());
  }
  void OnItemChosen() override { ++chosen; }
  const std::string& GetContentKind() const override { return kind; }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < uint32_t(GetItemCount()); ++i) out.push_back(GetItemName(int32_t(i)));
    return out;
  }
  std::string kind = "brushes";
  int chosen = 0;
};

int16_t g_primary = -1;
int16_t primary() {
  return g_primary;
}

std::vector<WorkspaceOrderEntry> g_order;
bool order_lookup(const std::string& kind, const std::string&,
                  std::vector<WorkspaceOrderEntry>* out) {
  if (kind != "brushes") return false;
  *out = g_order;
  return true;
}

class DropDownList : public ::testing::Test {
 protected:
  void SetUp() override {
    bp::reset_events_for_tests();
    const std::filesystem::path dir = bwtest::FreshDir("drop_down_list");
    const std::string path = (dir / "settings.rsrc").string();
    ASSERT_TRUE(
        create_resource_file(TVXStringUTF8(path.c_str()), bp::FourCC("rsrc"), bp::FourCC("BRWK")));
    g_primary = open_resource_file(TVXStringUTF8(path.c_str()), true);
    ServicesShellServices shell;
    shell.primary_resource_file = &primary;
    bw::seams::install(shell);
    bp::DisplayInfo main;
    main.bounds = bp::RegionRect{0, 0, 800, 600};
    main.main = true;
    bp::SetHeadlessDisplays({main});
    GetScreenGeometry().Rebuild();
  }
  void TearDown() override {
    palettes::reset_drop_down_window_for_tests();
    bw::seams::clear<ServicesShellServices>();
    CloseResFile(g_primary);
    set_workspace_order_lookup(nullptr);
    bp::SetHeadlessDisplays({});
    GetScreenGeometry().Rebuild();
    bp::reset_events_for_tests();
  }
};

TEST_F(DropDownList, PictureViewSelectsTheCellOfTheSelection) {
  Selector s;
  for (int i = 0; i < 7; ++i) s.Add("item " + std::to_string(i));
  s.SetSelection(4);
  s.OpenDropDown(QDRect{100, 100, 130, 160});
  ASSERT_NE(s.list(), nullptr);
  EXPECT_EQ(s.SetViewMode(2), 2);
  EXPECT_EQ(s.data_bounds().right, 5);
  EXPECT_EQ(s.data_bounds().bottom, 4);  // max(ceil(7 / 5), 4 picture rows)
  int32_t cell = -1;
  ASSERT_TRUE(bp::list_get_select(*s.list(), &cell));
  EXPECT_EQ(cell / 5, 0);
  EXPECT_EQ(cell % 5, 4);
  EXPECT_EQ(s.SetViewMode(1), 1);
  s.SetSelection(5);
  EXPECT_EQ(s.SetViewMode(2), 2);
  ASSERT_TRUE(bp::list_get_select(*s.list(), &cell));
  EXPECT_EQ(cell / 5, 1);
  EXPECT_EQ(cell % 5, 0);
  // Layout of the mode: list {4, 4, 4 + 4 x 35, 4 + 5 x 35}.
  EXPECT_EQ(s.list_rect().bottom, 144);
  EXPECT_EQ(s.list_rect().right, 179);
  EXPECT_EQ(s.grow_rect().left, 179 + 18);
  EXPECT_EQ(s.SetViewMode(7), 0);
  // Cell index at a point: ceil division, past the items none.
  EXPECT_EQ(s.CellIndexAt(QDPoint{10, 10}), 0);
  EXPECT_EQ(s.CellIndexAt(QDPoint{10, 4 + 35 * 4 + 1}), 4);
  EXPECT_EQ(s.CellIndexAt(QDPoint{50, 10}), 5);
  EXPECT_EQ(s.CellIndexAt(QDPoint{50, 90}), -1);
}

TEST_F(DropDownList, EmptySelectorKeepsItsModeAndShortsAreNotState) {
  Selector s;
  s.OpenDropDown(QDRect{100, 100, 130, 160});
  EXPECT_EQ(s.SetViewMode(2), 1);
  EXPECT_EQ(s.GetItemName(3), "");
  EXPECT_EQ(s.GetItemLabel(3), "");
  EXPECT_EQ(s.GetItem(0), nullptr);
}

TEST_F(DropDownList, SavedStateModesOneToThreeOnly) {
  uint8_t record[12];
  bp::StoreBE32(record, 4);
  bp::StoreBE16(record + 4, 4);
  bp::StoreBE16(record + 6, 4);
  bp::StoreBE16(record + 8, 100);
  bp::StoreBE16(record + 10, 200);
  int16_t id = 9;
  ASSERT_TRUE(write_resource_bytes(g_primary, 12, record,
                                   palettes::CDropDownListControl::kStateType, &id, "DDSS", true));
  Selector four(9);
  EXPECT_EQ(four.view_mode(), 1);
  EXPECT_EQ(four.list_rect().bottom, 4 + 20 * 21);
  bp::StoreBE32(record, 3);
  ASSERT_TRUE(write_resource_bytes(g_primary, 12, record,
                                   palettes::CDropDownListControl::kStateType, &id, "DDSS", true));
  Selector three(9);
  EXPECT_EQ(three.view_mode(), 3);
  EXPECT_EQ(three.cell_size().h, 35);
  EXPECT_EQ(three.data_bounds().right, 5);
  EXPECT_EQ(three.list_rect().bottom, 100);
  EXPECT_EQ(three.menu_button_rect().left, 217);
  // A record shorter than 12 bytes is no state.
  ASSERT_TRUE(write_resource_bytes(g_primary, 6, record, palettes::CDropDownListControl::kStateType,
                                   &id, "DDSS", true));
  Selector short_one(9);
  EXPECT_EQ(short_one.view_mode(), 1);
  // Saving writes the 12 big-endian bytes back.
  three.SaveState();
  uint8_t stored[12] = {0};
  ASSERT_TRUE(
      read_resource_by_id(g_primary, 12, stored, palettes::CDropDownListControl::kStateType, 9));
  EXPECT_EQ(bp::LoadBE32(stored), 3u);
  EXPECT_EQ(bp::LoadBE16(stored + 8), 100);
}

void post_pointer(uint32_t kind, int32_t h, int32_t v) {
  bp::PointerEvent p;
  p.kind = kind;
  p.hasLocation = true;
  p.h = h;
  p.v = v;
  bp::PostPointerEvent(p);
}

TEST_F(DropDownList, ResizeGoesByWholeRowsWithinTheDataRows) {
  Selector s;
  for (int i = 0; i < 6; ++i) s.Add("item " + std::to_string(i));
  s.OpenDropDown(QDRect{100, 100, 130, 160});  // 6 data rows of 21 in list view
  const int16_t start = s.list_rect().bottom;  // 4 + 20 rows x 21
  const int16_t width = s.window_width();
  bp::EventRecord press;
  press.h = 300;
  press.v = 300;
  // One move asking for two rows less: one row less.
  post_pointer(bp::kMouseDragged, 300, 258);
  post_pointer(bp::kMouseUp, 300, 258);
  s.TrackResize(press);
  EXPECT_EQ(s.list_rect().bottom, start - 21);
  // A long drag upwards, every move kept: whole rows, never below a
  // 100-pixel request.
  bp::SetMouseCoalescingEnabled(false);
  for (int i = 1; i <= 60; ++i) post_pointer(bp::kMouseDragged, 300 - i, 300 - 10 * i);
  post_pointer(bp::kMouseUp, 300, 0);
  s.TrackResize(press);
  EXPECT_EQ((start - s.list_rect().bottom) % 21, 0);
  EXPECT_GE(s.window_height(), 100);
  EXPECT_LT(s.window_height(), 100 + 21);
  // Growing stops once the list holds its 6 data rows.
  for (int i = 1; i <= 60; ++i) post_pointer(bp::kMouseDragged, 300, 300 + 10 * i);
  post_pointer(bp::kMouseUp, 300, 900);
  s.TrackResize(press);
  EXPECT_EQ(s.list_rect().bottom - s.list_rect().top, 6 * 21);
  EXPECT_EQ(s.window_width(), width);  // the width never changes
  bp::SetMouseCoalescingEnabled(true);
}

TEST_F(DropDownList, OpensBelowElseRightElseLeftInsideTheDisplay) {
  const QDRect below = palettes::place_drop_down(QDRect{100, 100, 120, 140}, 200, 150);
  EXPECT_EQ(below.top, 121);
  EXPECT_EQ(below.left, 101);
  const QDRect right = palettes::place_drop_down(QDRect{560, 100, 580, 140}, 200, 150);
  EXPECT_GE(right.left, 140);
  EXPECT_LE(right.bottom, 600);
  const QDRect left = palettes::place_drop_down(QDRect{560, 700, 580, 740}, 200, 150);
  EXPECT_EQ(left.right, 699);
  EXPECT_EQ(left.left, 499);
  for (const QDRect& r : {below, right, left}) {
    EXPECT_GE(r.left, 0);
    EXPECT_LE(r.right, 800);
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.bottom, 600);
  }
}

TEST_F(DropDownList, DeactivateClosesAndTheNextOpenIsFresh) {
  Selector s;
  s.Add("a");
  s.Add("b");
  s.OpenDropDown(QDRect{100, 100, 130, 160});
  ASSERT_TRUE(s.is_open());
  bp::EventRecord deactivate;
  deactivate.what = bp::kActivateEvent;
  deactivate.modifiers = 0;
  ASSERT_TRUE(palettes::dispatch_drop_down_event(deactivate));
  EXPECT_FALSE(s.is_open());
  EXPECT_EQ(s.list(), nullptr);
  EXPECT_EQ(palettes::drop_down_window_record().list, nullptr);
  s.OpenDropDown(QDRect{100, 100, 130, 160});
  EXPECT_NE(s.list(), nullptr);
  // Another selector takes the shared window: the first one's list goes.
  Selector other;
  other.Add("x");
  other.OpenDropDown(QDRect{100, 100, 130, 160});
  EXPECT_EQ(s.list(), nullptr);
  EXPECT_FALSE(s.is_open());
  EXPECT_NE(other.list(), nullptr);
}

TEST_F(DropDownList, PressOnTheFirstCellChoosesWithoutDragging) {
  Selector s;
  s.Add("a");
  s.Add("b");
  s.SetSelection(1);
  s.OpenDropDown(QDRect{100, 100, 130, 160});
  bp::WindowRef w = palettes::drop_down_window_record().window;
  ASSERT_NE(w, nullptr);
  bp::EventRecord press;
  press.what = bp::kMouseDownEvent;
  press.h = w->bounds.left + 10;
  press.v = w->bounds.top + 10;
  ASSERT_TRUE(palettes::dispatch_drop_down_event(press));
  EXPECT_EQ(s.SelectedIndex(), 0);
  EXPECT_EQ(s.chosen, 1);
  EXPECT_FALSE(s.is_open());
  EXPECT_EQ(s.list(), nullptr);
}

TEST_F(DropDownList, ReloadOrdersByTheWorkspaceKeepingOneItem) {
  set_workspace_order_lookup(&order_lookup);
  Selector s;
  for (const char* name : {"A", "B", "C", "D"}) s.Add(name);
  s.SetSelection(3);
  g_order = {{"C", "", true}, {"A", "", false}, {"B", "", true}, {"D", "", false}};
  s.ReloadItems();
  EXPECT_EQ(s.Names(), (std::vector<std::string>{"C", "B"}));
  EXPECT_EQ(s.SelectedIndex(), 0);  // past the new count
  g_order = {{"C", "", false}, {"B", "", false}};
  s.ReloadItems();
  EXPECT_EQ(s.Names(), (std::vector<std::string>{"C"}));
  // Selection by name through the menus' interface.
  EXPECT_TRUE(s.SelectByName(std::string("C")));
  EXPECT_FALSE(s.SelectByName(std::string("Z")));
}

}  // namespace drop_down_list_test

namespace drop_down_list_test {

// With the shell's pop-up window and its host object, the host's events
// reach the selector showing its list there.
TEST_F(DropDownList, ThePopupHostRoutesItsEventsToTheSelector) {
  palettes::reset_drop_down_window_for_tests();
  popup_window() = bp::NewWindow({0, 0, 1, 1}, "", false, 1104, true, false, 0);
  window_object host{};
  init_window_kind(&host, wk_popup_host);
  host.attach(&host, popup_window());
  Selector s;
  s.Add("a");
  s.Add("b");
  s.SetSelection(1);
  s.OpenDropDown(QDRect{100, 100, 130, 160});
  ASSERT_EQ(palettes::drop_down_window_record().window, popup_window());
  EXPECT_TRUE(bp::IsWindowVisible(popup_window()));
  bp::EventRecord local;
  local.what = bp::kMouseDownEvent;
  local.h = 10;
  local.v = 10;
  host.click(&host, local);
  EXPECT_EQ(s.chosen, 1);
  EXPECT_EQ(s.SelectedIndex(), 0);
  // A deactivate through the host closes an open list.
  s.OpenDropDown(QDRect{100, 100, 130, 160});
  bp::EventRecord deactivate;
  deactivate.what = bp::kActivateEvent;
  host.activate(&host, deactivate);
  EXPECT_FALSE(s.is_open());
  EXPECT_FALSE(bp::IsWindowVisible(popup_window()));
  palettes::reset_drop_down_window_for_tests();
  host.detach(&host);
  bp::DisposeWindow(popup_window());
  popup_window() = nullptr;
}

}  // namespace drop_down_list_test

namespace drop_down_list_test {

// A press on the closed control released inside it opens the list; the
// control is the slop of the drag-out.
TEST_F(DropDownList, PressReleasedInsideTheClosedControlOpensIt) {
  Selector s;
  s.Add("a");
  bp::EventRecord press;
  press.what = bp::kMouseDownEvent;
  press.h = 110;
  press.v = 110;
  post_pointer(bp::kMouseDragged, 125, 112);  // still on the control
  post_pointer(bp::kMouseUp, 125, 112);
  s.Track(QDRect{100, 100, 130, 160}, press);
  EXPECT_TRUE(s.is_open());
  EXPECT_NE(s.list(), nullptr);
}

}  // namespace drop_down_list_test

namespace drop_down_list_test {

std::wstring g_tip;
bp::WindowRef g_tip_window = nullptr;
bp::WindowRef show_tip(const std::wstring& text, bp::WindowRef window, int32_t, int32_t) {
  g_tip = text;
  g_tip_window = window;
  return window;
}
bp::WindowRef tip_window() {
  return g_tip.empty() ? nullptr : g_tip_window;
}
void dispose_tip() {
  g_tip.clear();
}

// Resting over a cell for 11 ticks shows its label; moving takes it away.
TEST_F(DropDownList, HoverShowsTheCellLabelAfterElevenTicks) {
  general_preferences().set_u8(gp::kTooltips, 1);
  DocWindowShellServices tips;
  tips.show_tooltip = &show_tip;
  tips.tooltip_window = &tip_window;
  tips.dispose_tooltip = &dispose_tip;
  bw::seams::install(tips);
  bp::SetVirtualTickCount(100);
  Selector s;
  s.Add("a");
  s.OpenDropDown(QDRect{100, 100, 130, 160});
  bp::WindowRef w = palettes::drop_down_window_record().window;
  bp::EventRecord idle;
  idle.what = bp::kNullEvent;
  idle.h = w->bounds.left + 10;
  idle.v = w->bounds.top + 10;
  idle.when = 100;
  for (int i = 0; i < 3; ++i) s.Idle(idle);  // a new point, then the wait starts
  EXPECT_TRUE(g_tip.empty());
  idle.when = 111;
  // While a modal operation holds the menus, resting shows nothing.
  Quarn::Brushwerk::Menus::menu_flags().menus_disabled = true;
  s.Idle(idle);
  EXPECT_TRUE(g_tip.empty());
  Quarn::Brushwerk::Menus::menu_flags().menus_disabled = false;
  s.Idle(idle);
  EXPECT_EQ(g_tip, L"a");
  idle.h += 5;  // moved
  s.Idle(idle);
  EXPECT_TRUE(g_tip.empty());
  bw::seams::clear<DocWindowShellServices>();
  reset_general_preferences_record_for_tests();
  palettes::reset_drop_down_hover_for_tests();
  bp::ClearVirtualTickCount();
}

// An item's own image is copied for the caller, and a cloned cell has its
// own copy; no item, or an item without an image, gives none.
TEST_F(DropDownList, AnItemsImageIsCopiedNeverShared) {
  namespace ut = Quarn::Brushwerk::Utility;
  Selector s;
  s.Add("plain");
  s.Add("pictured");
  const uint32_t pixels[6] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u,
                              0xFF000000u, 0xFFFFFFFFu, 0x80808080u};
  s.items()[1]->native_picture.reset(
      ut::NativePicture::FromData(pixels, sizeof pixels, 3, 2, 3, true, false));
  ASSERT_NE(s.items()[1]->native_picture, nullptr);
  EXPECT_EQ(s.CopyItemPicture(0), nullptr);
  EXPECT_EQ(s.CopyItemPicture(2), nullptr);
  std::unique_ptr<ut::NativePicture> copy = s.CopyItemPicture(1);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy.get(), s.items()[1]->native_picture.get());
  EXPECT_EQ(copy->GetWidth(), 3);
  EXPECT_EQ(copy->GetHeight(), 2);
  std::unique_ptr<palettes::CDropDownListControl::CellInfo> clone = s.items()[1]->Clone();
  ASSERT_NE(clone->native_picture, nullptr);
  EXPECT_NE(clone->native_picture.get(), s.items()[1]->native_picture.get());
  s.items()[1]->native_picture.reset();
  EXPECT_EQ(clone->native_picture->GetWidth(), 3) << "the clone's image outlives the item's";
}

}  // namespace drop_down_list_test

namespace drop_down_list_test {

// The list's scroll bar in the strip right of the list: drawn with its
// thumb where the rows shown are, and pressed, it scrolls them: an arrow a
// row, the track a page, the thumb as far as it is dragged. With every
// row shown it has no thumb and grey arrows.
TEST_F(DropDownList, TheScrollBarShowsAndMovesTheRowsShown) {
  Selector s;
  for (int i = 0; i < 30; ++i) s.Add("item " + std::to_string(i));
  s.OpenDropDown(QDRect{100, 100, 130, 160});  // 20 of 30 rows of 21 px in list view
  bp::WindowRef w = palettes::drop_down_window_record().window;
  ASSERT_NE(s.list(), nullptr);
  ASSERT_NE(w->surface, nullptr);
  const int32_t bar = s.list_rect().right, mid = bar + 7;
  const int32_t top = s.list_rect().top, bottom = s.list_rect().bottom;
  const auto pixel = [w](int32_t x, int32_t y) { return w->surface->pixel(x, y) & 0xFFFFFF; };
  const auto thumb = [&s] { return bp::list_thumb(*s.list()); };
  ASSERT_GT(thumb().bottom, thumb().top);
  EXPECT_EQ(thumb().top, top + bp::kListScrollBarWidth);
  EXPECT_EQ(pixel(mid, (thumb().top + thumb().bottom) / 2), 0xF4F4F4u) << "no thumb drawn";
  EXPECT_EQ(pixel(mid, thumb().bottom + 4), 0xE4E4E4u) << "no track drawn";
  EXPECT_EQ(pixel(mid, top + 8), 0x303030u) << "no up arrow drawn";
  EXPECT_EQ(pixel(mid, bottom - 8), 0x303030u) << "no down arrow drawn";

  const auto press_at = [w](int32_t h, int32_t v) {
    bp::EventRecord press;
    press.what = bp::kMouseDownEvent;
    press.h = w->bounds.left + h;
    press.v = w->bounds.top + v;
    return press;
  };
  const int32_t first_cell_v = top + 10;
  ASSERT_TRUE(palettes::dispatch_drop_down_event(press_at(mid, bottom - 5)));
  EXPECT_EQ(s.list()->top_row, 1);
  EXPECT_EQ(s.CellIndexAt(QDPoint{int16_t(first_cell_v), 10}), 1);
  EXPECT_TRUE(s.is_open()) << "a press on the bar chose an item";
  EXPECT_EQ(s.chosen, 0);
  ASSERT_TRUE(palettes::dispatch_drop_down_event(press_at(mid, thumb().bottom + 2)));
  EXPECT_EQ(s.list()->top_row, 10);  // a page down, held at the last full page
  EXPECT_EQ(thumb().bottom, bottom - bp::kListScrollBarWidth);
  EXPECT_EQ(pixel(mid, (thumb().top + thumb().bottom) / 2), 0xF4F4F4u) << "the thumb did not move";
  ASSERT_TRUE(palettes::dispatch_drop_down_event(press_at(mid, top + 5)));
  EXPECT_EQ(s.list()->top_row, 9);
  // The thumb dragged to the top of the track, and a little past it.
  const int32_t grip = thumb().top + 3;
  post_pointer(bp::kMouseDragged, w->bounds.left + mid, w->bounds.top + grip - 60);
  post_pointer(bp::kMouseUp, w->bounds.left + mid, w->bounds.top + top - 20);
  ASSERT_TRUE(palettes::dispatch_drop_down_event(press_at(mid, grip)));
  EXPECT_EQ(s.list()->top_row, 0);
  EXPECT_EQ(s.CellIndexAt(QDPoint{int16_t(first_cell_v), 10}), 0);

  Selector few;
  for (int i = 0; i < 3; ++i) few.Add("item " + std::to_string(i));
  few.OpenDropDown(QDRect{100, 100, 130, 160});
  ASSERT_NE(few.list(), nullptr);
  EXPECT_EQ(pixel(mid, top + 8), 0xB0B0B0u);
  EXPECT_EQ(pixel(mid, (top + bottom) / 2), 0xE4E4E4u);
  ASSERT_TRUE(palettes::dispatch_drop_down_event(press_at(mid, bottom - 5)));
  EXPECT_EQ(few.list()->top_row, 0);
  EXPECT_TRUE(few.is_open());
}

}  // namespace drop_down_list_test

namespace drop_down_list_test {

// A selector of five rows that finds a saved twenty-row rectangle (every
// selector once saved that default) opens only as tall as its items need,
// never shorter than its own rows; a taller list its items fill stays.
TEST_F(DropDownList, ASavedTallerListOpensNoTallerThanItsRows) {
  struct Case {
    int saved_rows, items, opened_rows;
  };
  const Case cases[] = {{20, 3, 5}, {20, 8, 8}, {8, 12, 8}, {20, 30, 20}, {3, 3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.saved_rows) + " rows saved, " + std::to_string(c.items) +
                 " items");
    uint8_t record[12];
    bp::StoreBE32(record, 1);
    bp::StoreBE16(record + 4, 4);
    bp::StoreBE16(record + 6, 4);
    bp::StoreBE16(record + 8, uint16_t(4 + c.saved_rows * 21));
    bp::StoreBE16(record + 10, 179);
    int16_t id = 11;
    ASSERT_TRUE(write_resource_bytes(
        g_primary, 12, record, palettes::CDropDownListControl::kStateType, &id, "DDSS", true));
    palettes::CDropDownListControl five(5);
    five.set_state_resource(11);
    for (int i = 0; i < c.items; ++i) {
      auto item = std::make_unique<palettes::CDropDownListControl::CellInfo>();
      item->SetName("item " + std::to_string(i));
      five.items().push_back(std::move(item));
    }
    five.set_item_count(uint32_t(c.items));
    five.OpenDropDown(QDRect{100, 100, 130, 160});
    ASSERT_NE(five.list(), nullptr);
    EXPECT_EQ(five.list_rect().bottom, 4 + c.opened_rows * 21);
    EXPECT_EQ(five.grow_rect().bottom, five.list_rect().bottom + 5);
    EXPECT_EQ(five.window_height(), five.list_rect().bottom + 5);
    EXPECT_EQ(bp::list_visible_rows(*five.list()), c.opened_rows);
    uint8_t stored[12] = {0};
    ASSERT_TRUE(
        read_resource_by_id(g_primary, 12, stored, palettes::CDropDownListControl::kStateType, 11));
    EXPECT_EQ(bp::LoadBE16(stored + 8), 4 + c.saved_rows * 21) << "the saved state changed";
    palettes::reset_drop_down_window_for_tests();
  }
}

}  // namespace drop_down_list_test
