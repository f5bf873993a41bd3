#include "platform/toolbox/window_handler.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"
#include "platform/toolbox/window_classes.h"

namespace window_handler_test {

namespace pf = bw::platform;

std::array<int, 4> Edges(const pf::RegionRect& r) {
  return {r.left, r.top, r.right, r.bottom};
}

void PostMouse(uint32_t kind, int32_t h, int32_t v) {
  pf::PointerEvent e;
  e.kind = kind;
  e.hasLocation = true;
  e.h = h;
  e.v = v;
  pf::PostPointerEvent(e);
}

// What the window's handlers hear: the bounds events with their current
// bounds, and the close.
struct Heard {
  std::vector<std::string> events;
  pf::OSStatus close_answer = pf::kEventNotHandledErr;
  pf::OSStatus press_answer = pf::kEventNotHandledErr;
};

pf::OSStatus Listen(pf::EventHandlerCallRef, pf::EventRef event, void* user) {
  auto* heard = static_cast<Heard*>(user);
  const uint32_t kind = pf::GetEventKind(event);
  if (pf::GetEventClass(event) == pf::kEventClassMouse) return heard->press_answer;
  if (kind == pf::kEventWindowClose) {
    heard->events.push_back("close");
    return heard->close_answer;
  }
  QDRect r{};
  uint32_t attributes = 0;
  pf::GetEventParameter(event, pf::kEventParamCurrentBounds, pf::typeQDRectangle, &r);
  pf::GetEventParameter(event, pf::kEventParamAttributes, pf::typeUInt32, &attributes);
  if (kind == pf::kEventWindowBoundsChanged)
    heard->events.push_back(std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                            std::to_string(r.right) + "," + std::to_string(r.bottom) + " " +
                            std::to_string(attributes));
  return pf::kEventNotHandledErr;
}

class StandardWindowHandler : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::SetHeadlessScreen({0, 0, 800, 600}, 0);
    pf::SetMouseCoalescingEnabled(false);
  }
  void TearDown() override {
    pf::reset_windows_for_tests();
    pf::reset_pointer_events_for_tests();
  }
  pf::WindowRef Make(int16_t window_class, uint32_t attributes) {
    const QDRect r = pf::qd_rect(100, 100, 200, 100);
    pf::WindowRef w = nullptr;
    EXPECT_EQ(pf::CreateNewWindow(window_class, attributes, &r, &w), pf::kNoErr);
    pf::ShowWindow(w);
    const pf::EventTypeSpec types[] = {{pf::kEventClassWindow, pf::kEventWindowBoundsChanged},
                                       {pf::kEventClassWindow, pf::kEventWindowClose},
                                       {pf::kEventClassMouse, pf::kEventMouseDown}};
    pf::InstallEventHandler(pf::GetWindowEventTarget(w), Listen, 3, types, &heard, nullptr);
    return w;
  }
  // A press at (h, v), the moves, then the release where the last move went.
  static void Press(pf::WindowRef w, int32_t h, int32_t v,
                    const std::vector<std::array<int32_t, 2>>& moves) {
    for (const auto& m : moves) PostMouse(pf::kMouseDragged, m[0], m[1]);
    const auto& last = moves.empty() ? std::array<int32_t, 2>{h, v} : moves.back();
    PostMouse(pf::kMouseUp, last[0], last[1]);
    pf::SendMouseEventToWindow(w, pf::kEventMouseDown, h, v, 1, 0);
    // What the press left (the release, moves nobody tracked) goes.
    pf::reset_pointer_events_for_tests();
    pf::SetMouseCoalescingEnabled(false);
  }
  Heard heard;
};

TEST_F(StandardWindowHandler, TitleBarDragMovesLiveAndKeepsTheTitleBarReachable) {
  pf::WindowRef w = Make(pf::kFloatingWindowClass, pf::kWindowNoAttributes);
  pf::WindowRef other = Make(pf::kFloatingWindowClass, pf::kWindowNoAttributes);
  ASSERT_EQ(pf::FrontWindow(), other);
  const int32_t title = pf::window_title_bar_height(w);
  const int32_t bar_v = 100 - title / 2;
  Press(w, 150, bar_v, {{160, bar_v + 5}, {180, bar_v + 20}});
  EXPECT_EQ(Edges(w->bounds), (std::array<int, 4>{130, 120, 330, 220}));
  EXPECT_EQ(heard.events, (std::vector<std::string>{"110,105,310,205 9", "130,120,330,220 9"}))
      << "one bounds-changed per move: a drag that moved the origin";
  EXPECT_EQ(pf::FrontWindow(), w) << "the press brought it forward";

  // Dragged up past the menu bar, the title bar stops below it.
  heard.events.clear();
  Press(w, 150, 120 - title / 2, {{150, -200}});
  EXPECT_EQ(w->bounds.top - title, pf::kMenuBarHeight);
}

