#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/framework/mac/MouseOverTracker.h"
#include "app/framework/mac/Timer.h"
#include "app/framework/mac/frameworkmac_wiring.h"
#include "app/tools/Tool.h"
#include "platform/os/clock.h"
#include "platform/toolbox/events.h"

namespace mouseovertest {

namespace bp = bw::platform;
namespace fw = Quarn::Brushwerk::Framework;
namespace mac = Quarn::Brushwerk::Framework::Mac;

using Log = std::vector<std::string>;

// Steps the virtual clock one tick at a time to `ms`, firing what falls due.
void RunToMs(uint32_t ms) {
  const uint32_t to = ms * 60 / 1000;
  while (bp::TickCount() < to) {
    bp::SetVirtualTickCount(bp::TickCount() + 1);
    bp::fire_due_event_loop_timers();
  }
}

struct Ticker : fw::ITimerClient {
  void OnTimer() override { at_ms.push_back(bp::TickCount() * 1000 / 60); }
  std::vector<uint32_t> at_ms;
};

// A tracked object that keeps its own inside state, as the windows do, and
// writes down what it hears.
class Probe : public fw::IMouseTrackedObject {
 public:
  Probe(std::string name, Log* log) : name_(std::move(name)), log_(log) {}
  bool IsMouseTrackingEnabled() override { return enabled; }
  bool IsMouseInside() override { return inside; }
  void OnDragOver() override { Note("drag"); }
  void OnDragEnd() override { Note("end"); }
  void OnMouseEnter() override {
    inside = true;
    Note("enter");
  }
  void OnMouseLeave() override {
    inside = false;
    Note("leave");
    if (remove_on_leave) fw::MouseOverTracker::Instance().Remove(this);
  }
  bool enabled = true;
  bool inside = false;
  bool remove_on_leave = false;

