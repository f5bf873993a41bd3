#include "platform/display.h"

#include "platform/window.h"

#include <gtest/gtest.h>

namespace pf = bw::platform;

namespace {

class Displays : public ::testing::Test {
 protected:
  void TearDown() override { pf::reset_windows_for_tests(); }
};

TEST_F(Displays, WorkAreasAndTheDesktopLeaveOutTheMainMenuBar) {
  pf::DisplayInfo left;
  left.bounds = {-800, 0, 0, 600};
  pf::DisplayInfo main;
  main.bounds = {0, 0, 1280, 1024};
  main.main = true;
  pf::DisplayInfo below;
  below.bounds = {0, 1024, 1280, 2048};
  below.work_area = {0, 1024, 1280, 2000};  // a panel along the bottom
  pf::SetHeadlessDisplays({left, main, below});

  ASSERT_EQ(pf::Displays().size(), 3u);
  EXPECT_EQ(pf::MainDisplayIndex(), 1);
  EXPECT_EQ(pf::Displays()[0].work_area, left.bounds) << "no menu bar on a secondary display";
  EXPECT_EQ(pf::Displays()[1].work_area, (pf::RegionRect{0, 22, 1280, 1024}));
  EXPECT_EQ(pf::Displays()[2].work_area, below.work_area) << "a configured work area stays";
  EXPECT_EQ(pf::DesktopBounds(), (pf::RegionRect{-800, 0, 1280, 2048}));

  const pf::Region desk = pf::DesktopRegion();
  EXPECT_TRUE(desk.contains(-1, 0));
  EXPECT_FALSE(desk.contains(10, 21)) << "the menu bar is not desktop";
  EXPECT_TRUE(desk.contains(10, 22));
  EXPECT_FALSE(desk.contains(-1, 600));

  pf::WindowRef none = nullptr;
  EXPECT_EQ(pf::FindWindow(10, 5, &none), pf::kInMenuBar);
  EXPECT_NE(pf::FindWindow(-10, 5, &none), pf::kInMenuBar) << "the bar is on the main display only";
}

TEST_F(Displays, AListWithoutAMainDisplayUsesItsFirstAndAnEmptyListTheDefault) {
  pf::DisplayInfo a;
  a.bounds = {100, 0, 900, 600};
  pf::DisplayInfo b;
  b.bounds = {900, 0, 1700, 600};
  pf::SetHeadlessDisplays({a, b});
  EXPECT_EQ(pf::MainDisplayIndex(), 0);
  EXPECT_TRUE(pf::Displays()[0].main);
  EXPECT_FALSE(pf::Displays()[1].main);

  pf::SetHeadlessDisplays({});
  ASSERT_EQ(pf::Displays().size(), 1u);
  EXPECT_EQ(pf::Displays()[0].bounds, (pf::RegionRect{0, 0, 1024, 768}));
  EXPECT_EQ(pf::Displays()[0].width_mm, 0) << "the default display reports no physical size";
}

}  // namespace
