#include "app/framework/mac/PalettePeer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/mac/frameworkmac_wiring.h"
#include "peer_test_host.h"
#include "platform/os/clock.h"
#include "platform/toolbox/cursor.h"
#include "platform/toolbox/theme.h"
#include "platform/toolbox/window_classes.h"

namespace peertest {

namespace bp = bw::platform;
namespace cg = bw::platform::cg;
namespace db = Quarn::Brushwerk::DataBinding;
using Op = cg::RecordedOperation;

// Remembers the notices it hears.
class HeardPalette : public mac::Palette {
 public:
  using mac::Palette::Palette;
  void OnNotify(const std::string& name, fw::NotifyArguments& arguments) override {
    names.push_back(name);
    mac::Palette::OnNotify(name, arguments);
  }
  std::vector<std::string> names;
};

class PalettePeer : public ::testing::Test {
 protected:
  void SetUp() override {
    install_frameworkmac_services();
    bp::SetVirtualTickCount(1000);
  }
  void TearDown() override {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) delete *it;
    bp::ClearVirtualTickCount();
  }
  template <typename T = mac::Palette>
  T* Palette(Attributes attributes) {
    T* palette = Make<T>(nullptr, attributes);
    made_.push_back(palette);
    return palette;
  }
  static std::array<int, 4> Content(bp::WindowRef window) {
    QDRect r{};
    bp::GetWindowBounds(window, bp::kWindowContentRgn, &r);
    return Edges(r);
  }
  // Moves the virtual clock on by `ticks` and runs the timers that are due.
  static void Wait(uint32_t ticks) {
    bp::SetVirtualTickCount(bp::TickCount() + ticks);
    bp::fire_due_event_loop_timers();
  }
  static bp::OSStatus SendWindowEvent(mac::Palette* palette, uint32_t event_class, uint32_t kind,
                                      uint32_t name = 0, uint32_t type = 0, size_t size = 0,
                                      const void* data = nullptr) {
    bp::EventRef event = nullptr;
    bp::CreateEvent(event_class, kind, &event);
    if (name != 0) bp::SetEventParameter(event, name, type, size, data);
    const bp::OSStatus status =
        bp::SendEventToEventTarget(event, bp::GetWindowEventTarget(palette->GetWindow()));
    bp::ReleaseEvent(event);
    return status;
  }
  std::vector<fw::IFrameworkObject*> made_;
};

TEST_F(PalettePeer, TitledOrFramelessFloatingWindowWithItsContentView) {
  Attributes none;
  auto* made = fw::ObjectFactory().CreateChildObjects("palette", nullptr, none);
  // The factory keeps the top-level objects it made.
  auto* plain = dynamic_cast<mac::Palette*>(made);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(plain->GetWindow(), nullptr);
  EXPECT_EQ(plain->GetWindow()->window_class, bp::kFloatingWindowClass);
  EXPECT_EQ(bp::window_title_bar_height(plain->GetWindow()), 0);
  EXPECT_EQ(plain->GetWindow()->theme_background, bp::kThemeBrushDialogBackgroundActive);
  EXPECT_EQ(plain->GetControl(), plain->GetHIView());
  EXPECT_EQ(plain->GetPreferredWidth(), 48);
  EXPECT_EQ(plain->GetPreferredHeight(), 44);

  auto* titled = Palette({{"x", "200"},
                          {"y", "150"},
                          {"width", "80"},
                          {"height", "60"},
                          {"caption", "Colours"},
                          {"style", "caption:true;resize:true;"}});
  bp::WindowRef w = titled->GetWindow();
  EXPECT_EQ(w->title, "Colours");
  EXPECT_TRUE(w->has_close_box);
  int32_t floating_title = 0;
  bp::GetThemeMetric(bp::kThemeMetricFloatingTitleBarHeight, &floating_title);
  EXPECT_EQ(bp::window_title_bar_height(w), floating_title) << "the floating window's own bar";
  EXPECT_NE(bp::GetWindowAttributes(w) & bp::kWindowLiveResizeAttribute, 0u);
  EXPECT_EQ(Content(w), (std::array<int, 4>{150, 200, 210, 280}));
  bp::cg::CGRect frame{};
  bp::HIViewGetFrame(titled->GetHIView(), &frame);
  EXPECT_EQ(frame.size.width, 80);
  EXPECT_EQ(frame.size.height, 60);
}

// The application runs full screen ("FullScreenMode" is on by default), so
// the screen origin is the main display's corner: put it at (0, 22).
void OffsetMainScreen() {
  bp::SetHeadlessScreen({0, 22, 1024, 790}, 72);
}

