// Event records over document windows and the click order the document
// windows play on the current tool, on headless windows with real edit
// areas and pointer input queued as the toolbox delivers it.
#include "app/views/DocWindowEvents.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ToolSeams.h"
#include "app/document/view/BrushGhost.h"
#include "app/document/view/ViewState.h"
#include "app/menus/CommandTable.h"
#include "app/tools/BrushToolSeams.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolManager.h"
#include "app/views/DocEventContexts.h"
#include "app/views/DocWindowClickActivation.h"
#include "app/views/WindowRegistry.h"
#include "app/views/shown_ghost.h"
#include "app/views/views_wiring.h"
#include "platform/os/clock.h"
#include "platform/toolbox/cursor.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"

namespace bp = bw::platform;
using Quarn::Brushwerk::Tools::CTool;
using Quarn::Brushwerk::Tools::ToolManager;

namespace doc_window_events_test {
namespace {

// Every call the views make, in order, with the event's view point.
class RecordingTool : public CTool {
 public:
  explicit RecordingTool(std::vector<std::string>* log, bool tracks) : log_(log), tracks_(tracks) {}
  void HideFeedback(EditArea*, bool redraw) override { Note(redraw ? "hide+redraw" : "hide"); }
  void ResetClickState() override {
    tracking = 0;
    Note("reset");
  }
  void MouseDown(const DocEventContext& e) override {
    tracking = tracks_ ? 1 : 0;
    Note("down", e);
  }
  void MouseDrag(const DocEventContext& e) override { Note("drag", e); }
  void MouseUp(const DocEventContext& e) override {
    Note((e.modifiers & kModifierShift) != 0 ? "up+shift" : "up", e);
  }
  void KeyDown(const DocEventContext& e) override { Note("keydown", e); }
  void KeyUp(const DocEventContext& e) override { Note("keyup", e); }
  void AdjustCursor(const DocEventContext& e) override { Note("cursor", e); }

 private:
  void Note(const char* what) { log_->push_back(what); }
  void Note(const char* what, const DocEventContext& e) {
    log_->push_back(std::string(what) + " " + std::to_string(e.where.h) + "," +
                    std::to_string(e.where.v) + (e.document != nullptr ? "" : " nodoc"));
  }
  std::vector<std::string>* log_;
  bool tracks_;
};

class DocWindowEventsTest : public ::testing::Test {
 protected:
  void SetUp() override { bp::SetVirtualTickCount(5000); }
  void TearDown() override {
    delete area_;
    for (canvas* c : pictures_) release_picture(c);
    set_current_edit_area(nullptr);
    reset_views_for_tests();
    Quarn::Brushwerk::Tools::reset_tool_manager_for_tests();
    Quarn::Brushwerk::Menus::menu_flags() = {};
    bp::reset_pointer_events_for_tests();
    bp::reset_events_for_tests();
    bp::reset_windows_for_tests();
    bp::ClearVirtualTickCount();
  }
  // A 40 x 30 picture in a 200 x 100 window at (100, 50), current, shown at
  // 100 %.
  BwrkPlatformEditArea& Area() {
    canvas* c = NewPicture(30, 40, nullptr, 0xFFFFFFFFu, false);
    pictures_.push_back(c);
    window_ = bp::NewWindow(bp::RegionRect{100, 50, 300, 150}, "", true, 0, true, true, 0);
    area_ = new BwrkPlatformEditArea(LongRect{0, 0, 200, 100}, c, window_, false);
    SetCurrentEditArea(area_);
    return *area_;
  }
  void UseTool(bool tracks) {
    Quarn::Brushwerk::Tools::reset_tool_manager_for_tests(
        std::make_unique<ToolManager>(std::make_unique<RecordingTool>(&log_, tracks)));
  }
  static void Pointer(uint32_t kind, int32_t h, int32_t v, uint32_t modifiers = 0) {
    bp::PointerEvent p;
    p.kind = kind;
    p.hasLocation = true;
    p.h = h;
    p.v = v;
    p.modifiers = modifiers;
    bp::PostPointerEvent(p);
  }
  static bp::EventRecord Down(int32_t h, int32_t v) {
    bp::EventRecord e;
    e.what = bp::kMouseDownEvent;
    e.h = h;
    e.v = v;
    e.when = 4000;
    return e;
  }
  // A second document in a 200 x 100 window at (400, 50), with its area.
  struct SecondDocument {
    canvas* picture;
    bp::WindowRef window;
    std::unique_ptr<BwrkPlatformEditArea> area;
  };
  SecondDocument OpenSecond() {
    canvas* second = NewPicture(30, 40, nullptr, 0xFFFFFFFFu, false);
    pictures_.push_back(second);
    bp::WindowRef other =
        bp::NewWindow(bp::RegionRect{400, 50, 600, 150}, "", true, 0, true, true, 0);
    return {second, other,
            std::make_unique<BwrkPlatformEditArea>(LongRect{0, 0, 200, 100}, second, other, false)};
  }

