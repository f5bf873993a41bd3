// The backdrop window: its layout attributes, the solid and frame modes,
// the opening between the docked bands, and its window groups.
#include "app/windows/mac/BackgroundWindowPeer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/databinding/DataSource.h"
#include "app/databinding/SharedNames.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/framework_wiring.h"
#include "app/framework/widgets/frameworkwidgets_wiring.h"
#include "app/windows/BackgroundWindow.h"
#include "app/windows/windows_wiring.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/window.h"
#include "platform/toolbox/window_classes.h"
#include "support/test_env.h"

namespace fw = Quarn::Brushwerk::Framework;
namespace db = Quarn::Brushwerk::DataBinding;
namespace bp = bw::platform;

namespace background_window_test {
namespace {

// A palette's drawer as the backdrop sees it: a child with a closed width.
class FakeDrawer : public fw::Object {
 public:
  explicit FakeDrawer(fw::IFrameworkObject* parent) : Object(parent) {}
};
fw::ObjectCreator<FakeDrawer> drawer_creator;
fw::ObjectCreator<fw::Object> panel_creator;

bool fake_closed_width(fw::IFrameworkObject* object, int32_t* width) {
  if (dynamic_cast<FakeDrawer*>(object) == nullptr) return false;
  *width = 51;
  return true;
}

constexpr int32_t kWidth = 400, kHeight = 300;

uint8_t alpha(uint32_t pixel) {
  return uint8_t(pixel >> 24);
}

class BackgroundWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bp::reset_windows_for_tests();
    bp::DisplayInfo display;
    display.bounds = {0, 0, kWidth, kHeight};
    display.work_area = {0, 22, kWidth, kHeight - 40};  // a Dock of 40 at the bottom
    display.main = true;
    bp::SetHeadlessDisplays({display});
    install_framework_services();
    install_frameworkwidgets_services();
    install_windows_services();
    fw::RegisterObjectCreator("test-panel", &panel_creator);
    fw::RegisterObjectCreator("test-drawer", &drawer_creator);
    fw::SetDrawerClosedWidthQuery(&fake_closed_width);
  }
  void TearDown() override {
    fw::ClearTopObjects();
    fw::reset_background_window_for_tests();
    bp::reset_displays_for_tests();
    bp::reset_windows_for_tests();
  }
  // Loads the layout as top objects; the backdrop made by it.
  fw::Mac::Background_Window* Load(const std::string& body) {
    const auto path = bwtest::FreshDir("background_window") / "Layout.xml";
    bwtest::WriteFileBytes(path,
                           "<?xml version=\"1.0\"?>\n<brushwerk-ui>" + body + "</brushwerk-ui>\n");
    EXPECT_TRUE(fw::ObjectFactory().LoadLayoutFile(path.string(), true, nullptr));
    for (fw::IFrameworkObject* top : fw::ObjectFactory().TopObjects())
      if (auto* window = dynamic_cast<fw::Mac::Background_Window*>(top)) return window;
    ADD_FAILURE() << "no backdrop";
    return nullptr;
  }
  void SetMode(fw::Mac::Background_Window* window, int16_t mode) {
    db::DataSource<int16_t> source("", mode, false);
    window->OnDataSourceChanged(&source);
  }
  static uint32_t At(fw::Mac::Background_Window* window, int32_t x, int32_t y) {
    return window->GetPaintedImage()->PixelAt(x, y);
  }
};

TEST_F(BackgroundWindowTest, ReadsItsAttributesAndKeepsDefaultsForBadText) {
  auto* window = Load(
      "<background-window color=\"80FF0000\" padding=\"x9\" corner-radius=\"4\" "
      "drawer-corner-radius=\"\" no-background-window=\"Yes\"/>");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetColour(), 0x80FF0000u);
  EXPECT_EQ(window->GetPadding(), 7);
  EXPECT_EQ(window->GetCornerRadius(), 4);
  EXPECT_EQ(window->GetDrawerCornerRadius(), 15);
  EXPECT_FALSE(window->GetNoBackground());  // only "yes" exactly
}

TEST_F(BackgroundWindowTest, SolidModeFillsTheWholeDisplayInTheColour) {
  auto* red = Load("<background-window color=\"80FF0000\"/>");
  ASSERT_NE(red, nullptr);
  ASSERT_NE(red->GetWindowRef(), nullptr);
  EXPECT_FALSE(bp::IsWindowVisible(red->GetWindowRef()));  // shown at application-loaded
  SetMode(red, 2);
  EXPECT_EQ(At(red, 0, 0), 0x80FF0000u);
  EXPECT_EQ(At(red, kWidth - 1, kHeight - 1), 0x80FF0000u);
  // Behind everything, in its own group.
  EXPECT_EQ(bp::WindowOrder().back(), red->GetWindowRef());
  EXPECT_EQ(bp::GetWindowGroup(red->GetWindowRef()), red->GetOwnGroup());
  EXPECT_EQ(fw::GetBackgroundModeSetting(), 2);
  fw::ClearTopObjects();

  auto* white = Load("<background-window/>");
  SetMode(white, 1);
  EXPECT_EQ(At(white, 200, 150), 0xFFFFFFFFu);
}

