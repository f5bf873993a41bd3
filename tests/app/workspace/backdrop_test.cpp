// The full-screen backdrop.
#include <gtest/gtest.h>

#include "app/workspace/platform/Backdrop.h"
#include "platform/toolbox/desktop.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"
#include "platform/toolbox/window_classes.h"

namespace {

namespace bp = bw::platform;

class Backdrop : public ::testing::Test {
 protected:
  void SetUp() override {
    bp::reset_windows_for_tests();
    reset_backdrop_for_tests();
  }
  void TearDown() override {
    reset_backdrop_for_tests();
    bp::reset_windows_for_tests();
  }
};

TEST_F(Backdrop, NotRunningFullScreenMakesNoWindow) {
  EXPECT_TRUE(ShowBackdropWindow(false));
  EXPECT_EQ(backdrop_window(), nullptr);
  EXPECT_TRUE(bp::WindowOrder().empty());
}

TEST_F(Backdrop, TheFirstShowCoversTheMainDisplayBelowTheMenuBarInFrontThenLaterShowsSendItBehind) {
  EXPECT_TRUE(ShowBackdropWindow(true));
  bp::WindowRef backdrop = backdrop_window();
  ASSERT_NE(backdrop, nullptr);
  const bp::RegionRect& main = bp::Displays()[size_t(bp::MainDisplayIndex())].bounds;
  EXPECT_EQ(backdrop->bounds.left, main.left);
  EXPECT_EQ(backdrop->bounds.top, main.top + bp::kMenuBarHeight);  // the menu bar stays clear
  EXPECT_EQ(backdrop->bounds.right, main.right);
  EXPECT_EQ(backdrop->bounds.bottom, main.bottom);
  EXPECT_TRUE(bp::IsWindowVisible(backdrop));
  EXPECT_EQ(bp::FrontWindow(), backdrop);
  EXPECT_NE(backdrop->attributes & bp::kWindowHideOnSuspendAttribute, 0u);
  ASSERT_NE(backdrop->surface, nullptr);
  EXPECT_EQ(backdrop->surface->pixel(10, 10) & 0xFFFFFF, kBackdropColour);
  // One colour over the whole display: nothing is stored until the desktop
  // is composed, which shows the colour.
  EXPECT_FALSE(backdrop->surface->holds_pixels());
  const bp::Surface desktop = bp::compose_desktop();
  EXPECT_EQ(desktop.pixel(backdrop->bounds.left + 10 - bp::DesktopBounds().left,
                          backdrop->bounds.top + 10 - bp::DesktopBounds().top) &
                0xFFFFFF,
            kBackdropColour);

  bp::WindowRef document =
      bp::NewWindow(bp::RegionRect{100, 100, 300, 300}, "Untitled", true, 0, true, true, 0);
  EXPECT_EQ(bp::FrontWindow(), document);
  EXPECT_TRUE(ShowBackdropWindow(true));
  EXPECT_EQ(backdrop_window(), backdrop);  // the same window, made once
  EXPECT_EQ(bp::WindowOrder().back(), backdrop);
  EXPECT_EQ(bp::FrontWindow(), document);
}

// A second run in the same process: the toolbox disposed of every window
// at the first run's end, and the backdrop is made again, not painted into
// the window that is gone.
TEST_F(Backdrop, AWindowTheToolboxDisposedOfIsMadeAgainAndClicksPassThroughIt) {
  EXPECT_TRUE(ShowBackdropWindow(true));
  ASSERT_NE(backdrop_window(), nullptr);
  EXPECT_NE(backdrop_window()->attributes & bp::kWindowIgnoreClicksAttribute, 0u);
  bp::reset_windows_for_tests();
  EXPECT_EQ(backdrop_window(), nullptr);
  EXPECT_TRUE(ShowBackdropWindow(true));
  ASSERT_NE(backdrop_window(), nullptr);
  EXPECT_EQ(bp::WindowOrder().size(), 1u);
  close_backdrop_window();
  EXPECT_EQ(backdrop_window(), nullptr);
  EXPECT_TRUE(bp::WindowOrder().empty());
}

}  // namespace
