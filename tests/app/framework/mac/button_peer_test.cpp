#include "app/framework/mac/ButtonPeer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/databinding/SharedNames.h"
#include "peer_test_host.h"
#include "platform/os/clock.h"
#include "platform/toolbox/cg/context.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/theme.h"

namespace peertest {

namespace bp = bw::platform;
namespace db = Quarn::Brushwerk::DataBinding;

// The peer with its framework phases written down.
class Recorded : public mac::Button {
 public:
  using Button::Button;
  void HandleClick() override { Note("click"), Button::HandleClick(); }
  void HandleDoubleClick() override { Note("double"), Button::HandleDoubleClick(); }
  void HandleMouseDown() override { Note("press"), Button::HandleMouseDown(); }
  void HandleMouseUp() override { Note("release"), Button::HandleMouseUp(); }
  void HandleDrag() override { Note("drag"), Button::HandleDrag(); }
  void HandleHoldTimer() override {
    Note("hold@" + std::to_string(bp::TickCount() * 1000 / 60));
    Button::HandleHoldTimer();
  }
  void Note(const std::string& what) { heard.push_back(what); }
  std::vector<std::string> heard;
};

using Heard = std::vector<std::string>;

Attributes Iconic(Attributes more = {}) {
  Attributes a{
      {"image-button-type", "iconic"}, {"x", "10"}, {"y", "20"}, {"width", "40"}, {"height", "30"}};
  for (auto& [k, v] : more) a[k] = v;
  return a;
}

// Desktop coordinates of a point of the host window's content.
void Down(int32_t h, int32_t v, uint32_t count = 1) {
  bp::SendMouseEvent(bp::kEventMouseDown, kContentLeft + h, kContentTop + v, count, 0);
}
void Up(int32_t h, int32_t v) {
  bp::SendMouseEvent(bp::kEventMouseUp, kContentLeft + h, kContentTop + v, 1, 0);
}
void DragTo(int32_t h, int32_t v) {
  bp::PointerEvent e;
  e.kind = bp::kMouseDragged;
  e.hasLocation = true;
  e.h = kContentLeft + h;
  e.v = kContentTop + v;
  bp::PostPointerEvent(e);
}
// Moves the virtual clock on tick by tick, firing the timers that fall due.
void WaitMs(uint32_t ms) {
  for (uint32_t i = 0; i < ms * 60 / 1000; ++i) {
    bp::SetVirtualTickCount(bp::TickCount() + 1);
    bp::fire_due_event_loop_timers();
  }
}

class ButtonPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    bp::SetVirtualTickCount(0);
    bp::SetMouseCoalescingEnabled(false);
  }
  void TearDown() override { bp::ClearVirtualTickCount(); }
  Host host;
};

TEST_F(ButtonPeer, ChoosesItsControlByKind) {
  struct Case {
    const char* type;
    bp::ControlKind kind;
  } cases[] = {{"iconic", bp::ControlKind::kUserPane},
               {"pushbutton", bp::ControlKind::kPushButton},
               {"touchsmart", bp::ControlKind::kBevelButton},
               {"", bp::ControlKind::kBevelButton}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    auto* b = Make<mac::Button>(&host, {{"image-button-type", c.type}});
    ASSERT_NE(b->GetControl(), nullptr);
    EXPECT_EQ(b->GetControl()->kind, c.kind);
    EXPECT_TRUE(bp::IsControlVisible(b->GetControl()));
    EXPECT_EQ(bp::GetControlReference(b->GetControl()), reinterpret_cast<uintptr_t>(b));
    if (c.kind == bp::ControlKind::kBevelButton) {
      EXPECT_EQ(b->GetControl()->graphic_alignment, bp::kControlBevelButtonAlignCenter);
    }
  }
  int32_t height = 0;
  bp::GetThemeMetric(bp::kThemeMetricPushButtonHeight, &height);
  EXPECT_EQ(mac::Button::GetPushButtonSize(),
            (Quarn::Brushwerk::Utility::Size{int32_t(3.5 * height), height}));
}

