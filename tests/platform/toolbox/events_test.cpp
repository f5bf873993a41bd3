#include "platform/toolbox/events.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/text.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"

namespace eventstest {

using namespace bw::platform;

void Post(uint32_t kind, int32_t h, int32_t v, uint32_t modifiers = 0) {
  PointerEvent e;
  e.kind = kind;
  e.hasLocation = true;
  e.h = h;
  e.v = v;
  e.modifiers = modifiers;
  PostPointerEvent(e);
}

TEST(MouseTracking, FollowsDragsToTheReleaseAndSkipsOtherEvents) {
  reset_pointer_events_for_tests();
  SetMouseCoalescingEnabled(false);
  Post(kMouseMoved, 1, 1);
  Post(kMouseDragged, 5, 6, kModifierOption);
  Post(kMouseUp, 7, 8);
  MouseTrack t;
  ASSERT_TRUE(track_mouse_location(&t));
  EXPECT_EQ(t.h, 5);
  EXPECT_EQ(t.v, 6);
  EXPECT_EQ(t.modifiers, kModifierOption);
  EXPECT_FALSE(t.released);
  ASSERT_TRUE(track_mouse_location(&t));
  EXPECT_TRUE(t.released);
  EXPECT_EQ(t.h, 7);
  // Nothing more pending: released where it was last seen, never waiting.
  t.released = false;
  EXPECT_FALSE(track_mouse_location(&t));
  EXPECT_TRUE(t.released);
  EXPECT_EQ(t.v, 8);
  EXPECT_EQ(PendingPointerEventCount(), 1u);  // the moved event stays queued
  reset_pointer_events_for_tests();
}

// What a nested loop takes is what the event loop would have read: the
// pointer handlers (the tablet's packets) see each event, and the last-seen
// location and modifiers follow it, for the tracking walk and for StillDown.
TEST(MouseTracking, TakenEventsReachTheHandlersAndTheLastSeenState) {
  for (const bool still_down : {false, true}) {
    reset_pointer_events_for_tests();
    reset_events_for_tests();
    SetMouseCoalescingEnabled(false);
    static std::vector<int32_t> seen;
    seen.clear();
    InstallPointerEventHandler(
        [](const PointerEvent& e, void*) -> int32_t {
          seen.push_back(e.h);
          return 0;
        },
        nullptr);
    Post(kMouseDragged, 5, 6, kModifierShift);
    Post(kMouseDragged, 9, 10, kModifierOption);
    Post(kMouseUp, 11, 12);
    if (still_down) {
      EXPECT_FALSE(StillDown());
      EXPECT_EQ(seen, (std::vector<int32_t>{5, 9}));
    } else {
      MouseTrack t;
      while (track_mouse_location(&t) && !t.released) {
      }
      EXPECT_EQ(seen, (std::vector<int32_t>{5, 9, 11}));
    }
    int32_t h = 0, v = 0;
    LastMouseLocation(&h, &v);
    EXPECT_EQ(h, still_down ? 9 : 11) << still_down;
    EXPECT_EQ(CurrentModifiers(), still_down ? kModifierOption : 0) << still_down;
  }
  reset_pointer_events_for_tests();
  reset_events_for_tests();
}

// A wait hands out only the kinds it asks for: the pointer input it leaves
// is there, in order, for the next wait.
TEST(MaskedWaits, LeavePressesAndReleasesOutsideTheMaskForTheNextWait) {
  reset_pointer_events_for_tests();
  reset_events_for_tests();
  SetMouseCoalescingEnabled(false);
  SetVirtualTickCount(100);
  Post(kMouseMoved, 1, 1);
  Post(kMouseDown, 2, 2);
  Post(kMouseDragged, 3, 3);
  Post(kMouseUp, 4, 4);
  Post(kMouseDown, 5, 5);
  EventRecord e;
  // Nothing asked for: the move in front is read, the rest stays.
  EXPECT_FALSE(wait_next_event(0, 2, nullptr, &e));
  EXPECT_EQ(PendingPointerEventCount(), 4u);
  // Releases only: the one behind the press it leaves.
  ASSERT_TRUE(wait_next_event(1u << kMouseUpEvent, 0, nullptr, &e));
  EXPECT_EQ(e.what, kMouseUpEvent);
  EXPECT_EQ(e.h, 4);
  // Everything: the press, the drag and the second press, in order.
  std::vector<std::pair<uint16_t, int32_t>> taken;
  while (wait_next_event(kEveryEvent, 0, nullptr, &e)) taken.emplace_back(e.what, e.h);
  EXPECT_EQ(taken, (std::vector<std::pair<uint16_t, int32_t>>{{kMouseDownEvent, 2},
                                                              {kMouseDownEvent, 5}}));
  EXPECT_EQ(PendingPointerEventCount(), 0u);
  int32_t h = 0, v = 0;
  LastMouseLocation(&h, &v);
  EXPECT_EQ(h, 5);
  ClearVirtualTickCount();
  SetMouseCoalescingEnabled(true);
  reset_pointer_events_for_tests();
  reset_events_for_tests();
}

TEST(InterruptCheck, TakesOnlyTheSpaceBarOutOfTheQueue) {
  reset_events_for_tests();
  bool space = true;
  EXPECT_FALSE(next_input_event(&space));

  EventRecord key;
  key.what = kKeyDownEvent;
  key.message = ' ';
  PostEvent(key);
  ASSERT_TRUE(next_input_event(&space));
  EXPECT_TRUE(space);
  EXPECT_EQ(PendingEventCount(), 0u);

  // A click or another key stays for the application.
  EventRecord click;
  click.what = kMouseDownEvent;
  click.message = ' ';
  PostEvent(click);
  ASSERT_TRUE(next_input_event(&space));
  EXPECT_FALSE(space);
  EventRecord again;
  ASSERT_TRUE(wait_next_event(kEveryEvent, 0, nullptr, &again));
  EXPECT_EQ(again.what, kMouseDownEvent);
  reset_events_for_tests();
}

TEST(KeyMap, FollowsTheKeyEventsTakenAndTheDriversReports) {
  reset_events_for_tests();
  EXPECT_FALSE(KeyIsDown(kSpaceBarKeyCode));
  EventRecord key;
  key.what = kKeyDownEvent;
  key.message = (uintptr_t(kSpaceBarKeyCode) << 8) | ' ';
  PostEvent(key);
  // Posted is not yet pressed: the map follows what the application took.
  EXPECT_FALSE(KeyIsDown(kSpaceBarKeyCode));
  EventRecord taken;
  ASSERT_TRUE(wait_next_event(kEveryEvent, 0, nullptr, &taken));
  EXPECT_TRUE(KeyIsDown(kSpaceBarKeyCode));
  EXPECT_FALSE(KeyIsDown(48));
  key.what = kKeyUpEvent;
  PostEvent(key);
  ASSERT_TRUE(wait_next_event(kEveryEvent, 0, nullptr, &taken));
  EXPECT_FALSE(KeyIsDown(kSpaceBarKeyCode));
  set_key_down(18, true);
  EXPECT_TRUE(KeyIsDown(18));
  set_key_down(200, true);  // beyond the map: ignored
  EXPECT_FALSE(KeyIsDown(200));
  reset_events_for_tests();
  EXPECT_FALSE(KeyIsDown(18));
}

}  // namespace eventstest