TEST_F(PalettePeer, ChildPalettesSitAtTheScreenOriginUntilABareSetBounds) {
  OffsetMainScreen();
  auto* child = Palette({{"x", "10"},
                         {"y", "20"},
                         {"width", "50"},
                         {"height", "40"},
                         {"style", "force-child:true;caption:true;"}});
  EXPECT_EQ(bp::window_title_bar_height(child->GetWindow()), 0);
  EXPECT_EQ(Content(child->GetWindow()), (std::array<int, 4>{42, 10, 82, 60}));
  child->SetBounds(10, 20, Quarn::Brushwerk::Utility::kUnsetLength, 40);
  EXPECT_EQ(Content(child->GetWindow()), (std::array<int, 4>{20, 10, 60, 60}))
      << "moved without the origin, its size kept";
  child->Relayout();
  EXPECT_EQ(Content(child->GetWindow()), (std::array<int, 4>{42, 10, 82, 60}));
}

TEST_F(PalettePeer, WindowBoundsChangesAreWrittenBackWithoutDrift) {
  OffsetMainScreen();
  const QDRect current{200, 300, 290, 450};
  struct {
    const char* style;
    int32_t y;
  } cases[] = {{"resize:true;", 200},
               {"resize:true;force-child:true;", 200 - bp::kMenuBarHeight},
               // A title-bar drag moves a palette that cannot be resized too.
               {"caption:true;", 200},
               {"", 200}};
  for (const auto& c : cases) {
    auto* p = Palette({{"width", "50"}, {"height", "40"}, {"style", c.style}});
    EXPECT_EQ(SendWindowEvent(p, bp::kEventClassWindow, bp::kEventWindowBoundsChanged,
                              bp::kEventParamCurrentBounds, bp::typeQDRectangle, sizeof current,
                              &current),
              bp::kEventNotHandledErr);
    const fw::IFrameworkObject::Rect r = p->GetBounds();
    EXPECT_EQ(r.x, 300) << c.style;
    EXPECT_EQ(r.y, c.y) << c.style;
    EXPECT_EQ(r.width, 150) << c.style;
    EXPECT_EQ(r.height, 90) << c.style;
    // The next layout keeps the window where the user put it.
    p->Relayout();
    EXPECT_EQ(Content(p->GetWindow())[0], 200) << c.style;
    EXPECT_EQ(Content(p->GetWindow())[1], 300) << c.style;
    // Without the bounds, nothing changes.
    SendWindowEvent(p, bp::kEventClassWindow, bp::kEventWindowBoundsChanged);
    EXPECT_EQ(p->GetBounds().width, 150);
  }
}

TEST_F(PalettePeer, OnlyAMoveablePaletteFollowsBackgroundDrags) {
  const QDPoint delta{-3, 5};
  for (bool moveable : {false, true}) {
    auto* p = Palette({{"x", "100"},
                       {"y", "100"},
                       {"width", "50"},
                       {"height", "40"},
                       {"style", moveable ? "moveable:true;" : ""}});
    SendWindowEvent(p, bp::kEventClassMouse, bp::kEventMouseDragged, bp::kEventParamMouseDelta,
                    bp::typeQDPoint, sizeof delta, &delta);
    EXPECT_EQ(p->GetBounds().x, moveable ? 105 : 100);
    EXPECT_EQ(p->GetBounds().y, moveable ? 97 : 100);
    EXPECT_EQ(Content(p->GetWindow())[1], moveable ? 105 : 100);
  }
}

TEST_F(PalettePeer, MouseMovesShowTheArrowAndPressesReachTheApplication) {
  auto* p = Palette({{"width", "50"}, {"height", "40"}});
  bp::SetCurrentCursor(7, bp::StandardArrowCursor());
  SendWindowEvent(p, bp::kEventClassMouse, bp::kEventMouseMoved);
  EXPECT_EQ(bp::CurrentCursorId(), -1);

  static int presses = 0;
  presses = 0;
  const auto count = [](bp::EventHandlerCallRef, bp::EventRef, void*) -> bp::OSStatus {
    ++presses;
    return bp::kNoErr;
  };
  const bp::EventTypeSpec press{bp::kEventClassMouse, bp::kEventMouseDown};
  bp::EventHandlerRef handler = 0;
  bp::InstallEventHandler(bp::GetApplicationEventTarget(), count, 1, &press, nullptr, &handler);
  EXPECT_EQ(SendWindowEvent(p, bp::kEventClassMouse, bp::kEventMouseDown), bp::kEventNotHandledErr);
  EXPECT_EQ(presses, 1);
  bp::RemoveEventHandler(handler);
}

