// The custom window over a scripted type and a recording peer: its layout
// attributes, its wait for "application-loaded", its visibility source, the
// content's place by dock, the move and resize drags with their aspect
// rules, the stroke hiding, the modal state and its tracker entry.
#include "app/windows/CustomWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/DataSourceSerializer.h"
#include "app/databinding/SharedNames.h"
#include "app/framework/mac/MouseOverTracker.h"
#include "app/windows/WindowTypes.h"
#include "foundation/TextEncoding.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/events.h"
#include "support/app_alerts.h"

namespace fw = Quarn::Brushwerk::Framework;
namespace db = Quarn::Brushwerk::DataBinding;
namespace ut = Quarn::Brushwerk::Utility;
namespace bp = bw::platform;

namespace custom_window_test {
namespace {

using Attributes = std::map<std::string, std::string>;
using Rect = fw::IFrameworkObject::Rect;

// What the type and the peer were asked, in order.
std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

// What the next scripted type answers.
struct Script {
  ut::Size defaultSize{100, 100};
  ut::Size maximumSize{300, 300};
  ut::Size minimumSize{50, 50};
  Rect frame{0, 0, 100, 100};
  int8_t part = fw::kPartNone;
  bool pinned = false;
};
Script& NextScript() {
  static Script script;
  return script;
}

class ScriptedType : public fw::CustomType {
 public:
  explicit ScriptedType(fw::CustomWindow* window) : CustomType(window), s(NextScript()) {}
  void UpdateSizes() override { SetSizes(s.defaultSize, s.maximumSize, s.minimumSize); }
  Size GetDefaultSize() override { return s.defaultSize; }
  Size GetMaximumSize() override { return s.maximumSize; }
  Size GetMinimumSize() override { return s.minimumSize; }
  void Show() override { Calls().push_back("type show"); }
  void Hide() override { Calls().push_back("type hide"); }
  void Activate() override {
    active = true;
    Calls().push_back("activate");
  }
  void Deactivate() override {
    active = false;
    Calls().push_back("deactivate");
  }
  void SetMinimumAlpha(float alpha) override { minimumAlpha = alpha; }
  bool IsActive() override { return active; }
  bool IsPinned() override { return s.pinned; }
  bool FrameChanged(bool) override {
    Calls().push_back("frame changed");
    return true;
  }
  int8_t HitTest(const fw::Point&) override { return s.part; }
  Rect GetFrameRect() override { return s.frame; }
  Rect GetLocalBounds() override { return s.frame; }
  int8_t HitTestFrame(const fw::Point&) override { return s.part; }
  void SetHiddenForStroke(bool hidden) override {
    Calls().push_back(hidden ? "hidden for stroke" : "shown after stroke");
  }
  void OnMouseDown(const fw::Point&) override { Calls().push_back("type down"); }
  void OnMouseUp(const fw::Point&) override { Calls().push_back("type up"); }

  Script s;
  bool active = false;
  float minimumAlpha = -1;
};

class RecordingWindow : public fw::CustomWindow {
 public:
  using CustomWindow::CustomWindow;
  void SetCursorForPart(int8_t part) override {
    Calls().push_back("cursor " + std::to_string(part));
  }
  void Invalidate() override { Calls().push_back("invalidate"); }
  void ApplyAlpha() override { Calls().push_back("apply alpha"); }
  void ShowPlatformWindow() override { Calls().push_back("platform show"); }
  void HidePlatformWindow() override { Calls().push_back("platform hide"); }
  void DockToScreenEdge() override { Calls().push_back("dock"); }
  ScriptedType* Type() { return static_cast<ScriptedType*>(GetType()); }
};

class CustomWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Calls().clear();
    NextScript() = Script{};
    bp::DisplayInfo d;
    d.bounds = {0, 0, 1440, 900};
    d.work_area = d.bounds;
    d.main = true;
    bp::SetHeadlessDisplays({d});
  }