namespace eventstest {

// With coalescing on (the default), hover and plain drags fold into the
// last pending one, while every pen sample stays in the queue.
// A driver's typed text gives a key its 16-bit character; the Unicode
// character wins over the message byte, which is read in the system
// encoding when nothing better was posted.
TEST(KeyCharacters, TypedTextBeyondAsciiAndTheByteOtherwise) {
  const struct {
    const char* utf8;
    uint8_t char_code;
    uint16_t expected;
  } typed[] = {
      {"\xC3\xA9", 0, 0x00E9},      // é
      {"\xC4\x8D", 0, 0x010D},      // č: its low byte is Return's
      {"\xE2\x80\xA6", 0, 0x2026},  // …
      {"\r", '\r', '\r'},           // Return keeps the key's code
      {"\x01", 'a', 'a'},           // Command-A: the key's own character
      {"", 28, 28},                 // an arrow types nothing
      {"\xC2\x85", 0, 0},           // a C1 control is no text
      {"\xF0\x9F\x96\x8C", 0, 0},   // beyond the Basic Multilingual Plane
      {"\xC3\xA9\xC3\xA9", 0, 0},   // several characters at once
      {"\xE9", 0, 0},               // not UTF-8
  };
  for (const auto& t : typed)
    EXPECT_EQ(typed_key_character(t.utf8, t.char_code), t.expected) << t.utf8;

  EventRecord e;
  e.what = kKeyDownEvent;
  e.message = 'k' | (40 << 8);
  EXPECT_EQ(key_character(e), 'k');
  e.unicode = 0x010D;
  EXPECT_EQ(key_character(e), 0x010D);
  e.unicode = 0;
  e.message = 0x8E;  // é in the default system encoding
  EXPECT_EQ(key_character(e), 0x00E9);
  ASSERT_TRUE(SetSystemEncoding("SHIFT_JIS"));
  EXPECT_EQ(key_character(e), 0);  // a lead byte alone is no character
  ASSERT_TRUE(SetSystemEncoding("MACINTOSH"));
}

TEST(PointerCoalescing, FoldsMouseMotionAndKeepsEveryPenSample) {
  reset_pointer_events_for_tests();
  ASSERT_TRUE(IsMouseCoalescingEnabled());
  Post(kMouseMoved, 1, 1);
  Post(kMouseMoved, 2, 2);
  EXPECT_EQ(PendingPointerEventCount(), 1u);
  reset_pointer_events_for_tests();
  PointerEvent pen;
  pen.kind = kMouseDragged;
  pen.hasLocation = true;
  pen.hasPoint = true;
  pen.tabletEventType = kTabletPoint;
  for (int i = 0; i < 1000; ++i) {
    pen.h = i;
    pen.point.pressure = float(i) / 1000.0f;
    PostPointerEvent(pen);
  }
  // A plain drag after a pen sample does not replace it either.
  Post(kMouseDragged, 5, 5);
  EXPECT_EQ(PendingPointerEventCount(), 1001u);
  reset_pointer_events_for_tests();
}

TEST(UpdateEvents, ComeAfterOtherInputFrontWindowFirstUntilTheUpdateEmptiesTheRegion) {
  reset_events_for_tests();
  reset_windows_for_tests();
  WindowRef back = NewWindow({10, 40, 110, 140}, "back", true, 0, true, true, 0);
  WindowRef front = NewWindow({20, 50, 120, 150}, "front", true, 0, true, true, 0);
  WindowRef hidden = NewWindow({30, 60, 90, 90}, "hidden", false, 0, true, true, 0);
  for (WindowRef w : {back, front, hidden}) InvalWindowRegion(w, Region(w->bounds));
  EventRecord key;
  key.what = kKeyDownEvent;
  PostEvent(key);

  EventRecord e;
  ASSERT_TRUE(wait_next_event(kEveryEvent, 0, nullptr, &e));
  EXPECT_EQ(e.what, kKeyDownEvent);
  ASSERT_TRUE(wait_next_event(kEveryEvent, 0, nullptr, &e));
  EXPECT_EQ(e.what, kUpdateEvent);
  EXPECT_EQ(e.message, reinterpret_cast<uintptr_t>(front));
  // Not drawn: asked again.
  ASSERT_TRUE(wait_next_event(kEveryEvent, 0, nullptr, &e));
  EXPECT_EQ(e.message, reinterpret_cast<uintptr_t>(front));
  BeginUpdate(front);
  EndUpdate(front);
  ASSERT_TRUE(wait_next_event(kEveryEvent, 0, nullptr, &e));
  EXPECT_EQ(e.message, reinterpret_cast<uintptr_t>(back));
  // A mask without updates leaves them waiting.
  EXPECT_FALSE(wait_next_event(uint16_t(1u << kKeyDownEvent), 0, nullptr, &e));
  BeginUpdate(back);
  EndUpdate(back);
  EXPECT_FALSE(wait_next_event(kEveryEvent, 0, nullptr, &e)) << "a hidden window waits";
  reset_windows_for_tests();
}

}  // namespace eventstest

