// The fading of animated window types on the virtual clock: the alpha timer
// and its flags, show, hide, hover and the stroke durations, and the resting
// alpha the layout attributes give.
#include "app/windows/AnimatedWindowType.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/databinding/SharedNames.h"
#include "app/windows/CustomWindow.h"
#include "app/windows/WindowTypes.h"
#include "platform/os/clock.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/events.h"

namespace fw = Quarn::Brushwerk::Framework;
namespace db = Quarn::Brushwerk::DataBinding;
namespace bp = bw::platform;

namespace animated_window_type_test {
namespace {

using Attributes = std::map<std::string, std::string>;

bool& NextPinned() {
  static bool pinned = true;
  return pinned;
}

class FadingType : public fw::CustomTypeWithAnimation {
 public:
  explicit FadingType(fw::CustomWindow* window)
      : CustomTypeWithAnimation(window), pinned_(NextPinned()) {}
  bool IsPinned() override { return pinned_; }
  Size GetDefaultSize() override { return {200, 100}; }
  Size GetMaximumSize() override { return {300, 200}; }
  Size GetMinimumSize() override { return {50, 50}; }
  bool FrameChanged(bool force) override { return force; }
  int8_t HitTest(const fw::Point&) override { return fw::kPartNone; }
  Rect GetFrameRect() override { return {}; }
  Rect GetLocalBounds() override { return {}; }
  int8_t HitTestFrame(const fw::Point&) override { return fw::kPartNone; }

 private:
  bool pinned_;
};

// Keeps every alpha put on the platform window.
class FadingWindow : public fw::CustomWindow {
 public:
  using CustomWindow::CustomWindow;
  void SetCursorForPart(int8_t) override {}
  void Invalidate() override {}
  void ApplyAlpha() override { applied.push_back(GetAlpha()); }
  void ShowPlatformWindow() override {
    shown = true;
    SetAlpha(0, true);
  }
  void HidePlatformWindow() override { shown = false; }
  FadingType* Type() { return static_cast<FadingType*>(GetType()); }

  std::vector<float> applied;
  bool shown = false;
};

class AnimatedType : public ::testing::Test {
 protected:
  void SetUp() override {
    NextPinned() = true;
    bp::DisplayInfo d;
    d.bounds = {0, 0, 1440, 900};
    d.work_area = d.bounds;
    d.main = true;
    bp::SetHeadlessDisplays({d});
    bp::SetVirtualTickCount(now_);
  }
  void TearDown() override { bp::ClearVirtualTickCount(); }

  // Loading shows a window that has no visibility source.
  std::unique_ptr<FadingWindow> Make(Attributes attributes = {}, bool loaded = true) {
    attributes["type"] = "Fading";
    auto window = std::make_unique<FadingWindow>(nullptr);
    window->ReadLayoutAttributes(attributes);
    window->ResolveUnsetBounds();
    window->Create();
    if (loaded) window->Notify(db::kEventApplicationLoaded);
    return window;
  }

  // Ticks of the virtual clock, each followed by the loop's due timers.
  void Advance(uint32_t ticks) {
    for (uint32_t i = 0; i < ticks; ++i) {
      bp::SetVirtualTickCount(++now_);
      bp::fire_due_event_loop_timers();
    }
  }

  // Ticks until the alpha animation has ended (at most `limit`).
  uint32_t TicksToFinish(FadingWindow& window, uint32_t limit = 200) {
    uint32_t ticks = 0;
    while (window.Type()->GetAlphaAnimation().IsRunning() && ticks < limit) {
      Advance(1);
      ++ticks;
    }
    return ticks;
  }