  // A window through the factory's steps; `children` makes its children.
  std::unique_ptr<RecordingWindow> Make(
      Attributes attributes, const std::function<void(RecordingWindow&)>& children = nullptr) {
    if (attributes.count("type") == 0) attributes["type"] = "Scripted";
    auto window = std::make_unique<RecordingWindow>(nullptr);
    window->ReadLayoutAttributes(attributes);
    window->ResolveUnsetBounds();
    window->Create();
    if (children) children(*window);
    window->ApplyInitialState();
    Calls().clear();
    return window;
  }

  static void Loaded(RecordingWindow& window) { window.Notify(db::kEventApplicationLoaded); }

  fw::TypeCreator<ScriptedType> creator_{"Scripted"};
};

TEST_F(CustomWindowTest, AttributesSetAlphaAspectRatioAndGuid) {
  struct Case {
    const char* aspect;
    int32_t mode;
  };
  for (const Case& c : {Case{"square", 1}, Case{"fixed", 2}, Case{"fixed-auto", 3},
                        Case{"Square", 0}, Case{"", 0}, Case{"circle", 0}}) {
    auto window = Make({{"aspect", c.aspect}});
    EXPECT_EQ(window->GetAspectMode(), c.mode) << c.aspect;
  }
  auto window = Make({{"alpha", "0.4"}, {"default-aspect-ratio", "1.5"}});
  EXPECT_FLOAT_EQ(window->GetAlpha(), 0.4f);
  EXPECT_FLOAT_EQ(window->GetAspectRatio(), 1.5f);
  EXPECT_EQ(window->GetMetricsHolder(), nullptr);  // no guid, nothing saved
  // The content starts at the default size in a platform window of the
  // maximum size.
  EXPECT_EQ(window->GetContentWidth(), 100);
  EXPECT_EQ(window->GetBounds().width, 300);
  EXPECT_EQ(window->GetSpacingX(), 1);  // 100 x 0.018, truncated
  auto defaults = Make({{"alpha", ""}, {"default-aspect-ratio", ""}});
  EXPECT_FLOAT_EQ(defaults->GetAlpha(), 1.0f);
  EXPECT_FLOAT_EQ(defaults->GetAspectRatio(), 1.0f);
}

TEST_F(CustomWindowTest, CenterPlacesTheWindowOnEitherCoordinate) {
  NextScript().maximumSize = {201, 101};
  auto x_only = Make({{"center", "x=300"}, {"y", "40"}});
  EXPECT_EQ(x_only->GetBounds().x, 200);
  EXPECT_EQ(x_only->GetBounds().y, 40);
  auto both = Make({{"center", "y=50%h"}, {"x", "7"}});
  EXPECT_EQ(both->GetBounds().x, 7);
  EXPECT_EQ(both->GetBounds().y, 400);  // 450 - 50
  auto neither = Make({{"center", "middle"}, {"x", "7"}, {"y", "8"}});
  EXPECT_EQ(neither->GetBounds().x, 7);
  EXPECT_EQ(neither->GetBounds().y, 8);
}

TEST_F(CustomWindowTest, NothingShowsBeforeTheApplicationHasLoaded) {
  auto window = Make({});
  window->Show();
  EXPECT_FALSE(window->IsVisible());
  EXPECT_TRUE(Calls().empty());
  Loaded(*window);  // declared visible: shown now, and hovered unless pinned
  EXPECT_TRUE(window->IsVisible());
  EXPECT_EQ(Calls(), (std::vector<std::string>{"platform show", "type show", "shown after stroke",
                                               "activate"}));
  Calls().clear();
  window->Hide();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"type hide"}));
  EXPECT_FALSE(window->IsVisible());

  NextScript().pinned = true;
  auto pinned = Make({});
  Loaded(*pinned);
  EXPECT_EQ(Calls(),
            (std::vector<std::string>{"platform show", "type show", "shown after stroke"}));
}

TEST_F(CustomWindowTest, TheVisibilitySourceDecidesOnceLoadingEnds) {
  db::DataSource<bool> visible("test-palette-visible", false, false);
  auto window = Make({{"visible", "data-source:test-palette-visible;"}});
  visible.SetValue(true);
  EXPECT_FALSE(window->IsVisible()) << "the source does not show it before loading ends";
  visible.SetValue(false);
  Loaded(*window);
  EXPECT_FALSE(window->IsVisible());
  EXPECT_TRUE(Calls().empty());
  visible.SetValue(true);
  EXPECT_TRUE(window->IsVisible());
  // The window writes the source itself.
  window->SetVisibilitySource(false);
  EXPECT_FALSE(visible.GetValue());
  EXPECT_FALSE(window->IsVisible());
}

