// The toolbox window of a custom window: its overlay window in a group of
// its own above document windows, the docked placement, the native mouse
// events turned into the window's operations, the resize cursor, the
// opacity, "point-inside", and the overlay's pixels on the desktop.
#include "app/windows/mac/CustomWindowPeer.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/databinding/SharedNames.h"
#include "app/framework/mac/ButtonPeer.h"
#include "app/services/CursorManager.h"
#include "app/windows/WindowTypes.h"
#include "foundation/VXResourceFiles.h"
#include "platform/toolbox/cursor.h"
#include "platform/toolbox/desktop.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/window_classes.h"
#include "support/test_env.h"

namespace fw = Quarn::Brushwerk::Framework;
namespace db = Quarn::Brushwerk::DataBinding;
namespace bp = bw::platform;

namespace platform_custom_window_test {
namespace {

using Attributes = std::map<std::string, std::string>;

// A type of a fixed size that paints its content frame opaque red and
// answers the part it is told.
class PaintingType : public fw::Mac::CustomType {
 public:
  explicit PaintingType(fw::CustomWindow* window) : fw::Mac::CustomType(window) {}
  void UpdateSizes() override { SetSizes({300, 500}, {300, 500}, {50, 50}); }
  Size GetDefaultSize() override { return {300, 500}; }
  Size GetMaximumSize() override { return {300, 500}; }
  bool FrameChanged(bool force) override {
    ++frameChanges;
    return force;
  }
  int8_t HitTest(const fw::Point&) override { return part; }
  Rect GetFrameRect() override { return {}; }
  Rect GetLocalBounds() override { return {0, 0, 300, 500}; }
  int8_t HitTestFrame(const fw::Point&) override { return part; }
  void Draw(bp::cg::Context* context) override {
    context->Clear();
    context->SetRGBFillColor(1, 0, 0, 1);
    context->FillRect(0, 0, 300, 500);
  }
  const bp::cg::Path* GetShapePath() override { return nullptr; }

  int8_t part = fw::kPartNone;
  int frameChanges = 0;
};

struct Drag {
  fw::Point point;
  int32_t dx, dy;
};

class RecordingWindow : public fw::Mac::CustomWindow {
 public:
  using fw::Mac::CustomWindow::CustomWindow;
  void MouseDown(const fw::Point& point) override {
    downs.push_back(point);
    fw::Mac::CustomWindow::MouseDown(point);
  }
  void MouseDraggedBy(const fw::Point& point, int32_t dx, int32_t dy) override {
    drags.push_back({point, dx, dy});
  }
  PaintingType* Type() { return static_cast<PaintingType*>(GetType()); }

  std::vector<fw::Point> downs;
  std::vector<Drag> drags;
};

class PlatformCustomWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // The usable display {0, 22, 1440, 856}.
    bp::DisplayInfo d;
    d.bounds = {0, 0, 1440, 878};
    d.work_area = {0, 22, 1440, 878};
    d.main = true;
    bp::SetHeadlessDisplays({d});
  }

  std::unique_ptr<RecordingWindow> Make(Attributes attributes) {
    attributes["type"] = "Painting";
    auto window = std::make_unique<RecordingWindow>(nullptr);
    window->ReadLayoutAttributes(attributes);
    window->ResolveUnsetBounds();
    window->Create();
    window->ApplyInitialState();
    window->Notify(db::kEventApplicationLoaded);
    return window;
  }

  fw::TypeCreator<PaintingType> creator_{"Painting"};
};

TEST_F(PlatformCustomWindow, AnOverlayOfTheMaximumSizeFloatsInAGroupOfItsOwn) {
  const size_t groupsBefore = bp::window_group_count();
  {
    auto window = Make({{"x", "40"}, {"y", "60"}});
    bp::WindowRef native = window->GetWindowRef();
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->window_class, bp::kOverlayWindowClass);
    EXPECT_EQ(native->bounds, (bp::RegionRect{40, 60, 340, 560}));
    EXPECT_EQ(bp::window_title_bar_height(native), 0);
    bp::WindowGroupRef group = window->GetWindowGroupRef();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(bp::GetWindowGroup(native), group);
    EXPECT_EQ(group->parent, bp::GetWindowGroupOfClass(bp::kFloatingWindowClass));
    EXPECT_TRUE(bp::window_floats(native));
    EXPECT_EQ(bp::window_group_count(), groupsBefore + 1);
  }
  EXPECT_EQ(bp::window_group_count(), groupsBefore);
  EXPECT_TRUE(bp::WindowOrder().empty());
}

