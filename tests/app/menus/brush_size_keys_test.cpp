#include "app/menus/BrushSizeKeys.h"

#include <gtest/gtest.h>

#include "app/menus/wiring.h"
#include "platform/clock.h"
#include "platform/events.h"

namespace {

using namespace Quarn::Brushwerk::Menus;
namespace pm = bw::platform;

struct BrushSizeKeysTest : ::testing::Test {
  static inline int finished = 0;
  void SetUp() override {
    reset_menus_for_tests();
    pm::reset_events_for_tests();
    finished = 0;
  }
  void TearDown() override {
    pm::ClearVirtualTickCount();
    reset_menus_for_tests();
    pm::reset_events_for_tests();
  }
  static void finish() { ++finished; }
  static void at(uint32_t tick) {
    pm::SetVirtualTickCount(tick);
    pm::fire_due_event_loop_timers();
  }
};

TEST_F(BrushSizeKeysTest, APressRestartsTheOneTimer) {
  at(1000);
  restart_brush_size_timer(&finish);
  at(1006);  // 0.1 s later
  restart_brush_size_timer(&finish);
  EXPECT_EQ(pm::pending_event_loop_timer_count(), 1u);
  EXPECT_EQ(pm::ticks_until_next_event_loop_timer(), 15u);
  at(1020);  // 0.25 s after the first press only
  EXPECT_EQ(finished, 0);
  at(1021);  // 0.25 s after the second
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(brush_size_timer().timer, 0u);
  EXPECT_EQ(pm::pending_event_loop_timer_count(), 0u);
  at(2000);
  EXPECT_EQ(finished, 1);
}

TEST_F(BrushSizeKeysTest, TimersFireInDueOrderAcrossTheTickWrap) {
  static int order[3];
  static int fired = 0;
  fired = 0;
  at(UINT32_MAX - 5);
  pm::InstallEventLoopTimer(
      0.2, [](void*) { order[fired++] = 2; }, nullptr);  // 12 ticks
  pm::InstallEventLoopTimer(
      0.05, [](void*) { order[fired++] = 1; }, nullptr);  // 3 ticks
  const pm::EventLoopTimerRef removed = pm::InstallEventLoopTimer(
      0.1, [](void*) { order[fired++] = 9; }, nullptr);
  pm::RemoveEventLoopTimer(removed);
  pm::RemoveEventLoopTimer(removed);
  at(UINT32_MAX - 3);
  EXPECT_EQ(fired, 0);
  at(10);  // past the wrap
  ASSERT_EQ(fired, 2);
  EXPECT_EQ(order[0], 1);
  EXPECT_EQ(order[1], 2);
}

}  // namespace