TEST_F(PalettePeer, AutoHidesWhenAnotherFloatingWindowComesForwardOrTheFocusMoves) {
  db::DataSource<int32_t> focus{"painting-focus-count", 3, false};
  auto* p = Palette({{"width", "50"}, {"height", "40"}, {"style", "auto-hide:true;"}});
  p->Show();
  EXPECT_TRUE(p->HasAutoHideTimer());
  Wait(12);
  EXPECT_TRUE(p->IsVisible()) << "opening does not count as a focus change";

  focus.SetValue(4);
  Wait(6);
  EXPECT_FALSE(p->IsVisible());
  EXPECT_FALSE(bp::IsWindowVisible(p->GetWindow()));
  EXPECT_FALSE(p->HasAutoHideTimer());

  p->Show();
  Wait(6);
  ASSERT_TRUE(p->IsVisible());
  bp::WindowRef other = nullptr;
  const QDRect r{0, 0, 10, 10};
  bp::CreateNewWindow(bp::kFloatingWindowClass, 0, &r, &other);
  bp::ShowWindow(other);
  EXPECT_TRUE(p->IsVisible()) << "not before the tick";
  Wait(6);
  EXPECT_FALSE(p->IsVisible());
  EXPECT_EQ(bp::pending_event_loop_timer_count(), 0u);
  bp::DisposeWindow(other);
}

TEST_F(PalettePeer, OnlyAnAutoHidingPaletteIsBroughtForwardWhenShown) {
  for (bool auto_hide : {false, true}) {
    auto* p = Palette({{"style", auto_hide ? "auto-hide:true;" : ""}});
    const QDRect r{0, 0, 10, 10};
    bp::WindowRef later = nullptr;
    bp::CreateNewWindow(bp::kDocumentWindowClass, 0, &r, &later);
    p->Show();
    EXPECT_EQ(bp::WindowOrder().front() == p->GetWindow(), auto_hide);
    p->Hide();
    bp::DisposeWindow(later);
  }
}

TEST_F(PalettePeer, TheCloseBoxHidesThroughTheFrameworkAndKeepsTheWindow) {
  auto* p = Palette<HeardPalette>({{"caption", "Tools"}, {"style", "caption:true;"}});
  p->Show();
  p->names.clear();
  EXPECT_EQ(SendWindowEvent(p, bp::kEventClassWindow, bp::kEventWindowClose), bp::kNoErr);
  EXPECT_FALSE(p->IsVisible());
  EXPECT_FALSE(bp::IsWindowVisible(p->GetWindow()));
  EXPECT_EQ(p->names, std::vector<std::string>{"palette-visibility-change"});
  // The window is still the palette's to use.
  p->SetBounds(5, 30, 60, 50);
  p->Show();
  EXPECT_TRUE(bp::IsWindowVisible(p->GetWindow()));
}

TEST_F(PalettePeer, ApplicationRefreshRedrawsAndStillReachesTheFramework) {
  auto* p = Palette<HeardPalette>({});
  const uint32_t before = p->GetHIView()->redraw_requests;
  fw::ObjectFactory().BroadcastToObjects("application-refresh");
  EXPECT_GT(p->GetHIView()->redraw_requests, before);
  EXPECT_EQ(p->names.back(), "application-refresh");
}

TEST_F(PalettePeer, DrawsBackgroundGradientAndBorderSides) {
  struct Case {
    Attributes attributes;
    size_t fills, segments;
    double line_width;
  } cases[] = {
      {{{"width", "40"}, {"height", "30"}, {"color", "background:00336699;"}}, 0, 0, 1},
      {{{"width", "40"}, {"height", "30"}, {"color", "background:ff336699;"}}, 1, 0, 1},
      {{{"width", "40"},
        {"height", "30"},
        {"color", "background:00000000;"},
        {"style", "border:thick,top,left,bottom,right;"}},
       0,
       4,
       3},
  };
  for (const Case& c : cases) {
    auto* p = Palette(c.attributes);
    cg::Context context(60, 60);
    context.RecordOperations(true);
    EXPECT_EQ(p->Draw(&context), bp::kEventNotHandledErr);
    size_t fills = 0;
    std::vector<Op> ops;
    for (const Op& op : context.Operations()) {
      fills += op.kind == Op::kFillRect;
      if (op.kind != Op::kStrokeSegment) continue;
      ops.push_back(op);
      EXPECT_EQ(op.line_width, c.line_width);
    }
    EXPECT_EQ(fills, c.fills);
    ASSERT_EQ(ops.size(), c.segments);
    if (ops.size() == 4) {
      // Bottom and right lie one line width inside; top and left on the edge.
      EXPECT_DOUBLE_EQ(ops[0].y, 27);
      EXPECT_DOUBLE_EQ(ops[1].y, 0);
      EXPECT_DOUBLE_EQ(ops[2].x, 0);
      EXPECT_DOUBLE_EQ(ops[3].x, 37);
    }
  }
}

TEST_F(PalettePeer, AGradientFillsTheViewFromTopToBottom) {
  auto* p = Palette({{"width", "20"},
                     {"height", "20"},
                     {"color", "gradient-one:ffff0000;gradient-two:ff0000ff;"}});
  cg::Context context(20, 20);
  p->Draw(&context);
  EXPECT_LT(context.PixelAt(10, 0) & 0xFF, 0x10u) << "red at the top";
  EXPECT_GT(context.PixelAt(10, 19) & 0xFF, 0xE0u) << "blue at the bottom";
}

}  // namespace peertest