TEST_F(PlatformCustomWindow, DockedWindowsMeetTheirScreenEdge) {
  struct Case {
    const char* dock;
    int32_t x, y;
  };
  // Left and right centre on the usable height counted from the top of the
  // screen; the bottom mirrors the top.
  for (const Case& c : {Case{"left", 0, 178}, Case{"right", 1140, 178}, Case{"top", 570, 22},
                        Case{"bottom", 570, 378}}) {
    auto window = Make({{"dock", c.dock}});
    EXPECT_EQ(window->GetBounds().x, c.x) << c.dock;
    EXPECT_EQ(window->GetBounds().y, c.y) << c.dock;
    EXPECT_EQ(window->GetWindowRef()->bounds.left, c.x) << c.dock;
    EXPECT_EQ(window->GetWindowRef()->bounds.top, c.y) << c.dock;
  }
  // Undocked, nothing moves.
  auto window = Make({{"x", "5"}, {"y", "30"}});
  const int changes = window->Type()->frameChanges;
  window->DockToScreenEdge();
  EXPECT_EQ(window->GetBounds().x, 5);
  EXPECT_EQ(window->Type()->frameChanges, changes);
}

TEST_F(PlatformCustomWindow, NativeMouseEventsBecomeWindowOperationsWithGlobalDragDeltas) {
  auto window = Make({{"x", "100"}, {"y", "200"}});
  window->Show();
  bp::SendMouseEvent(bp::kEventMouseDown, 110, 212, 1, 0);
  ASSERT_EQ(window->downs.size(), 1u);
  EXPECT_EQ(window->downs[0].x, 10);
  EXPECT_EQ(window->downs[0].y, 12);
  bp::SendMouseEventToWindow(window->GetWindowRef(), bp::kEventMouseDragged, 115, 209, 1, 0);
  bp::SendMouseEventToWindow(window->GetWindowRef(), bp::kEventMouseDragged, 114, 209, 1, 0);
  ASSERT_EQ(window->drags.size(), 2u);
  EXPECT_EQ(window->drags[0].dx, 5);
  EXPECT_EQ(window->drags[0].dy, -3);
  EXPECT_EQ(window->drags[0].point.x, 15);
  EXPECT_EQ(window->drags[0].point.y, 9);
  EXPECT_EQ(window->drags[1].dx, -1);
  EXPECT_EQ(window->drags[1].dy, 0);
}

TEST_F(PlatformCustomWindow, ResizePartsShowCursor216AndAnotherWindowResetsThePart) {
  auto window = Make({{"x", "100"}, {"y", "100"}});
  window->Show();
  window->Type()->part = 4;
  bp::SendMouseEvent(bp::kEventMouseMoved, 150, 150, 0, 0);
  EXPECT_EQ(window->GetHitPart(), 4);
  EXPECT_EQ(bp::CurrentCursorId(), 216);
  window->Type()->part = 11;
  window->MouseMoved({60, 60});
  EXPECT_EQ(bp::CurrentCursorId(), -1);
  window->Type()->part = 4;
  window->MouseMoved({50, 50});
  // A move over no window of its own: the part is forgotten, so coming
  // back over the same edge sets the cursor again.
  bp::SendMouseEvent(bp::kEventMouseMoved, 1000, 700, 0, 0);
  EXPECT_EQ(window->GetHitPart(), fw::kPartNone);
  bp::SendMouseEvent(bp::kEventMouseMoved, 150, 150, 0, 0);
  EXPECT_EQ(window->GetHitPart(), 4);
  window->Disable();
  window->SetCursorForPart(4);
  EXPECT_EQ(bp::CurrentCursorId(), 0);
}

TEST_F(PlatformCustomWindow, TheResizeCursorIsShippedAsFourArrowsAroundItsHotSpot) {
  TVXStringUTF8 path;
  path.SetUTF8((bwtest::SourceResources() / "Brushwerk.rsrc").c_str());
  ASSERT_GT(OpenResFileAtPath(path, kResPermRead, true), 0);
  SetCursorById(fw::Mac::CustomWindow::kResizeCursorId, false, nullptr);
  ASSERT_EQ(bp::CurrentCursorId(), 216);
  const bp::CursorImage& image = bp::CurrentCursorImage();
  EXPECT_EQ(image.hot_h, 7);
  EXPECT_EQ(image.hot_v, 7);
  const auto on = [&](int x, int y) { return (image.data[y] & (0x8000 >> x)) != 0; };
  EXPECT_TRUE(on(7, 7));
  EXPECT_TRUE(on(1, 7) && on(13, 7) && on(7, 1) && on(7, 13));  // the four tips
  EXPECT_FALSE(on(2, 2));
  // The mask is one pixel wider than the image all round the shafts.
  EXPECT_NE(image.mask[6] & (0x8000 >> 2), 0);
}