TEST_F(CustomWindowTest, FixedAutoTakesItsRatioFromTheChildren) {
  struct Case {
    const char* dock;
    bool children;
    float ratio;
  };
  const auto three = [](RecordingWindow& w) {
    const int32_t heights[] = {30, 50, 20};
    for (int32_t h : heights) (new fw::Object(&w))->SetBounds(0, 0, 40, h);
  };
  for (const Case& c :
       {Case{"top", true, 1.92f}, Case{"bottom", true, 1.92f}, Case{"left", true, 0.4f},
        Case{"top", false, 10.0f}, Case{"", false, 0.1f}}) {
    auto window = Make({{"aspect", "fixed-auto"}, {"dock", c.dock}},
                       c.children ? std::function<void(RecordingWindow&)>(three) : nullptr);
    EXPECT_FLOAT_EQ(window->GetAspectRatio(), c.ratio) << c.dock << c.children;
  }
  // Children without height give the empty window's ratio, not infinity.
  auto flat = Make({{"aspect", "fixed-auto"}, {"dock", "top"}},
                   [](RecordingWindow& w) { (new fw::Object(&w))->SetBounds(0, 0, 40, 0); });
  EXPECT_FLOAT_EQ(flat->GetAspectRatio(), 10.0f);
}

TEST_F(CustomWindowTest, TheContentHugsTheEdgeItIsDockedTo) {
  struct Case {
    const char* dock;
    int32_t x, y;
  };
  NextScript().maximumSize = {300, 600};
  NextScript().defaultSize = {100, 200};
  for (const Case& c : {Case{"", 100, 200}, Case{"top", 100, 0}, Case{"left", 0, 200},
                        Case{"right", 200, 200}, Case{"bottom", 100, 400}}) {
    auto window = Make({{"dock", c.dock}});
    const Rect frame = window->GetContentFrame();
    EXPECT_EQ(frame.x, c.x) << c.dock;
    EXPECT_EQ(frame.y, c.y) << c.dock;
    EXPECT_EQ(frame.width, 100);
    EXPECT_EQ(frame.height, 200);
  }
}

TEST_F(CustomWindowTest, TheCloseBoxClosesThroughTheSourceBeforeTheTypeHearsTheRelease) {
  db::DataSource<bool> visible("test-close-visible", true, false);
  NextScript().part = fw::kPartClose;
  auto window = Make({{"visible", "data-source:test-close-visible;"}});
  Loaded(*window);
  Calls().clear();
  window->MouseDown({5, 5});
  EXPECT_FALSE(window->IsMoving());
  EXPECT_FALSE(window->IsResizing());
  EXPECT_EQ(Calls(), (std::vector<std::string>{"type down"}));
  Calls().clear();
  window->MouseUp({5, 5});
  EXPECT_FALSE(visible.GetValue());
  EXPECT_EQ(Calls(), (std::vector<std::string>{"type hide", "type up"}));
}

TEST_F(CustomWindowTest, AMoveDragMovesByTheDeltasAndNeverResizes) {
  NextScript().part = fw::kPartMove;
  auto window = Make({{"x", "100"}, {"y", "50"}});
  window->MouseDown({1, 1});
  EXPECT_TRUE(window->IsMoving());
  window->MouseDraggedBy({9, 9}, 5, -3);
  window->MouseDraggedBy({9, 9}, 5, -3);
  EXPECT_EQ(window->GetBounds().x, 110);
  EXPECT_EQ(window->GetBounds().y, 44);
  EXPECT_EQ(window->GetContentWidth(), 100);
  window->MouseUp({9, 9});
  EXPECT_FALSE(window->IsMoving());
  EXPECT_EQ(Calls(), (std::vector<std::string>{"activate", "type down", "type up"}));
}