 private:
  void Note(const char* what) { log_->push_back(name_ + " " + what); }
  std::string name_;
  Log* log_;
};

class TimerAndTracker : public ::testing::Test {
 protected:
  void SetUp() override {
    bp::reset_events_for_tests();
    mac::reset_mouse_over_tracker_for_tests();
    bp::SetVirtualTickCount(0);
  }
  void TearDown() override {
    mac::reset_mouse_over_tracker_for_tests();
    bp::ClearVirtualTickCount();
  }
  static fw::MouseOverTracker& Tracker() { return fw::MouseOverTracker::Instance(); }
  static void MouseAt(int32_t x, int32_t y) { bp::set_last_mouse_location(x, y); }
  // One 100 ms tick of the tracker's own timer.
  static void Tick() { RunToMs(bp::TickCount() * 1000 / 60 + 100); }
  Log log;
};

TEST_F(TimerAndTracker, ATimerTicksEveryIntervalFromOneIntervalOnUntilDestroyed) {
  Ticker client;
  auto* timer = new fw::Timer(&client, 1000);
  RunToMs(2500);
  EXPECT_EQ(client.at_ms, (std::vector<uint32_t>{1000, 2000}));
  delete timer;
  RunToMs(3500);
  EXPECT_EQ(client.at_ms.size(), 2u);
  EXPECT_EQ(bp::pending_event_loop_timer_count(), 0u);
}

void CountTick(void* data) {
  ++*static_cast<int*>(data);
}

TEST_F(TimerAndTracker, EventLoopTimerVariablesAndTheMillisecondClock) {
  int ticks = 0;
  mac::EventLoopTimerRef ref = 0;
  EXPECT_EQ(mac::StopEventLoopTimer(&ref), 0) << "an empty variable";
  ASSERT_TRUE(mac::StartEventLoopTimer(&ref, 50.0, &ticks, &CountTick));
  EXPECT_NE(ref, 0u);
  // Starting again into the same variable replaces the timer: one ticks on.
  ASSERT_TRUE(mac::StartEventLoopTimer(&ref, 50.0, &ticks, &CountTick));
  EXPECT_EQ(bp::pending_event_loop_timer_count(), 1u);
  RunToMs(200);
  EXPECT_EQ(ticks, 4);
  EXPECT_EQ(mac::StopEventLoopTimer(&ref), 0);
  EXPECT_EQ(ref, 0u);
  RunToMs(400);
  EXPECT_EQ(ticks, 4);
  EXPECT_DOUBLE_EQ(mac::GetMilliseconds(), 400.0);
}

TEST_F(TimerAndTracker, TheHoverPassEntersOneObjectPerTickAndLeavesInTheSamePass) {
  Probe a("a", &log), b("b", &log);
  Tracker().Add(&a);
  Tracker().Add(&b);
  Tracker().SetRect(&a, {10, 10, 50, 50});
  Tracker().SetRect(&b, {30, 30, 50, 50});
  MouseAt(40, 40);  // inside both
  Tick();
  EXPECT_EQ(log, (Log{"a enter"}));
  Tick();
  EXPECT_EQ(log, (Log{"a enter", "b enter"}));
  Tick();
  EXPECT_EQ(log.size(), 2u) << "inside already: nothing new";

  // From a alone to b alone within one tick: leave and enter in one pass.
  log.clear();
  Tracker().SetRect(&b, {200, 200, 10, 10});
  Tick();  // b leaves
  MouseAt(205, 205);
  Tick();
  EXPECT_EQ(log, (Log{"b leave", "a leave", "b enter"}));
}

TEST_F(TimerAndTracker, RectanglesHoldTheirRightAndBottomEdges) {
  struct Case {
    fw::MouseOverTracker::Rect rect;
    fw::Point point;
    bool inside;
  };
  const Case cases[] = {
      {{10, 20, 30, 40}, {40, 60}, true},                   // right and bottom edges
      {{10, 20, 30, 40}, {41, 60}, false},                  // one past the right
      {{10, 20, 30, 40}, {10, 61}, false},                  // one past the bottom
      {{10, 20, 30, 40}, {9, 20}, false},                   // one before the left
      {{0, 0, 0, 0}, {0, 0}, true},                         // a rectangle never set
      {{INT32_MAX - 5, 0, 10, 10}, {INT32_MIN, 5}, false},  // no wrap-round
      {{INT32_MAX - 5, 0, 10, 10}, {INT32_MAX, 5}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fw::MouseOverTracker::RectHoldsPoint(c.rect, c.point), c.inside)
        << c.rect.x << "," << c.rect.y << " " << c.point.x << "," << c.point.y;
  EXPECT_FALSE(Tracker().IsMouseOverAny()) << "no hit testing on this platform";
}

TEST_F(TimerAndTracker, TheToolDragPassesOverObjectsAndEndsOncePerObject) {
  Probe a("a", &log), b("b", &log);
  Tracker().Add(&a);
  Tracker().Add(&b);
  Tracker().SetRect(&a, {0, 0, 100, 100});
  Tracker().SetRect(&b, {500, 500, 10, 10});
  mac::ConnectMouseOverTracker();
  MouseAt(50, 50);
  Quarn::Brushwerk::Tools::mouse_over_switched(false);  // the tool's press
  Tick();
  Tick();
  EXPECT_EQ(log, (Log{"a drag", "a drag"})) << "no enter during a drag";
  Quarn::Brushwerk::Tools::mouse_over_switched(true);  // its release
  Quarn::Brushwerk::Tools::mouse_over_states_ended();
  Quarn::Brushwerk::Tools::mouse_over_states_ended();
  EXPECT_EQ(log, (Log{"a drag", "a drag", "a end"}));
  Tick();
  EXPECT_EQ(log.back(), "a enter") << "hover again after the release";

  // Any other mode makes the ticks do nothing.
  log.clear();
  Tracker().SetMode(7);
  MouseAt(900, 900);
  Tick();
  EXPECT_TRUE(log.empty());
}

TEST_F(TimerAndTracker, ObjectsMayRemoveThemselvesOrOthersDuringAPass) {
  Probe a("a", &log), b("b", &log), c("c", &log);
  for (Probe* p : {&a, &b, &c}) {
    Tracker().Add(p);
    Tracker().SetRect(p, {0, 0, 10, 10});
    p->inside = true;
  }
  a.remove_on_leave = true;
  b.remove_on_leave = true;
  b.enabled = false;  // a disabled object hears no leave while disabled
  MouseAt(50, 50);
  Tick();
  EXPECT_EQ(log, (Log{"a leave", "c leave"}));
  EXPECT_EQ(Tracker().EntryCount(), 2u);
  EXPECT_EQ(Tracker().SetRect(&a, {1, 1, 1, 1}), nullptr) << "a is gone";
  b.enabled = true;
  Tick();
  EXPECT_EQ(log.back(), "b leave");
  EXPECT_EQ(Tracker().EntryCount(), 1u);
  Tracker().Remove(&c);
  Tracker().Remove(&c);  // not registered: nothing
  EXPECT_EQ(Tracker().EntryCount(), 0u);
}

}  // namespace mouseovertest