  uint32_t now_ = 6000;
  fw::TypeCreator<FadingType> creator_{"Fading"};
};

// An owner of a bare timer: what reached its members.
struct Owner {
  bool Step(float value) {
    steps.push_back(value);
    return true;
  }
  void Finish(float value) { finishes.push_back(value); }
  std::vector<float> steps;
  std::vector<float> finishes;
};
using OwnerTimer = fw::AnimationTimer<Owner, float>;

TEST_F(AnimatedType, ZeroDurationFinishesAtOnceOnlyWithTheDispatcherFlag) {
  struct Case {
    uint32_t flags;
    size_t timersAfterStart;
    size_t finishesAfterStart;
  };
  // The pointer watcher's own timer may be running.
  const size_t base = bp::pending_event_loop_timer_count();
  for (const Case& c : {Case{2, 0, 1}, Case{0, 1, 0}, Case{3, 0, 1}}) {
    Owner owner;
    OwnerTimer timer(c.flags, &Owner::Step, &Owner::Finish, &owner);
    timer.Start(0.0f, 0.5f, 0.0f);
    EXPECT_EQ(bp::pending_event_loop_timer_count(), base + c.timersAfterStart) << c.flags;
    EXPECT_EQ(owner.finishes.size(), c.finishesAfterStart) << c.flags;
    Advance(3);
    // Whichever way, the end value arrives exactly once and no step runs.
    ASSERT_EQ(owner.finishes.size(), 1u) << c.flags;
    EXPECT_EQ(owner.finishes[0], 0.5f);
    EXPECT_TRUE(owner.steps.empty());
    EXPECT_EQ(bp::pending_event_loop_timer_count(), base);
  }
}

TEST_F(AnimatedType, TimerStepsInterpolateAndRestartingAbandonsTheFinish) {
  const size_t base = bp::pending_event_loop_timer_count();
  Owner owner;
  OwnerTimer timer(2, &Owner::Step, &Owner::Finish, &owner);
  timer.Start(1.0f, 3.0f, 0.5f);  // 30 ticks
  Advance(15);
  // One step every 2 ticks, linear in the time since the start.
  ASSERT_EQ(owner.steps.size(), 7u);
  EXPECT_NEAR(owner.steps.front(), 1.0f + 2.0f * 2 / 30, 1e-5);
  EXPECT_NEAR(owner.steps.back(), 1.0f + 2.0f * 14 / 30, 1e-5);
  timer.Start(0.0f, -1.0f, 0.1f);
  EXPECT_TRUE(owner.finishes.empty());
  EXPECT_EQ(bp::pending_event_loop_timer_count(), base + 1);
  Advance(10);
  EXPECT_EQ(owner.finishes, std::vector<float>{-1.0f});
  // A destroyed timer leaves no tick behind.
  timer.Start(0.0f, 1.0f, 1.0f);
  {
    Owner other;
    OwnerTimer gone(2, &Owner::Step, &Owner::Finish, &other);
    gone.Start(0.0f, 1.0f, 1.0f);
  }
  EXPECT_EQ(bp::pending_event_loop_timer_count(), base + 1);
}

TEST_F(AnimatedType, PinnedShowFadesToTheMinimumOverAQuarterSecond) {
  auto window = Make({{"x", "40"}, {"y", "60"}});
  window->applied.clear();
  window->Show();
  EXPECT_TRUE(window->shown);
  EXPECT_FALSE(window->Type()->IsActive());
  const uint32_t ticks = TicksToFinish(*window);
  // 0.25 s is 15 ticks; the timer fires every 2, so the end comes at 16.
  EXPECT_EQ(ticks, 16u);
  ASSERT_GE(window->applied.size(), 3u);
  EXPECT_EQ(window->applied.front(), 0.0f);
  EXPECT_EQ(window->applied.back(), 0.375f);
  for (size_t i = 1; i < window->applied.size(); ++i)
    EXPECT_GT(window->applied[i], window->applied[i - 1]);
  EXPECT_EQ(window->GetBounds().x, 40);
  EXPECT_EQ(window->GetBounds().y, 60);
}

TEST_F(AnimatedType, UnpinnedShowCentresOnThePointerAndFadesToTheMaximum) {
  NextPinned() = false;
  auto window = Make();
  bp::set_last_mouse_location(501, 401);
  window->Show();
  // 300 x 200 around the pointer, the halves truncated.
  EXPECT_EQ(window->GetBounds().x, 351);
  EXPECT_EQ(window->GetBounds().y, 301);
  EXPECT_TRUE(window->Type()->IsActive());
  TicksToFinish(*window);
  EXPECT_EQ(window->GetAlpha(), 0.75f);
}

TEST_F(AnimatedType, HideEndsTransparentAndHiddenAndDeactivateContinuesFromTheAlphaReached) {
  auto window = Make();
  window->Show();
  TicksToFinish(*window);
  window->Type()->Activate();
  TicksToFinish(*window);
  ASSERT_EQ(window->GetAlpha(), 0.75f);
  window->Hide();
  Advance(8);
  const float reached = window->GetAlpha();
  ASSERT_GT(reached, 0.0f);
  ASSERT_LT(reached, 0.75f);
  window->applied.clear();
  window->Type()->Deactivate();
  Advance(2);
  ASSERT_FALSE(window->applied.empty());
  // Upward from the alpha reached, not from 0 or the maximum.
  EXPECT_GT(window->applied.front(), reached);
  EXPECT_LT(window->applied.front(), 0.375f);
  TicksToFinish(*window);
  EXPECT_EQ(window->GetAlpha(), 0.375f);
  EXPECT_TRUE(window->shown);

  window->Hide();
  TicksToFinish(*window);
  EXPECT_EQ(window->GetAlpha(), 0.0f);
  EXPECT_FALSE(window->shown);
}

TEST_F(AnimatedType, AStrokeShortensOneHideAndLengthensTheNextShow) {
  auto window = Make();
  window->Show();
  TicksToFinish(*window);
  window->HideForStroke();
  EXPECT_TRUE(window->Type()->IsHiddenForStroke());
  // 0.1 s: 6 ticks.
  EXPECT_EQ(TicksToFinish(*window), 6u);
  EXPECT_FALSE(window->shown);
  window->RestoreAfterStroke();
  EXPECT_FALSE(window->Type()->IsHiddenForStroke());
  // 1.5 s: 90 ticks; the end at the first tick after.
  EXPECT_EQ(TicksToFinish(*window), 90u);
  EXPECT_EQ(window->GetAlpha(), 0.375f);
  // The next hide is an ordinary one again.
  window->Hide();
  EXPECT_EQ(TicksToFinish(*window), 16u);
}

TEST_F(AnimatedType, AttributesSetAlphasAndDurationsAndTheRestingAlpha) {
  auto window = Make({{"minimum-alpha", "0.5abc"},
                      {"maximum-alpha", "bright"},
                      {"animation-duration-show", "1"},
                      {"animation-duration-hide", ""}},
                     false);
  fw::CustomTypeWithAnimation* type = window->Type();
  EXPECT_EQ(type->GetMinimumAlpha(), 0.5f);
  EXPECT_EQ(type->GetMaximumAlpha(), 0.75f);
  // The resting alpha without the platform window hearing of it.
  EXPECT_EQ(window->GetAlpha(), 0.5f);
  EXPECT_TRUE(window->applied.empty());
  window->Notify(db::kEventApplicationLoaded);
  ASSERT_TRUE(window->shown);
  EXPECT_EQ(TicksToFinish(*window), 60u);
  window->Hide();
  EXPECT_EQ(TicksToFinish(*window), 16u);
}

}  // namespace
}  // namespace animated_window_type_test