TEST_F(CustomWindowTest, ResizeStepsKeepTheAspectRuleAndTheTypeLimits) {
  struct Case {
    const char* name;
    Attributes attributes;
    Script script;
    fw::Point pointer;
    int32_t width, height;
  };
  Script free;
  free.part = 3;
  free.minimumSize = {120, 60};
  // Square: the frame's centre is (60, 60), the pointer 50 away, so the
  // content grows by 2 x 50 - 80 on both axes.
  Script square;
  square.part = 5;
  square.frame = {10, 10, 100, 80};
  // Fixed, docked left: the pointer 10 below the frame's top edge takes 10
  // off the height, the width follows at 100 / 200.
  Script fixedLeft;
  fixedLeft.part = 2;
  fixedLeft.defaultSize = {100, 200};
  fixedLeft.frame = {0, 50, 100, 200};
  // Fixed, docked top: the pointer 30 left of the right edge.
  Script fixedTop;
  fixedTop.part = 2;
  fixedTop.defaultSize = {200, 100};
  fixedTop.frame = {0, 0, 200, 100};
  Script clamped = square;
  clamped.maximumSize = {110, 300};
  const Case cases[] = {
      {"free", {}, free, {500, 500}, 120, 100},
      {"square", {{"aspect", "square"}}, square, {90, 100}, 120, 120},
      {"square, clamped", {{"aspect", "square"}}, clamped, {90, 100}, 110, 120},
      {"fixed left", {{"aspect", "fixed"}, {"dock", "left"}}, fixedLeft, {5, 60}, 95, 190},
      {"fixed top", {{"aspect", "fixed-auto"}, {"dock", "top"}}, fixedTop, {170, 5}, 170, 85},
      {"fixed undocked", {{"aspect", "fixed"}}, fixedLeft, {5, 60}, 100, 200},
  };
  for (const Case& c : cases) {
    NextScript() = c.script;
    auto window = Make(c.attributes);
    window->MouseDown({0, 0});
    ASSERT_TRUE(window->IsResizing()) << c.name;
    window->MouseDragged(c.pointer);
    EXPECT_EQ(window->GetContentWidth(), c.width) << c.name;
    EXPECT_EQ(window->GetContentHeight(), c.height) << c.name;
    Calls().clear();
    window->MouseUp(c.pointer);
    EXPECT_FALSE(window->IsResizing());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"frame changed", "invalidate", "type up"}))
        << c.name;
  }
}

TEST_F(CustomWindowTest, ResizingADockedWindowDocksItAgain) {
  NextScript().part = 4;
  auto window = Make({{"dock", "right"}});
  window->MouseDown({0, 0});
  EXPECT_EQ(Calls(), (std::vector<std::string>{"cursor 4", "activate", "type down"}));
  Calls().clear();
  window->MouseDragged({3, 3});
  EXPECT_EQ(Calls(), (std::vector<std::string>{"dock", "invalidate"}));
  Calls().clear();
  for (const char* name : {"main-frame-resize-complete", "main-frame-resize", "main-frame-move",
                           "show-hide-scrollbars", "application-refresh"})
    window->Notify(name);
  EXPECT_EQ(Calls(), std::vector<std::string>(4, "dock"));  // all but the last
  auto undocked = Make({});
  undocked->Notify("main-frame-move");
  EXPECT_TRUE(Calls().empty());
}

TEST_F(CustomWindowTest, StrokesHideTheWindowAndOnlyPinnedOnesComeBack) {
  for (const bool pinned : {false, true}) {
    db::DataSource<bool> visible("test-stroke-visible", true, false);
    NextScript().pinned = pinned;
    auto window = Make({{"visible", "data-source:test-stroke-visible;"}});
    Loaded(*window);
    fw::IMouseTrackedObject& tracked = *window;
    EXPECT_TRUE(tracked.IsMouseTrackingEnabled());
    tracked.OnDragOver();
    EXPECT_FALSE(visible.GetValue());
    EXPECT_FALSE(tracked.IsMouseTrackingEnabled());
    tracked.OnDragEnd();
    EXPECT_EQ(visible.GetValue(), pinned);
    EXPECT_EQ(window->IsVisible(), pinned);
  }
}