  std::vector<canvas*> pictures_;
  bp::WindowRef window_ = nullptr;
  BwrkPlatformEditArea* area_ = nullptr;
  std::vector<std::string> log_;
};

TEST_F(DocWindowEventsTest, RecordsFromAWindowPoint) {
  BwrkPlatformEditArea& area = Area();
  DocEventContext c;
  // A global point: the window point is 20 right and 10 down of the
  // window's corner; the picture point is what the area makes of it.
  DocEventInitFromWindow(&c, window_, DocEventPosition{60, 120}, false, kModifierShift);
  EXPECT_EQ(c.document, area.document);
  EXPECT_EQ(c.view, &area);
  EXPECT_EQ(doc_event_platform_window(c), window_);
  EXPECT_EQ(c.where.h, 20);
  EXPECT_EQ(c.where.v, 10);
  EXPECT_EQ(c.global_where.h, 120);
  EXPECT_EQ(c.global_where.v, 60);
  EXPECT_EQ(c.modifiers, kModifierShift);
  EXPECT_EQ(c.when, 5000u);
  // The picture is centred in the view, which is the window's port less 15
  // pixels for the scroll bars: its corner is at (73, 28).
  EXPECT_EQ(c.picture_where.h, 20 - 73);
  EXPECT_EQ(c.picture_where.v, 10 - 28);

  // A local point gives the same record; a null window means the current
  // area's.
  DocEventContext local;
  DocEventInitFromWindow(&local, nullptr, DocEventPosition{10, 20}, true, 0);
  EXPECT_EQ(local.view, &area);
  EXPECT_EQ(local.global_where.h, 120);
  EXPECT_EQ(local.global_where.v, 60);
  EXPECT_EQ(local.picture_where.h, c.picture_where.h);

  const bp::EventRecord as_local = DocEventToEventRecord(c, true);
  const bp::EventRecord as_global = DocEventToEventRecord(c, false);
  EXPECT_EQ(as_local.what, bp::kNullEvent);
  EXPECT_EQ(as_local.message, 0u);
  EXPECT_EQ(as_local.h, 20);
  EXPECT_EQ(as_global.h, 120);
  EXPECT_EQ(as_global.modifiers, kModifierShift);
}

TEST_F(DocWindowEventsTest, RecordsOffEveryDocument) {
  Area();
  bp::WindowRef palette =
      bp::NewWindow(bp::RegionRect{500, 400, 600, 500}, "", true, 0, true, true, 0);
  bp::EventRecord e;
  e.h = 550;
  e.v = 450;
  e.modifiers = uint16_t(kModifierOption);
  e.when = 77;
  DocEventContext c;
  c.flags = kToolEventPlayback;
  DocEventInit(&c, e, false, false);
  EXPECT_EQ(doc_event_platform_window(c), palette);
  EXPECT_EQ(c.document, nullptr);
  EXPECT_EQ(c.view, nullptr);
  EXPECT_EQ(c.where.h, 550);
  EXPECT_EQ(c.global_where.h, 550);
  EXPECT_EQ(c.picture_where.h, 0);
  EXPECT_EQ(c.picture_where.v, 0);
  EXPECT_EQ(c.when, 77u);
  EXPECT_EQ(c.modifiers, kModifierOption);
  EXPECT_EQ(c.flags, 0);

  // Over the document window the record names it.
  e.h = 130;
  e.v = 70;
  DocEventInit(&c, e, false, false);
  EXPECT_EQ(c.view, area_);
  EXPECT_EQ(c.where.h, 30);

  // With the current picture asked for and none current: no document.
  SetCurrentEditArea(nullptr);
  DocEventInit(&c, e, false, true);
  EXPECT_EQ(c.document, nullptr);
  EXPECT_EQ(c.window, nullptr);

  // A window without an edit area gives no window at all.
  DocEventInitFromWindow(&c, palette, DocEventPosition{450, 550}, false, 0);
  EXPECT_EQ(c.window, nullptr);
  EXPECT_EQ(c.document, nullptr);
}

TEST_F(DocWindowEventsTest, AClickIsTrackedToItsRelease) {
  Area();
  UseTool(true);
  bp::SetMouseCoalescingEnabled(false);
  Pointer(bp::kMouseDragged, 125, 65);
  Pointer(bp::kMouseDragged, 130, 66);
  Pointer(bp::kMouseUp, 131, 67, kModifierShift);
  Pointer(bp::kMouseDown, 200, 100);  // the next click stays queued
  ASSERT_TRUE(DocWindowClick(window_, Down(120, 60)));
  EXPECT_EQ(log_, (std::vector<std::string>{"hide", "reset", "down 20,10", "drag 25,15",
                                            "drag 30,16", "up+shift 31,17", "reset"}));
  EXPECT_EQ(bp::PendingPointerEventCount(), 1u);
}

TEST_F(DocWindowEventsTest, AnUntrackedClickEndsAtOnce) {
  Area();
  UseTool(false);
  Pointer(bp::kMouseDragged, 125, 65);
  Pointer(bp::kMouseUp, 131, 67);
  ASSERT_TRUE(DocWindowClick(window_, Down(120, 60)));
  EXPECT_EQ(log_, (std::vector<std::string>{"hide", "reset", "down 20,10", "up 20,10", "reset"}));
  // The drag and release are left to whoever reads the queue next.
  EXPECT_EQ(bp::PendingPointerEventCount(), 2u);
}

TEST_F(DocWindowEventsTest, NoToolIsCalledUnderAModalOperationOrOffADocument) {
  Area();
  UseTool(true);
  bp::WindowRef other =
      bp::NewWindow(bp::RegionRect{500, 400, 600, 500}, "", true, 0, true, true, 0);
  EXPECT_FALSE(DocWindowClick(other, Down(550, 450)));
  Quarn::Brushwerk::Menus::menu_flags().menus_disabled = true;
  EXPECT_TRUE(DocWindowClick(window_, Down(120, 60)));
  EXPECT_TRUE(log_.empty());
}

TEST_F(DocWindowEventsTest, WhileHeldBackTheOtherDocumentWindowsIgnoreClicks) {
  Area();
  UseTool(false);
  auto [second, other, other_area] = OpenSecond();
  bw::views::set_other_doc_windows_click_activation(area_, false);
  EXPECT_EQ(bw::views::doc_window_click_activation(other), bw::views::ClickActivation::kIgnore);
  EXPECT_EQ(bw::views::doc_window_click_activation(window_),
            bw::views::ClickActivation::kActivateAndHandle);
  EXPECT_TRUE(DocWindowClick(other, Down(420, 60)));
  EXPECT_TRUE(log_.empty()) << "the click reached no tool";
  EXPECT_TRUE(DocWindowClick(window_, Down(120, 60)));
  EXPECT_FALSE(log_.empty());
  log_.clear();
  bw::views::set_other_doc_windows_click_activation(area_, true);
  SetCurrentEditArea(other_area.get());
  EXPECT_TRUE(DocWindowClick(other, Down(420, 60)));
  EXPECT_FALSE(log_.empty());
  // A window that is no document window's always takes clicks.
  bp::WindowRef palette =
      bp::NewWindow(bp::RegionRect{700, 400, 800, 500}, "", true, 0, true, true, 0);
  bw::views::set_window_click_activation(palette, false);
  EXPECT_EQ(bw::views::doc_window_click_activation(palette),
            bw::views::ClickActivation::kActivateAndHandle);
}

int16_t g_tool_id = 0;
int g_sampled = 0;

TEST_F(DocWindowEventsTest, AClickBehindActivatesItsWindowUnlessItSamplesAColour) {
  install_seam_member(&DocumentToolServices::current_tool, []() -> void* { return &g_tool_id; });
  install_seam_member(&DocumentToolServices::tool_id, [](void*) { return g_tool_id; });
  install_seam_member(&BrushToolColourServices::sample_colour_at_event,
                      [](const DocEventContext*, bool) { ++g_sampled; });
  Area();
  UseTool(false);
  auto [second, other, other_area] = OpenSecond();
  struct Case {
    int16_t tool;
    uint32_t modifiers;
    bool samples;
  } cases[] = {
      {4, 0, false},               // a selection: the window comes forward
      {1, kModifierOption, true},  // the brush's option click samples
      {1, 0, false},               // its stroke does not start behind
      {29, kModifierShift, true},  // the dropper always samples
      {9, kModifierOption | kModifierShift, false},
  };
  for (const Case& c : cases) {
    g_tool_id = c.tool;
    log_.clear();
    g_sampled = 0;
    set_current_picture(nullptr);
    bp::SelectWindow(window_);
    bp::EventRecord down = Down(420, 60);
    down.modifiers = uint16_t(c.modifiers);
    EXPECT_TRUE(DocWindowClick(other, down));
    EXPECT_EQ(g_sampled, c.samples ? 1 : 0) << c.tool;
    EXPECT_EQ(log_.empty(), !c.samples) << c.tool << ": only a sampling click reaches the tool";
    EXPECT_EQ(bp::FrontWindow() == other, !c.samples) << c.tool;
    EXPECT_EQ(get_current_picture() == second, !c.samples) << c.tool;
  }
  // The current document's window takes every click.
  g_tool_id = 4;
  log_.clear();
  EXPECT_TRUE(DocWindowClick(window_, Down(120, 60)));
  EXPECT_FALSE(log_.empty());
  set_current_picture(nullptr);
  bw::seams::clear<DocumentToolServices>();
  bw::seams::clear<BrushToolColourServices>();
}

TEST_F(DocWindowEventsTest, KeysGoToTheFrontDocumentsTool) {
  Area();
  UseTool(true);
  bp::EventRecord key;
  key.what = bp::kKeyDownEvent;
  key.message = 'b';
  key.h = 120;
  key.v = 60;
  EXPECT_TRUE(DocWindowKey(key));
  key.what = bp::kKeyUpEvent;
  EXPECT_TRUE(DocWindowKey(key));
  EXPECT_EQ(log_, (std::vector<std::string>{"keydown 20,10", "keyup 20,10"}));
  // A palette in front takes no key to the tool.
  bp::NewWindow(bp::RegionRect{500, 400, 600, 500}, "", true, 0, true, true, 0);
  EXPECT_FALSE(DocWindowKey(key));
  EXPECT_EQ(log_.size(), 2u);
}

TEST_F(DocWindowEventsTest, TheIdleTimerAsksTheToolForTheCursor) {
  BwrkPlatformEditArea& area = Area();
  UseTool(true);
  ASSERT_NE(area.idle_timer(), 0u);
  Pointer(bp::kMouseMoved, 140, 70);
  bp::EventRecord moved;
  bp::wait_next_event(bp::kEveryEvent, 0, nullptr, &moved);
  // Not yet due; then a draw in progress puts the firing off by 0.05 s.
  bp::fire_due_event_loop_timers();
  EXPECT_TRUE(log_.empty());
  area.drawing = true;
  bp::SetVirtualTickCount(5000 + 6);
  bp::fire_due_event_loop_timers();
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(bp::ticks_until_next_event_loop_timer(), 3u);
  area.drawing = false;
  bp::SetVirtualTickCount(5000 + 9);
  bp::fire_due_event_loop_timers();
  EXPECT_EQ(log_, (std::vector<std::string>{"cursor 40,20"}));
  EXPECT_EQ(bp::pending_event_loop_timer_count(), 0u);

  // A click arms it again; deleting the area removes it.
  Pointer(bp::kMouseUp, 120, 60);
  DocWindowClick(window_, Down(120, 60));
  EXPECT_EQ(bp::pending_event_loop_timer_count(), 1u);
  delete area_;
  area_ = nullptr;
  EXPECT_EQ(bp::pending_event_loop_timer_count(), 0u);
}

// While the area's brush ghost is shown the idle firing leaves the cursor
// to the ghost; once it is gone the tool is asked again.
TEST_F(DocWindowEventsTest, TheIdleTimerLeavesAShownGhostAlone) {
  views_ghost_test_support::ShownGhostKeeper keeper;
  keeper.ghost.shown = true;
  BwrkPlatformEditArea& area = Area();
  area.brush_ghost_keeper = &keeper;
  UseTool(false);
  Pointer(bp::kMouseMoved, 140, 70);
  bp::EventRecord moved;
  bp::wait_next_event(bp::kEveryEvent, 0, nullptr, &moved);
  bp::SetVirtualTickCount(5000 + 7);
  bp::fire_due_event_loop_timers();
  EXPECT_TRUE(log_.empty());
  keeper.ghost.Erase();
  area.RestartIdleTimer();
  bp::SetVirtualTickCount(5000 + 14);
  bp::fire_due_event_loop_timers();
  EXPECT_EQ(log_, (std::vector<std::string>{"cursor 40,20"}));
  area.brush_ghost_keeper = nullptr;
}

TEST_F(DocWindowEventsTest, ModalDragsReadTheQueueInWindowPoints) {
  DocEventPosition where{};
  DocEventContext c;
  EXPECT_FALSE(DocWindowNextDragPoint(&where));
  EXPECT_FALSE(DocWindowEventAt(DocEventPosition{5, 6}, &c));
  Area();
  bp::SetMouseCoalescingEnabled(false);
  Pointer(bp::kMouseDragged, 125, 65);
  Pointer(bp::kMouseUp, 131, 67);
  ASSERT_TRUE(DocWindowNextDragPoint(&where));
  EXPECT_EQ(where.h, 25);
  EXPECT_EQ(where.v, 15);
  EXPECT_FALSE(DocWindowNextDragPoint(&where));
  EXPECT_EQ(where.h, 31);
  EXPECT_EQ(where.v, 17);
  EXPECT_FALSE(DocWindowNextDragPoint(&where));

  ASSERT_TRUE(DocWindowEventAt(DocEventPosition{5, 6}, &c));
  EXPECT_EQ(c.view, area_);
  EXPECT_EQ(c.global_where.h, 106);
  EXPECT_EQ(c.global_where.v, 55);
}

}  // namespace
}  // namespace doc_window_events_test
