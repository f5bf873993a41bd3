#include "app/shell/PaletteVisibility.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/databinding/FeatureSwitches.h"
#include "app/menus/CommandTable.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/palettes/WindowList.h"
#include "app/shell/EventLoop.h"
#include "app/shell/LegacyPalettes.h"
#include "app/shell/Startup.h"
#include "app/shell/shell_wiring.h"
#include "app/views/FrameworkPaletteStates.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/tablet.h"
#include "support/feature_rule.h"

namespace {

namespace pf = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

class Palettes : public ::testing::Test {
 protected:
  void SetUp() override {
    wire_application();
    measure_window_frames();
    shell_globals().drag_limit_rect = {-32000, -32000, 32000, 32000};
  }

  // A palette whose content is `w` x `h` at (x, y), shown as the palette
  // code shows it.
  static legacy_palette* palette(int16_t id, int32_t x, int32_t y, int32_t w = 100,
                                 int32_t h = 100) {
    legacy_palette* p = new_compiled_palette(id, {x, y, x + w, y + h}, false);
    EXPECT_NE(p, nullptr);
    set_palette_record_visible(p, true, true, false);
    return p;
  }
  static bool visible(const legacy_palette* p) { return pf::IsWindowVisible(p->window); }
  static bool hidden_flag() { return menus::menu_flags().palettes_hidden; }
  static pf::RegionRect structure(const legacy_palette* p) {
    return window_structure_bounds(p->window);
  }

  static void suspend_resume(bool resume) {
    pf::EventRecord e;
    e.what = pf::kOSEvent;
    e.message = pf::os_event_message(pf::kSuspendResumeMessage, resume ? pf::kResumeFlag : 0);
    get_main_dispatcher().Dispatch(e, nullptr);
  }