TEST_F(PlatformCustomWindow, PointInsideAnswersOnlyForAShownWindowAndAWellFormedPoint) {
  auto window = Make({{"x", "100"}, {"y", "100"}});
  const auto ask = [&](const std::string& location) {
    fw::NotifyArguments arguments{{"global-location", location}};
    window->OnNotify("point-inside", arguments);
    return arguments.count("inside") != 0 ? arguments["inside"] : "<unchanged>";
  };
  window->Hide();
  EXPECT_EQ(ask("150;150"), "<unchanged>");  // hidden
  window->Show();
  EXPECT_EQ(ask("150;150"), "true");
  EXPECT_EQ(ask("100;100"), "true");
  EXPECT_EQ(ask("400;150"), "<unchanged>");  // the right edge is outside
  EXPECT_EQ(ask("99;150"), "<unchanged>");
  EXPECT_EQ(ask("150"), "<unchanged>");
  EXPECT_EQ(ask("a;b"), "<unchanged>");
  EXPECT_EQ(ask(""), "<unchanged>");
}

TEST_F(PlatformCustomWindow, TheOverlayShowsOverADocumentWindowAtTheWindowsAlpha) {
  bp::WindowRef document = nullptr;
  const QDRect content = bp::qd_rect(0, 40, 800, 600);
  ASSERT_EQ(bp::CreateNewWindow(bp::kDocumentWindowClass, 0, &content, &document), bp::kNoErr);
  bp::ShowWindow(document);
  auto window = Make({{"x", "100"}, {"y", "100"}});
  window->Show();
  EXPECT_TRUE(window->GetWindowRef()->visible);
  EXPECT_EQ(window->GetWindowRef()->alpha, 0.0f);
  // The document window selected later still lies below the palette.
  bp::SelectWindow(document);
  bp::WindowRef found = nullptr;
  bp::FindWindow(150, 150, &found);
  EXPECT_EQ(found, window->GetWindowRef());

  EXPECT_EQ(bp::compose_desktop().pixel(150, 150) & 0xFFFFFF, 0xFFFFFFu);
  window->SetAlpha(1.0f, true);
  EXPECT_EQ(window->GetWindowRef()->alpha, 1.0f);
  EXPECT_EQ(bp::compose_desktop().pixel(150, 150) & 0xFFFFFF, 0xFF0000u);
  window->SetAlpha(0.5f, true);
  const uint32_t half = bp::compose_desktop().pixel(150, 150) & 0xFFFFFF;
  EXPECT_NEAR(double((half >> 16) & 0xFF), 255, 1);
  EXPECT_NEAR(double(half & 0xFF), 128, 1);
  bp::DisposeWindow(document);
}

TEST_F(PlatformCustomWindow, ItsChildrensButtonPeersDrawOverWhatTheTypePaints) {
  auto window = Make({{"x", "100"}, {"y", "100"}});
  // A picture-less user pane shows its own background colour; a hidden
  // one leaves the type's red.
  const auto pane = [&](const char* x, const char* colour) {
    Attributes a{{"image-button-type", "iconic"},
                 {"mac-bg-color", colour},
                 {"x", x},
                 {"y", "30"},
                 {"width", "40"},
                 {"height", "20"}};
    auto* b = new fw::Mac::Button(window.get());
    b->ReadLayoutAttributes(a);
    b->ResolveUnsetBounds();
    b->Create();
    b->ApplyInitialState();
    return b;
  };
  pane("20", "0000ff00");
  pane("80", "000000ff")->Hide();
  const uint32_t drawsBefore = window->DrawCount();
  window->Invalidate();
  const bp::Surface* pixels = window->GetWindowRef()->surface;
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(pixels->pixel(40, 40) & 0xFFFFFF, 0x00FF00u) << "the button over the content view";
  EXPECT_EQ(pixels->pixel(100, 40) & 0xFFFFFF, 0xFF0000u) << "a hidden button draws nothing";
  EXPECT_EQ(pixels->pixel(150, 150) & 0xFFFFFF, 0xFF0000u) << "the type's paint elsewhere";
  EXPECT_EQ(window->DrawCount(), drawsBefore + 1) << "the content view once per redraw";
}

}  // namespace
}  // namespace platform_custom_window_test