TEST_F(ButtonPeer, AToggleBevelShowsItsPushedStateButAUserPaneNever) {
  auto* bevel = Make<mac::Button>(&host, {{"behaviour", "toggle"}, {"default-pushed", "true"}});
  bevel->Refresh();
  EXPECT_EQ(bp::GetControl32BitValue(bevel->GetControl()), 1);
  auto* pane =
      Make<mac::Button>(&host, Iconic({{"behaviour", "toggle"}, {"default-pushed", "true"}}));
  pane->Refresh();
  EXPECT_EQ(bp::GetControl32BitValue(pane->GetControl()), 0);
}

TEST_F(ButtonPeer, KeepsItsControlSquareAndAnUnsetSizeOnlyMoves) {
  auto* b =
      Make<mac::Button>(&host, {{"constrain-square", "true"}, {"image-button-type", "iconic"}});
  b->SetBounds(0, 0, 40, 20);
  EXPECT_EQ(Edges(b->GetControl()->bounds), Edges(QDRect{0, 10, 20, 30}));
  b->SetBounds(5, 7, Quarn::Brushwerk::Utility::kUnsetLength, 20);
  EXPECT_EQ(Edges(b->GetControl()->bounds), Edges(QDRect{7, 15, 27, 35}));
}

TEST_F(ButtonPeer, WithoutANativeParentMakesNoControlAndKeepsWorking) {
  auto* plain = new fw::Object(&host);  // owned by the host
  const size_t before = mac::peers_without_native_parent();
  auto* b = Make<Recorded>(plain, {{"image-button-type", "pushbutton"}});
  EXPECT_EQ(b->GetControl(), nullptr);
  EXPECT_EQ(mac::peers_without_native_parent(), before + 1);
  b->SetBounds(1, 2, 3, 4);
  b->Hide();
  b->Disable();
  b->Refresh();
}

TEST_F(ButtonPeer, APushButtonClicksOnlyWhenReleasedInside) {
  auto* b = Make<Recorded>(&host, {{"image-button-type", "pushbutton"},
                                   {"x", "10"},
                                   {"y", "20"},
                                   {"width", "70"},
                                   {"height", "20"}});
  Down(20, 25);
  EXPECT_EQ(b->heard, (Heard{"release", "click"}));
  b->heard.clear();
  DragTo(200, 200);
  Up(200, 200);
  Down(20, 25);
  EXPECT_TRUE(b->heard.empty());
}