TEST_F(StandardWindowHandler, GrowBoxResizesWithinTheLimitsLiveOrAtTheRelease) {
  pf::WindowRef w = Make(pf::kFloatingWindowClass,
                         pf::kWindowResizableAttribute | pf::kWindowLiveResizeAttribute);
  const pf::WindowSizeLimit low{150, 60}, high{260, 400};
  ASSERT_EQ(pf::SetWindowResizeLimits(w, &low, &high), pf::kNoErr);
  EXPECT_EQ(pf::SetWindowResizeLimits(w, &high, &low), pf::kParamErr);
  Press(w, 295, 195, {{305, 215}, {400, 100}});
  EXPECT_EQ(heard.events, (std::vector<std::string>{"100,100,310,220 6", "100,100,360,160 6"}))
      << "each move; the second kept to 260 wide, 60 high";
  EXPECT_EQ(Edges(w->bounds), (std::array<int, 4>{100, 100, 360, 160}));

  // Without live resize the window changes once, at the release.
  pf::ChangeWindowAttributes(w, 0, pf::kWindowLiveResizeAttribute);
  heard.events.clear();
  Press(w, 355, 155, {{365, 165}, {375, 175}});
  EXPECT_EQ(heard.events, (std::vector<std::string>{"100,100,360,180 6"}));

  // A window that cannot be resized leaves the corner to its content.
  pf::ChangeWindowAttributes(w, 0, pf::kWindowResizableAttribute);
  heard.events.clear();
  Press(w, 355, 175, {{395, 195}});
  EXPECT_TRUE(heard.events.empty());
  EXPECT_EQ(Edges(w->bounds), (std::array<int, 4>{100, 100, 360, 180}));
}

TEST_F(StandardWindowHandler, CloseBoxSendsTheCloseWhoseDefaultHidesOrDisposes) {
  const int32_t box_h = 100 + pf::kCloseBoxInset + 2;
  pf::WindowRef palette = Make(pf::kFloatingWindowClass, pf::kWindowCloseBoxAttribute);
  const int32_t box_v = 100 - pf::window_title_bar_height(palette) / 2;
  // Released away from the box: nothing.
  Press(palette, box_h, box_v, {{box_h + 100, box_v}});
  EXPECT_TRUE(heard.events.empty());
  // A handler that takes the close keeps the window as it is.
  heard.close_answer = pf::kNoErr;
  Press(palette, box_h, box_v, {});
  EXPECT_EQ(heard.events, (std::vector<std::string>{"close"}));
  EXPECT_TRUE(pf::IsWindowVisible(palette));
  // Left to the standard handler, a palette is hidden, not disposed of.
  heard.close_answer = pf::kEventNotHandledErr;
  Press(palette, box_h, box_v, {});
  EXPECT_FALSE(pf::IsWindowVisible(palette));
  EXPECT_EQ(pf::WindowOrder().size(), 1u);

  pf::WindowRef document = Make(pf::kDocumentWindowClass, pf::kWindowCloseBoxAttribute);
  Press(document, box_h, 100 - pf::window_title_bar_height(document) / 2, {});
  EXPECT_EQ(pf::WindowOrder().size(), 1u) << "a document window is disposed of";
}

TEST_F(StandardWindowHandler, StandsAsideForAHandlerThatTakesThePress) {
  pf::WindowRef w = Make(pf::kFloatingWindowClass, pf::kWindowCloseBoxAttribute);
  heard.press_answer = pf::kNoErr;
  const int32_t bar_v = 100 - pf::window_title_bar_height(w) / 2;
  Press(w, 150, bar_v, {{190, bar_v + 30}});
  Press(w, 100 + pf::kCloseBoxInset + 2, bar_v, {});
  EXPECT_EQ(Edges(w->bounds), (std::array<int, 4>{100, 100, 300, 200}));
  EXPECT_TRUE(heard.events.empty());
  EXPECT_TRUE(pf::IsWindowVisible(w));
}

}  // namespace window_handler_test