TEST_F(CustomWindowTest, HoverFollowsTheTrackerAndAModalStateLeavesTheWindowAsItWas) {
  auto window = Make({{"x", "100"}, {"y", "100"}});
  fw::Object* child = new fw::Object(window.get());
  EXPECT_EQ(fw::MouseOverTracker::Instance().EntryCount(), 1u);
  Loaded(*window);
  window->MouseExited();
  EXPECT_FALSE(child->IsMouseInWindow());
  // The tracked area is the content at the window's place: 200..300.
  bp::set_last_mouse_location(250, 250);
  fw::MouseOverTracker::Instance().Poll();
  EXPECT_TRUE(window->Type()->IsActive());
  EXPECT_TRUE(child->IsMouseInWindow());
  bp::set_last_mouse_location(150, 150);
  fw::MouseOverTracker::Instance().Poll();
  EXPECT_FALSE(window->Type()->IsActive());

  window->Notify(db::kEventShowModal);
  EXPECT_FALSE(window->IsEnabled());
  window->MouseEntered();  // a disabled window is not hovered
  EXPECT_FALSE(window->Type()->IsActive());
  window->Notify(db::kEventCloseModal);
  EXPECT_TRUE(window->IsEnabled());

  window->SetInactiveOpacity(0.3f);
  EXPECT_FLOAT_EQ(window->Type()->minimumAlpha, 0.3f);
  window.reset();
  EXPECT_EQ(fw::MouseOverTracker::Instance().EntryCount(), 0u);
}

TEST_F(CustomWindowTest, AGuidRestoresTheWindowWhileItsBoundsResolveAndSavesItAtTheEnd) {
  db::reset_data_source_registry_for_tests();
  db::reset_preference_store_for_tests();
  db::LoadAllDataSources(db::GetDataSourceCollection());
  const auto stored = [](const char* suffix) {
    std::wstring text;
    db::DataSourcePreferences<std::wstring>::Read(UTF8ToWString(std::string("brushes") + suffix),
                                                  text);
    return text;
  };
  db::DataSourcePreferences<std::wstring>::Write(L"brushes/Custom Window Metrics/CoordX", L"25%w");
  db::DataSourcePreferences<std::wstring>::Write(L"brushes/Custom Window Metrics/Width", L"20%h");
  auto window = Make({{"guid", "brushes"}, {"x", "7"}, {"y", "8"}});
  ASSERT_NE(window->GetMetricsHolder(), nullptr);
  EXPECT_EQ(window->GetBounds().x, 360);
  EXPECT_EQ(window->GetBounds().y, 8);
  EXPECT_EQ(window->GetContentWidth(), 180);
  EXPECT_EQ(window->GetContentHeight(), 100);
  EXPECT_EQ(stored("/Custom Window Metrics/CoordY"), L"8");  // first seen: pixels
  window->SetPosition(720, 450);
  window.reset();
  EXPECT_EQ(stored("/Custom Window Metrics/CoordX"), L"50%w");
  EXPECT_EQ(stored("/Custom Window Metrics/CoordY"), L"50%h");
  EXPECT_EQ(stored("/Custom Window Metrics/Width"), L"20%h");
  EXPECT_EQ(stored("/Custom Window Metrics/Height"), L"11.1111%h");
  db::reset_data_source_registry_for_tests();
  db::reset_preference_store_for_tests();
}

TEST_F(CustomWindowTest, AWindowWithoutAKnownTypeStaysInertAndIsLogged) {
  bwtest::AlertLog log;
  auto window = Make({{"type", "palette"}});
  EXPECT_EQ(window->GetType(), nullptr);
  Loaded(*window);
  window->MouseDown({0, 0});
  window->MouseUp({0, 0});
  EXPECT_FALSE(window->IsVisible());
  EXPECT_TRUE(Calls().empty());
  EXPECT_NE(log.Text().find("custom window has no known type: \"palette\""), std::string::npos)
      << log.Text();
}

}  // namespace
}  // namespace custom_window_test