TEST_F(ButtonPeer, TurnsUserPanePressesIntoClicksDragsAndDoubleClicks) {
  struct Case {
    const char* what;
    int32_t move;
    uint32_t count;
    Heard heard;
  } cases[] = {
      {"press and release", 0, 1, {"press", "release", "click"}},
      {"a move of 10 pixels", 10, 1, {"drag"}},
      {"a move of 9 pixels", 9, 1, {"press", "release", "click"}},
      {"a double click", 0, 2, {"double"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* b = Make<Recorded>(&host, Iconic({{"behaviour", "drag-drop"}}));
    if (c.move != 0) DragTo(15 + c.move, 25);
    Down(15, 25, c.count);
    Up(15 + c.move, 25);
    EXPECT_EQ(b->heard, c.heard);
    Destroy(b);
  }
}

TEST_F(ButtonPeer, AUserPaneHoversWhileTheMouseIsOverItsRectangle) {
  auto* b = Make<mac::Button>(&host, Iconic());
  bp::SendMouseEvent(bp::kEventMouseMoved, kContentLeft + 15, kContentTop + 25, 0, 0);
  EXPECT_EQ(b->GetVisualState(), fw::Button::kStateHover);
  bp::SendMouseEvent(bp::kEventMouseMoved, kContentLeft + 60, kContentTop + 25, 0, 0);
  EXPECT_EQ(b->GetVisualState(), fw::Button::kStateNormal);
}

TEST_F(ButtonPeer, AReleaseAfterAPressElsewhereIsNoClick) {
  auto* b = Make<Recorded>(&host, Iconic());
  Down(15, 25);
  Up(300, 250);
  b->heard.clear();
  Up(15, 25);
  EXPECT_TRUE(b->heard.empty());
}

TEST_F(ButtonPeer, HoldsOnceOrRepeatsAndAHeldPressIsNoClick) {
  auto* once = Make<Recorded>(&host, Iconic({{"hold-time", "500"}, {"interval-time", "0"}}));
  Down(15, 25);
  WaitMs(600);
  Up(15, 25);
  EXPECT_EQ(once->heard, (Heard{"press", "hold@500", "release"}));
  Destroy(once);

  bp::SetVirtualTickCount(0);
  auto* repeats = Make<Recorded>(&host, Iconic({{"hold-time", "500"}, {"interval-time", "100"}}));
  Down(15, 25);
  WaitMs(950);
  Up(15, 25);
  EXPECT_EQ(repeats->heard, (Heard{"press", "hold@500", "hold@600", "hold@700", "hold@800",
                                   "hold@900", "release"}));
  EXPECT_EQ(bp::pending_event_loop_timer_count(), 0u);
  // The next press clicks again.
  repeats->heard.clear();
  Down(15, 25);
  Up(15, 25);
  EXPECT_EQ(repeats->heard, (Heard{"press", "release", "click"}));
}

TEST_F(ButtonPeer, AClickCountsThePaintingFocusUnlessItRetainsFocus) {
  db::DataSource<int32_t> source(db::kSourcePaintingFocusCount, 0, false);
  auto* focus = &source;
  const int32_t start = focus->GetValue();
  auto* plain = Make<mac::Button>(&host, Iconic());
  Down(15, 25);
  Up(15, 25);
  EXPECT_EQ(focus->GetValue(), start + 1);
  Destroy(plain);
  Make<mac::Button>(&host, Iconic({{"behaviour", "retain-focus"}}));
  Down(15, 25);
  Up(15, 25);
  EXPECT_EQ(focus->GetValue(), start + 1);
}

TEST_F(ButtonPeer, DrawsTheMacBackgroundOverTheLayoutBackground) {
  struct Case {
    const char* mac_bg;
    double alpha;
  } cases[] = {{"00ff0000", 1.0}, {"ff00ff00", 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mac_bg);
    auto* b = Make<mac::Button>(&host, Iconic({{"bg-color", "0xff0000ff"},
                                               {"mac-bg-color", c.mac_bg},
                                               {"image-button-type", "iconic show-border"}}));
    bp::cg::Context context(40, 30);
    context.RecordOperations(true);
    bp::EventRef draw = nullptr;
    bp::CreateEvent(bp::kEventClassControl, bp::kEventControlDraw, &draw);
    bp::cg::Context* ref = &context;
    bp::SetEventParameter(draw, bp::kEventParamCGContextRef, bp::typeCGContextRef, ref);
    EXPECT_EQ(bp::SendEventToEventTarget(draw, bp::GetControlEventTarget(b->GetControl())),
              bp::kNoErr);
    bp::ReleaseEvent(draw);
    const auto& ops = context.Operations();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].kind, bp::cg::RecordedOperation::kFillRect);
    EXPECT_EQ(ops[0].width, 40);
    EXPECT_EQ(ops[0].height, 30);
    EXPECT_EQ(ops[0].color.alpha, c.alpha);
    EXPECT_EQ(ops[0].color.red, c.alpha);
    EXPECT_EQ(ops[0].color.blue, 0.0);
    EXPECT_EQ(ops[1].kind, bp::cg::RecordedOperation::kStrokeRect);
    EXPECT_EQ(ops[1].line_width, 1.5);
    EXPECT_EQ(ops[1].color.alpha, 1.0);
    Destroy(b);
  }
}

}  // namespace peertest
