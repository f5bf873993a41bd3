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

// The modified mark lives in the close box, in the title bar: the content's
// update region stays as it was; a window without a close box has no box.
TEST(WindowModified, FollowsTheFlagAndInvalidatesTheCloseBox) {
  pf::WindowRef w = pf::NewWindow({100, 100, 300, 200}, "doc", true, 0, true, true, 0);
  EXPECT_FALSE(pf::IsWindowModified(w));
  const pf::RegionRect box = pf::window_close_box_bounds(w);
  EXPECT_EQ(box.right - box.left, pf::kCloseBoxSize);
  EXPECT_LT(box.bottom, 100);  // in the title bar, above the content
  pf::SetWindowModified(w, true);
  EXPECT_TRUE(pf::IsWindowModified(w));
  EXPECT_TRUE(w->update_region.empty());
  pf::SetWindowModified(w, false);
  EXPECT_FALSE(pf::IsWindowModified(w));
  pf::WindowRef plain = pf::NewWindow({100, 100, 300, 200}, "p", true, 0, true, false, 0);
  EXPECT_EQ(pf::window_close_box_bounds(plain), (pf::RegionRect{0, 0, 0, 0}));
  pf::SetWindowModified(nullptr, true);
  pf::reset_windows_for_tests();
}

}  // namespace