TEST_F(BackgroundWindowTest, FrameModeLeavesTheOpeningAndTheDockClear) {
  auto* window = Load("<background-window/>");
  ASSERT_NE(window, nullptr);
  SetMode(window, 0);
  EXPECT_EQ(bp::GetWindowGroup(window->GetWindowRef()),
            bp::GetWindowGroupOfClass(bp::kFloatingWindowClass));
  EXPECT_EQ(fw::GetBackgroundModeSetting(), 0);
  // Left edge at 0 + 4 + 7 + 0 = 11; top at H + 1 - 0 - 7 from the bottom,
  // that is 6 from the top of the image.
  EXPECT_EQ(alpha(At(window, 9, 150)), 255);
  EXPECT_EQ(alpha(At(window, 13, 150)), 0);
  EXPECT_EQ(alpha(At(window, 200, 4)), 255);
  EXPECT_EQ(alpha(At(window, 200, 8)), 0);
  // The Dock's band, 40 high, is clear across the whole width.
  for (int32_t x : {0, 5, 200, kWidth - 1}) EXPECT_EQ(alpha(At(window, x, kHeight - 20)), 0) << x;
  // The rounded top-left corner (radius 8 about x 19, 6 + 8 from the top)
  // and the drawer's fillet (radius 15 about x -4, 55 above the bottom).
  EXPECT_EQ(alpha(At(window, 12, 7)), 255);
  EXPECT_EQ(alpha(At(window, 14, 11)), 0);
  EXPECT_EQ(alpha(At(window, 1, kHeight - 50)), 255);
  EXPECT_EQ(alpha(At(window, 8, kHeight - 42)), 0);
  // Nothing docked at the right.
  EXPECT_EQ(alpha(At(window, kWidth - 2, 150)), 0);
}

TEST_F(BackgroundWindowTest, DockedPalettesAndDrawersWidenTheBands) {
  db::DataSource<int32_t> docked(db::kSourceDockedPalettesWidth, 50, false);
  auto* window = Load(
      "<background-window/>"
      "<test-panel width=\"200\" height=\"300\" anchor=\"left\"><test-drawer/></test-panel>"
      "<test-panel width=\"100\" height=\"100\" dock=\"fill\"/>");
  ASSERT_NE(window, nullptr);
  const auto margins = fw::Mac::Background_Window::MeasureDockedMargins();
  EXPECT_EQ(margins.left, 251);  // the palette and its closed drawer
  EXPECT_EQ(margins.top, 0);     // the filling dock counts for nothing
  EXPECT_EQ(margins.right, 50);  // the docked palettes' width
  SetMode(window, 0);
  const int32_t left = 4 + 7 + 251;
  EXPECT_EQ(alpha(At(window, left - 2, 150)), 255);
  EXPECT_EQ(alpha(At(window, left + 2, 150)), 0);
  EXPECT_EQ(alpha(At(window, kWidth - 48, 150)), 255);
  EXPECT_EQ(alpha(At(window, kWidth - 52, 150)), 0);
}

TEST_F(BackgroundWindowTest, ApplicationLoadedShowsItInTheRememberedMode) {
  fw::StoreBackgroundModeSetting(1);
  auto* solid = Load("<background-window/>");
  fw::NotifyArguments none;
  solid->OnNotify(db::kEventApplicationLoaded, none);
  EXPECT_TRUE(bp::IsWindowVisible(solid->GetWindowRef()));
  EXPECT_EQ(solid->GetMode(), 1);
  fw::ClearTopObjects();

  auto* framed = Load("<background-window no-background-window=\"yes\"/>");
  framed->OnNotify(db::kEventApplicationLoaded, none);
  EXPECT_EQ(framed->GetMode(), 0);
  // The system's paint event paints it.
  bp::EventRef paint = nullptr;
  ASSERT_EQ(
      bp::CreateEvent(bp::kEventClassWindow, fw::Mac::Background_Window::kEventWindowPaint, &paint),
      bp::kNoErr);
  bp::SendEventToEventTarget(paint, bp::GetWindowEventTarget(framed->GetWindowRef()));
  bp::ReleaseEvent(paint);
  ASSERT_NE(framed->GetPaintedImage(), nullptr);
  EXPECT_EQ(alpha(At(framed, 200, 150)), 0);
  EXPECT_EQ(alpha(At(framed, 2, 150)), 255);
}

TEST_F(BackgroundWindowTest, ASourceOfAnotherTypeIsIgnored) {
  auto* window = Load("<background-window/>");
  db::DataSource<int32_t> wrong("", 0, false);
  window->OnDataSourceChanged(&wrong);
  window->OnDataSourceChanged(nullptr);
  EXPECT_EQ(window->GetMode(), 1);
  EXPECT_EQ(window->GetPaintedImage(), nullptr);
}

}  // namespace
}  // namespace background_window_test