  // Drags the palette's window from a point by (dh, dv) with the modifiers.
  static void drag(legacy_palette* p, int32_t dh, int32_t dv, uint16_t modifiers = 0) {
    const pf::RegionRect b = p->window->bounds;
    pf::PointerEvent moved;
    moved.kind = pf::kMouseDragged;
    moved.hasLocation = true;
    moved.h = b.left + 5 + dh;
    moved.v = b.top - 5 + dv;
    pf::PostPointerEvent(moved);
    pf::PointerEvent up = moved;
    up.kind = pf::kMouseUp;
    pf::PostPointerEvent(up);
    pf::EventRecord down;
    down.what = pf::kMouseDownEvent;
    down.h = b.left + 5;
    down.v = b.top - 5;
    down.modifiers = modifiers;
    window_object* o = get_window_object(p->window);
    o->drag(o, down);
    pf::TakePendingMouseEvent(pf::kMouseUp);
  }
};

TEST_F(Palettes, OpeningOnePaletteWhileHiddenLeavesTheOthersClosed) {
  legacy_palette* a = palette(6, 100, 100);
  legacy_palette* b = palette(7, 300, 100);
  legacy_palette* c = palette(8, 500, 100);
  hide_palettes();
  EXPECT_TRUE(hidden_flag());
  EXPECT_FALSE(visible(a) || visible(b) || visible(c));
  toggle_legacy_palette(b);
  EXPECT_FALSE(hidden_flag());
  EXPECT_TRUE(visible(b));
  EXPECT_FALSE(visible(a));
  EXPECT_FALSE(visible(c));
  // The others are closed now, not put away: showing all brings back only b.
  hide_palettes();
  show_palettes();
  EXPECT_TRUE(visible(b));
  EXPECT_FALSE(visible(a) || visible(c));
}

TEST_F(Palettes, SuspendAndResumeKeepWhatWasShown) {
  legacy_palette* a = palette(6, 100, 100);
  legacy_palette* b = palette(7, 300, 100);
  legacy_palette* c = palette(8, 500, 100);
  legacy_palette* closed = palette(9, 700, 100);
  get_window_object(closed->window)->close(get_window_object(closed->window));
  suspend_resume(false);
  EXPECT_FALSE(visible(a) || visible(b) || visible(c));
  suspend_resume(true);
  EXPECT_TRUE(visible(a) && visible(b) && visible(c));
  EXPECT_FALSE(visible(closed));

  // Put away by the command, they stay hidden across a switch.
  hide_palettes();
  suspend_resume(false);
  suspend_resume(true);
  EXPECT_FALSE(visible(a) || visible(b) || visible(c));
  EXPECT_TRUE(hidden_flag());
  show_palettes();
  EXPECT_TRUE(visible(a) && visible(b) && visible(c));
  EXPECT_FALSE(visible(closed));
}

TEST_F(Palettes, TheHidePalettesCommandTogglesTheFlagAndItsLabel) {
  legacy_palette* a = palette(6, 100, 100);
  ASSERT_TRUE(menus::ExecuteCommandByKey("MenuWindow|Hide_Palettes"));
  EXPECT_TRUE(hidden_flag());
  EXPECT_FALSE(visible(a));
  ASSERT_TRUE(menus::ExecuteCommandByKey("MenuWindow|Hide_Palettes"));
  EXPECT_FALSE(hidden_flag());
  EXPECT_TRUE(visible(a));
  // The flag follows the windows: nothing shown, hidden.
  get_window_object(a->window)->close(get_window_object(a->window));
  refresh_palettes_hidden();
  EXPECT_TRUE(hidden_flag());
}

TEST_F(Palettes, DefaultArrangementFillsColumnsThatStayOnTheDisplay) {
  pf::SetHeadlessDisplays({{{0, 0, 1280, 800}, {}, 0, 0, 1.0f, true}});
  legacy_palette* bar = palette(kPropertyBarPaletteId, 10, 300, 600, 40);
  legacy_palette* toolbox = palette(kToolboxPaletteId, 400, 400, 60, 300);
  std::vector<legacy_palette*> column;
  // Structures 200 wide (180 first) and 300 high: two fit below the band.
  for (int16_t id = 6; id <= 10; ++id)
    column.push_back(palette(id, 0, 0, id == 6 ? 180 : 200, 300 - 16));
  show_legacy_palettes(0, nullptr);
  const pf::RegionRect band = structure(bar);
  EXPECT_EQ(band.left, 0);
  EXPECT_EQ(band.top, 0);
  EXPECT_EQ(structure(toolbox).left, 0);
  EXPECT_EQ(structure(toolbox).top, band.bottom + 1);
  const int32_t top = band.bottom + 1;
  // First column: flush against the right edge, one pixel apart.
  EXPECT_EQ(structure(column[0]).right, 1280 - 1);
  EXPECT_EQ(structure(column[0]).top, top);
  EXPECT_EQ(structure(column[1]).right, 1280 - 1);
  EXPECT_EQ(structure(column[1]).top, top + 301);
  // The third would pass the bottom: the second column starts left of the
  // widest of the first (200); its own third would pass the bottom too, so
  // a third column starts left of the second's widest, and none runs off
  // the display.
  const int32_t second_right = 1280 - 200 + 1 - 1;
  EXPECT_EQ(structure(column[2]).right, second_right);
  EXPECT_EQ(structure(column[2]).top, top);
  EXPECT_EQ(structure(column[3]).top, top + 301);
  EXPECT_EQ(structure(column[4]).right, second_right - 200 + 1);
  EXPECT_EQ(structure(column[4]).top, top);
  for (legacy_palette* p : column) EXPECT_LE(structure(p).bottom, 800);
  EXPECT_FALSE(hidden_flag());
}

TEST_F(Palettes, WithoutThePropertyBarTheToolboxGoesBelowTheBand) {
  legacy_palette* toolbox = palette(kToolboxPaletteId, 400, 400, 60, 300);
  legacy_palette* hidden = palette(7, 600, 400);
  hidden->object_ids = {40};
  show_legacy_palettes(0, nullptr);
  EXPECT_EQ(structure(toolbox).top, main_display_rect().top + 52);
  EXPECT_FALSE(visible(hidden));
  EXPECT_TRUE(visible(toolbox));
}

// Object 40 is the root of the palette read from record 40 (the Info
// palette): the default arrangement hides it as it stands, with no list of
// object ids of its own; the palettes beside it stay shown.
TEST_F(Palettes, TheDefaultArrangementHidesThePaletteOfAHiddenObjectsOwnId) {
  legacy_palette* toolbox = palette(kToolboxPaletteId, 400, 400, 60, 300);
  legacy_palette* info = palette(40, 600, 400);
  legacy_palette* other = palette(41, 700, 400);
  ASSERT_TRUE(info->object_ids.empty());
  EXPECT_EQ(palette_holding_object(40), info);
  EXPECT_EQ(palette_holding_object(12), nullptr);
  show_legacy_palettes(0, nullptr);
  EXPECT_FALSE(visible(info));
  EXPECT_TRUE(visible(other));
  EXPECT_TRUE(visible(toolbox));
}

TEST_F(Palettes, MovingSnapsWithinSixteenPixelsButSizingDoesNot) {
  legacy_palette* anchor = palette(6, 100, 200, 100, 100);
  struct Case {
    int32_t gap;
    bool snaps;
  };
  for (const Case c : {Case{16, true}, Case{17, false}, Case{-16, true}}) {
    legacy_palette* moving = palette(7, 600, 220, 100, 100);
    const int32_t right = structure(anchor).right;
    // Drag so that its left edge ends `gap` right of the anchor's right.
    drag(moving, right + c.gap - structure(moving).left, 0);
    EXPECT_EQ(structure(moving).left, c.snaps ? right : right + c.gap) << c.gap;
    dispose_legacy_palettes();
    reset_legacy_palettes_for_tests();
    reset_window_list_for_tests();
    anchor = palette(6, 100, 200, 100, 100);
  }
  // A proposed size change is left to the platform.
  legacy_palette* sized = palette(7, 210, 200, 100, 100);
  pf::EventRef e = nullptr;
  pf::CreateEvent(pf::kEventClassWindow, pf::kEventWindowBoundsChanging, &e);
  pf::SetEventParameter(e, pf::kEventParamDirectObject, pf::typeWindowRef, sized->window);
  const QDRect bigger{200, 210, 310, 320};
  pf::SetEventParameter(e, pf::kEventParamCurrentBounds, pf::typeQDRectangle, bigger);
  EXPECT_EQ(pf::SendEventToEventTarget(e, pf::GetWindowEventTarget(sized->window)),
            pf::kEventNotHandledErr);
  QDRect after{};
  pf::GetEventParameter(e, pf::kEventParamCurrentBounds, pf::typeQDRectangle, &after);
  pf::ReleaseEvent(e);
  EXPECT_EQ(after.left, bigger.left);
  EXPECT_EQ(after.right, bigger.right);
}

TEST_F(Palettes, AttachedPalettesMoveTogetherOnlyWithShift) {
  const int32_t frame = floating_window_frame().top + floating_window_frame().bottom;
  legacy_palette* top = palette(6, 300, 200, 100, 100);
  legacy_palette* below = palette(7, 300, 300 + frame, 100, 100);
  legacy_palette* apart = palette(8, 300, 301 + frame + 100 + frame, 100, 100);
  EXPECT_EQ(attached_palette_group(top).size(), 2u);
  drag(top, 0, -50, 0x200);
  EXPECT_EQ(top->window->bounds.top, 150);
  EXPECT_EQ(below->window->bounds.top, 250 + frame);
  EXPECT_EQ(apart->window->bounds.top, 301 + 2 * frame + 100);
  drag(top, 0, -40);
  EXPECT_EQ(top->window->bounds.top, 110);
  EXPECT_EQ(below->window->bounds.top, 250 + frame);
}

TEST_F(Palettes, AGroupHoldsAtMostTwentyFivePalettes) {
  const int32_t frame = floating_window_frame().top;
  legacy_palette* first = nullptr;
  for (int16_t i = 0; i < 30; ++i) {
    legacy_palette* p = palette(int16_t(6 + i), 100, 40 + i * (20 + frame), 50, 20);
    if (first == nullptr) first = p;
  }
  EXPECT_EQ(attached_palette_group(first).size(), kMaxPaletteGroup);
}

TEST_F(Palettes, ThePropertyBarSpansTheDisplayOnlyWhenDocked) {
  Quarn::Brushwerk::enable_feature_for_run("CompiledInterfaces");
  pf::SetHeadlessDisplays({{{0, 0, 1280, 1024}, {}, 0, 0, 1.0f, true}});
  legacy_palette* bar = palette(kPropertyBarPaletteId, 0, 16, 500, 30);
  legacy_palette* side = palette(kSideBarPaletteId, 500, 16, 200, 30);
  // Beside it, the side bar takes its width off the bar and stays beside.
  layout_legacy_palettes();
  EXPECT_EQ(bar->window->bounds.right - bar->window->bounds.left, 1280 - 200);
  EXPECT_EQ(structure(side).left, bar->window->bounds.right);
  EXPECT_EQ(structure(side).top, 0);
  layout_legacy_palettes();
  EXPECT_EQ(bar->window->bounds.right - bar->window->bounds.left, 1280 - 200);
  // Alone it spans the display.
  move_window_structure(side->window, 700, 400);
  layout_legacy_palettes();
  EXPECT_EQ(bar->window->bounds.right - bar->window->bounds.left, 1280);
  EXPECT_EQ(bar->window->bounds.bottom - bar->window->bounds.top, kDockedBarHeight);
  move_window_structure(bar->window, 100, 300);
  layout_legacy_palettes();
  EXPECT_EQ(bar->window->bounds.right - bar->window->bounds.left, kUndockedBarWidth);
  EXPECT_EQ(bar->window->bounds.bottom - bar->window->bounds.top, kDockedBarHeight);
}

TEST_F(Palettes, ClosingAndCollapsingAPalette) {
  legacy_palette* p = palette(6, 100, 100, 120, 200);
  p->flags |= kPaletteHasCollapsedSize;
  p->collapsed_width = 120;
  p->collapsed_height = 0;
  window_object* o = get_window_object(p->window);
  o->zoom(o, false);
  EXPECT_TRUE(p->collapsed);
  EXPECT_EQ(p->window->bounds.bottom, 100);
  o->zoom(o, false);
  EXPECT_EQ(p->window->bounds.bottom, 300);
  o->close(o);
  EXPECT_FALSE(visible(p));
  EXPECT_FALSE(o->open || o->shown);
}

// The entry point names palettes by number: 4 the gradients (record 36), 3
// the papers (record 35); read as record ids, 3 was the property bar.
TEST_F(Palettes, TheLaunchEntryPointShowsOnePaletteAndBringsItForward) {
  legacy_palette* gradients = palette(36, 100, 100);
  legacy_palette* other = palette(35, 300, 100);
  legacy_palette* bar = palette(kPropertyBarPaletteId, 0, 20);
  get_window_object(bar->window)->close(get_window_object(bar->window));
  get_window_object(gradients->window)->close(get_window_object(gradients->window));
  hide_palettes();
  ASSERT_TRUE(menus::named_entry_point_bound("show_legacy_palette"));
  EXPECT_EQ(menus::run_named_entry_point("show_legacy_palette", {4}), 1);
  EXPECT_TRUE(visible(gradients));
  EXPECT_FALSE(visible(other));
  EXPECT_FALSE(hidden_flag());
  EXPECT_EQ(pf::FrontWindow(), gradients->window);
  // Shown already: it stays shown and comes forward again.
  show_legacy_palette(3, true, false);
  EXPECT_FALSE(visible(bar));
  EXPECT_EQ(menus::run_named_entry_point("show_legacy_palette", {4}), 1);
  EXPECT_TRUE(visible(gradients) && visible(other));
  EXPECT_EQ(pf::FrontWindow(), gradients->window);
  // Asked to hide, it hides; a palette that does not exist is nothing.
  EXPECT_EQ(show_legacy_palette(4, false, true), 1);
  EXPECT_FALSE(visible(gradients));
  EXPECT_EQ(menus::run_named_entry_point("show_legacy_palette", {99}), 0);
}

// A palette that goes takes its window object out of the window list, so
// hiding, showing and snapping never reach its window again.
TEST_F(Palettes, APaletteThatGoesLeavesTheWindowList) {
  legacy_palette* a = palette(6, 100, 100);
  legacy_palette* b = palette(7, 300, 100);
  remove_legacy_palette(6);
  hide_palettes();
  show_palettes();
  EXPECT_TRUE(visible(b));
  pf::RegionRect r{120, 100, 220, 200};
  snap_to_edges(r, b->window);
  window_object* head = window_list();
  for (window_object* o = head->next; o != head; o = o->next) EXPECT_NE(o->palette, a);
  dispose_legacy_palettes();
  hide_palettes();
  EXPECT_EQ(window_list()->next, window_list());
}

// Under the simplified interface the framework's palettes are hidden and
// shown instead; the older palettes and their arrangement are left alone.
TEST_F(Palettes, TheSimplifiedInterfaceHidesAndShowsTheFrameworkPalettes) {
  namespace views = Quarn::Brushwerk::Views;
  bwtest::UseFeatureRule([](const char* key) {
    return std::string(key) == "Scriblo-UI" || std::string(key) == "HideLegacyPalettes";
  });
  legacy_palette* old = palette(6, 100, 100);
  views::HideFrameworkPalette(126);
  ASSERT_TRUE(menus::ExecuteCommandByKey("MenuWindow|Hide_Palettes"));
  EXPECT_FALSE(views::IsAnyFrameworkPaletteVisible());
  EXPECT_TRUE(hidden_flag());
  EXPECT_TRUE(visible(old));
  // Put away by the command, they stay away across a switch.
  suspend_resume(false);
  suspend_resume(true);
  EXPECT_FALSE(views::IsAnyFrameworkPaletteVisible());
  ASSERT_TRUE(menus::ExecuteCommandByKey("MenuWindow|Hide_Palettes"));
  EXPECT_FALSE(hidden_flag());
  EXPECT_TRUE(views::IsFrameworkPaletteVisible(131));
  EXPECT_FALSE(views::IsFrameworkPaletteVisible(126));
  // A switch hides what was shown and brings back exactly that.
  suspend_resume(false);
  EXPECT_FALSE(views::IsAnyFrameworkPaletteVisible());
  suspend_resume(true);
  EXPECT_TRUE(views::IsFrameworkPaletteVisible(131));
  EXPECT_FALSE(views::IsFrameworkPaletteVisible(126));
  // The start's hiding of the older palettes leaves the framework's alone.
  for (const StartupPhaseRow& row : startup_phase_rows())
    if (row.number == 55 && row.phase != nullptr) row.phase->run();
  EXPECT_TRUE(views::IsFrameworkPaletteVisible(131));
  // The default arrangement does not move the older palettes.
  const pf::RegionRect before = structure(old);
  show_legacy_palettes(0, nullptr);
  EXPECT_EQ(structure(old).left, before.left);
  EXPECT_EQ(structure(old).top, before.top);
}

}  // namespace

namespace {

// A switch brings back palettes a layout of other displays left off every
// screen; a palette partly on the desktop stays where the user put it.
TEST_F(Palettes, PalettesOffTheScreensComeBackOntoThem) {
  legacy_palette* off = palette(6, 5000, 4000);
  legacy_palette* on = palette(7, 100, 200);
  legacy_palette* partly = palette(8, -60, 300);
  const pf::RegionRect on_before = structure(on);
  const pf::RegionRect partly_before = structure(partly);
  move_palettes_onscreen();
  const pf::RegionRect desk = pf::DesktopBounds();
  const pf::RegionRect moved = structure(off);
  EXPECT_GE(moved.left, desk.left);
  EXPECT_LE(moved.right, desk.right);
  EXPECT_GE(moved.top, desk.top);
  EXPECT_LE(moved.bottom, desk.bottom);
  // Its size is kept.
  EXPECT_EQ(moved.right - moved.left,
            100 + floating_window_frame().left + floating_window_frame().right);
  EXPECT_EQ(structure(on), on_before);
  EXPECT_EQ(structure(partly), partly_before);
}

}  // namespace
