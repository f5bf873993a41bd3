#include "platform/toolbox/display.h"

#include "platform/toolbox/window.h"

#include <gtest/gtest.h>

namespace pf = bw::platform;

namespace {

class Displays : public ::testing::Test {
 protected:
  void TearDown() override { pf::reset_windows_for_tests(); }
};

TEST_F(Displays, WorkAreasAndTheDesktopLeaveOutTheMainMenuBar) {
  pf::DisplayInfo left;
  left.bounds = {-800, 0, 0, 600};
  pf::DisplayInfo main;
  main.bounds = {0, 0, 1280, 1024};
  main.main = true;
  pf::DisplayInfo below;
  below.bounds = {0, 1024, 1280, 2048};
  below.work_area = {0, 1024, 1280, 2000};  // a panel along the bottom
  pf::SetHeadlessDisplays({left, main, below});

  ASSERT_EQ(pf::Displays().size(), 3u);
  EXPECT_EQ(pf::MainDisplayIndex(), 1);
  EXPECT_EQ(pf::Displays()[0].work_area, left.bounds) << "no menu bar on a secondary display";
  EXPECT_EQ(pf::Displays()[1].work_area, (pf::RegionRect{0, 22, 1280, 1024}));
  EXPECT_EQ(pf::Displays()[2].work_area, below.work_area) << "a configured work area stays";
  EXPECT_EQ(pf::DesktopBounds(), (pf::RegionRect{-800, 0, 1280, 2048}));

  const pf::Region desk = pf::DesktopRegion();
  EXPECT_TRUE(desk.contains(-1, 0));
  EXPECT_FALSE(desk.contains(10, 21)) << "the menu bar is not desktop";
  EXPECT_TRUE(desk.contains(10, 22));
  EXPECT_FALSE(desk.contains(-1, 600));

  pf::WindowRef none = nullptr;
  EXPECT_EQ(pf::FindWindow(10, 5, &none), pf::kInMenuBar);
  EXPECT_NE(pf::FindWindow(-10, 5, &none), pf::kInMenuBar) << "the bar is on the main display only";
}

TEST_F(Displays, AListWithoutAMainDisplayUsesItsFirstAndAnEmptyListTheDefault) {
  pf::DisplayInfo a;
  a.bounds = {100, 0, 900, 600};
  pf::DisplayInfo b;
  b.bounds = {900, 0, 1700, 600};
  pf::SetHeadlessDisplays({a, b});
  EXPECT_EQ(pf::MainDisplayIndex(), 0);
  EXPECT_TRUE(pf::Displays()[0].main);
  EXPECT_FALSE(pf::Displays()[1].main);

  pf::SetHeadlessDisplays({});
  ASSERT_EQ(pf::Displays().size(), 1u);
  EXPECT_EQ(pf::Displays()[0].bounds, (pf::RegionRect{0, 0, 1024, 768}));
  EXPECT_EQ(pf::Displays()[0].width_mm, 0) << "the default display reports no physical size";
}

}  // namespace

#include "platform/os/clock.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window_classes.h"

namespace {

// A window system that sends one scripted input per wait.
struct FakeSystem {
  int reads = 0, waits = 0, presents = 0;
  std::vector<pf::PointerEvent> pending;
  bool alive = true;
  int quiet = 0;  // waits that send nothing first, each a tick long
};
FakeSystem* g_system = nullptr;

const pf::DisplayDriver kFakeDriver = {
    [] { ++g_system->reads; },
    [](uint32_t ms) {
      EXPECT_LE(ms, pf::kDisplayWaitSliceMs);
      ++g_system->waits;
      if (g_system->quiet > 0) {
        --g_system->quiet;
        pf::SetVirtualTickCount(pf::TickCount() + 1);
        return;
      }
      if (g_system->pending.empty()) return;
      pf::PostPointerEvent(g_system->pending.front());
      g_system->pending.erase(g_system->pending.begin());
    },
    [] { ++g_system->presents; },
    [] { return g_system->alive; },
};

pf::PointerEvent mouse(uint32_t kind, int32_t h) {
  pf::PointerEvent e;
  e.kind = kind;
  e.hasLocation = true;
  e.h = h;
  e.v = 5;
  return e;
}

class DisplayDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_system = &system;
    pf::SetDisplayDriver(&kFakeDriver);
  }
  void TearDown() override {
    pf::ClearVirtualTickCount();
    pf::reset_displays_for_tests();
    pf::reset_pointer_events_for_tests();
    pf::reset_events_for_tests();
    g_system = nullptr;
  }
  FakeSystem system;
};