namespace eventstest {

struct TimerLog {
  std::vector<uint32_t> ticks;
  EventLoopTimerRef self = 0;
  bool remove_self = false;
};

void LogTick(void* data) {
  auto* log = static_cast<TimerLog*>(data);
  log->ticks.push_back(bw::platform::TickCount());
  if (log->remove_self) RemoveEventLoopTimer(log->self);
}

// Runs the loop's timer turn at every tick from `from` to `to`.
void RunTicks(uint32_t from, uint32_t to) {
  for (uint32_t t = from; t <= to; ++t) {
    SetVirtualTickCount(t);
    fire_due_event_loop_timers();
  }
}

TEST(RepeatingTimers, TickEveryIntervalKeepPhaseAndStopWhenRemoved) {
  reset_events_for_tests();
  SetVirtualTickCount(100);
  TimerLog log;
  log.self = InstallEventLoopTimer(1.0, 1.0, &LogTick, &log);
  EXPECT_EQ(ticks_until_next_event_loop_timer(), 60u);
  RunTicks(100, 250);
  EXPECT_EQ(log.ticks, (std::vector<uint32_t>{160, 220}));
  RemoveEventLoopTimer(log.self);
  RunTicks(251, 400);
  EXPECT_EQ(log.ticks.size(), 2u);
  EXPECT_EQ(pending_event_loop_timer_count(), 0u);
  ClearVirtualTickCount();
}

TEST(RepeatingTimers, ALateLoopGetsOneTickNotABurstAndATimerMayRemoveItself) {
  reset_events_for_tests();
  SetVirtualTickCount(0);
  TimerLog late;
  InstallEventLoopTimer(0.1, 0.1, &LogTick, &late);  // 6 ticks
  SetVirtualTickCount(50);
  fire_due_event_loop_timers();
  fire_due_event_loop_timers();
  EXPECT_EQ(late.ticks, (std::vector<uint32_t>{50}));
  EXPECT_EQ(ticks_until_next_event_loop_timer(), 6u);

  TimerLog once;
  once.remove_self = true;
  once.self = InstallEventLoopTimer(0.0, 0.0, &LogTick, &once);  // interval held at 1 tick
  RunTicks(50, 60);
  EXPECT_EQ(once.ticks, (std::vector<uint32_t>{50}));
  EXPECT_EQ(pending_event_loop_timer_count(), 1u);
  ClearVirtualTickCount();
}

TEST(Clock, MicrosecondsFollowTheVirtualTicks) {
  SetVirtualTickCount(90);
  EXPECT_EQ(Microseconds(), 1500000u);
  ClearVirtualTickCount();
  const uint64_t a = Microseconds();
  EXPECT_LE(a, Microseconds());
}

}  // namespace eventstest
