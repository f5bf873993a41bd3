#include "platform/toolbox/window.h"

#include <gtest/gtest.h>

namespace pf = bw::platform;

namespace {

TEST(HeadlessScreen, IsConfigurableAndResetForTests) {
  EXPECT_EQ(pf::DesktopBounds(), (pf::RegionRect{0, 0, 1024, 768}));
  EXPECT_EQ(pf::ScreenPixelsPerInch(), 72);
  pf::SetHeadlessScreen({0, 100, 1280, 1124}, 96);
  EXPECT_EQ(pf::DesktopBounds(), (pf::RegionRect{0, 100, 1280, 1124}));
  EXPECT_EQ(pf::ScreenPixelsPerInch(), 96);
  pf::WindowRef none = nullptr;
  EXPECT_EQ(pf::FindWindow(5, 110, &none), pf::kInMenuBar) << "the bar moves with the screen";
  EXPECT_NE(pf::FindWindow(5, 5, &none), pf::kInMenuBar);
  pf::SetHeadlessScreen({0, 0, 800, 600}, 0);
  EXPECT_EQ(pf::ScreenPixelsPerInch(), 72);
  pf::reset_windows_for_tests();
  EXPECT_EQ(pf::DesktopBounds(), (pf::RegionRect{0, 0, 1024, 768}));
}

}  // namespace