TEST_F(DisplayDriverTest, TheEventWaitShowsTheDesktopThenWaitsOnTheDriver) {
  system.pending = {mouse(pf::kMouseDown, 7)};
  pf::EventRecord e;
  ASSERT_TRUE(pf::wait_next_event(pf::kEveryEvent, 60, nullptr, &e));
  EXPECT_EQ(e.what, pf::kMouseDownEvent);
  EXPECT_EQ(e.h, 7);
  EXPECT_GE(system.presents, 1) << "shown before the wait";
  EXPECT_EQ(system.waits, 1);
  // With nothing to come the wait ends on time, in slices, and shows the
  // desktop once: nothing changes it while the application waits.
  const int presents = system.presents, waits = system.waits;
  EXPECT_FALSE(pf::wait_next_event(pf::kEveryEvent, 6, nullptr, &e));
  EXPECT_EQ(system.presents, presents + 1);
  EXPECT_GE(system.waits, waits + 2);
  // A null event answered without waiting shows it too.
  EXPECT_FALSE(pf::wait_next_event(pf::kEveryEvent, 0, nullptr, &e));
  EXPECT_EQ(system.presents, presents + 2);
  // A lost connection ends a long wait at once.
  system.alive = false;
  EXPECT_FALSE(pf::wait_next_event(pf::kEveryEvent, 600, nullptr, &e));
}

TEST_F(DisplayDriverTest, TrackingLoopsWaitForTheReleaseOnADisplay) {
  pf::PostPointerEvent(mouse(pf::kMouseDown, 1));
  ASSERT_TRUE(pf::DispatchNextPointerEvent());
  ASSERT_TRUE(pf::IsMouseButtonDown());
  system.pending = {mouse(pf::kMouseDragged, 2), mouse(pf::kMouseDragged, 3),
                    mouse(pf::kMouseUp, 4)};
  // The drags taken leave the button down until its release arrives.
  EXPECT_TRUE(pf::StillDown());
  pf::MouseTrack t;
  ASSERT_TRUE(pf::track_mouse_location(&t));
  EXPECT_EQ(t.h, 3);
  EXPECT_FALSE(t.released);
  ASSERT_TRUE(pf::track_mouse_location(&t));
  EXPECT_TRUE(t.released);
  EXPECT_EQ(t.h, 4);
  EXPECT_FALSE(pf::StillDown());
}

// A timer due while a press waits for its next input fires then, and what
// it drew is shown before that input is taken.
TEST_F(DisplayDriverTest, TimersFireWhileAPressWaitsForInput) {
  pf::SetVirtualTickCount(100);
  pf::PostPointerEvent(mouse(pf::kMouseDown, 1));
  ASSERT_TRUE(pf::DispatchNextPointerEvent());
  static int presents_at_fire;
  presents_at_fire = -1;
  pf::InstallEventLoopTimer(
      2 / 60.0, [](void*) { presents_at_fire = g_system->presents; }, nullptr);
  system.quiet = 3;
  system.pending = {mouse(pf::kMouseUp, 4)};
  pf::MouseTrack t;
  ASSERT_TRUE(pf::track_mouse_location(&t));
  EXPECT_TRUE(t.released);
  ASSERT_GE(presents_at_fire, 0) << "the timer did not fire while the press waited";
  EXPECT_GT(system.presents, presents_at_fire);
  EXPECT_EQ(pf::pending_event_loop_timer_count(), 0u);
}

TEST_F(DisplayDriverTest, AWindowDragFollowsDragsThatArriveWhileItWaits) {
  pf::WindowRef w = nullptr;
  const QDRect r = pf::qd_rect(100, 100, 200, 100);
  ASSERT_EQ(pf::CreateNewWindow(pf::kDocumentWindowClass, 0, &r, &w), pf::kNoErr);
  pf::PostPointerEvent(mouse(pf::kMouseDown, 1));
  ASSERT_TRUE(pf::DispatchNextPointerEvent());
  // Nothing is pending when the drag starts: the drags come from the driver.
  system.pending = {mouse(pf::kMouseDragged, 11), mouse(pf::kMouseDragged, 31),
                    mouse(pf::kMouseUp, 31)};
  EXPECT_TRUE(pf::DragWindow(w, QDPoint{5, 1}, pf::RegionRect{-5000, -5000, 5000, 5000}));
  EXPECT_EQ(w->bounds.left, 130) << "moved by the last drag's offset";
  EXPECT_EQ(w->bounds.top, 100);
  pf::reset_windows_for_tests();
}

}  // namespace
