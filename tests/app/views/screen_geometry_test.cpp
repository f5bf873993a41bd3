#include "app/views/ScreenGeometry.h"

#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/window.h"

#include <gtest/gtest.h>

namespace pf = bw::platform;

namespace {

pf::DisplayInfo display(pf::RegionRect bounds, bool main = false, int32_t width_mm = 0,
                        int32_t height_mm = 0, float scale = 1.0f) {
  pf::DisplayInfo d;
  d.bounds = bounds;
  d.main = main;
  d.width_mm = width_mm;
  d.height_mm = height_mm;
  d.scale = scale;
  return d;
}

class Geometry : public ::testing::Test {
 protected:
  // A secondary display to the left of the main one.
  void SetUp() override {
    pf::SetHeadlessDisplays({display({0, 0, 1024, 768}, true), display({-800, 0, 0, 600})});
  }
  void TearDown() override {
    set_current_edit_area(nullptr);
    DestroyScreenGeometry();
    pf::reset_windows_for_tests();
  }
  ScreenGeometry& g() {
    DestroyScreenGeometry();
    return GetScreenGeometry();
  }
};

TEST_F(Geometry, RecordsTheDisplaysWorkAreasAndTheDesktop) {
  ScreenGeometry& s = g();
  ASSERT_EQ(s.DisplayCount(), 2);
  EXPECT_EQ(s.Display(0).bounds, (QDShortRect{22, 0, 768, 1024})) << "less the menu bar";
  EXPECT_EQ(s.Display(1).bounds, (QDShortRect{0, -800, 600, 0}));
  EXPECT_EQ(s.mainRect(), (QDShortRect{0, 0, 768, 1024}));
  EXPECT_EQ(s.mainIndex(), 0);
  EXPECT_NE(s.DisplayId(1), 0u);
  EXPECT_EQ(s.DisplayId(2), 0u);
  EXPECT_EQ(s.Display(5).bounds, QDShortRect{}) << "an unknown index is an empty record";
  EXPECT_EQ(desktop_bounds(), (QDShortRect{0, -800, 768, 1024}));
}

TEST_F(Geometry, ARectangleBelongsToTheDisplayItOverlapsMost) {
  ScreenGeometry& s = g();
  struct Case {
    QDShortRect rect;
    int32_t index;
    const char* what;
  } cases[] = {
      {{100, -300, 200, 100}, 1, "mostly on the left display"},
      {{100, -100, 200, 300}, 0, "mostly on the main display"},
      {{100, -100, 200, 100}, 0, "equal shares: the lower index"},
      {{2000, 2000, 2100, 2100}, 0, "overlapping nothing: display 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(s.DisplayIndexForRect(c.rect), c.index) << c.what;
}

TEST_F(Geometry, ConstrainRectMovesBackOntoTheDisplay) {
  ScreenGeometry& s = g();
  QDShortRect wide{100, 10, 200, 1110};  // wider than the main display
  EXPECT_TRUE(s.ConstrainRect(&wide));
  EXPECT_EQ(wide, (QDShortRect{100, -76, 200, 1024})) << "ends on the right edge";
  QDShortRect high{0, 100, 100, 200};  // under the menu bar
  EXPECT_TRUE(s.ConstrainRect(&high));
  EXPECT_EQ(high, (QDShortRect{22, 100, 122, 200}));
  QDShortRect inside = high;
  EXPECT_FALSE(s.ConstrainRect(&inside));
  EXPECT_EQ(inside, high);
}

TEST_F(Geometry, FitRectToDesktop) {
  ScreenGeometry& s = g();
  QDShortRect top{10, 100, 110, 300};  // 12 rows hidden under the menu bar
  QDShortRect kept = top;
  EXPECT_FALSE(s.FitRectToDesktop(&kept, false)) << "partly on the desktop is enough";
  EXPECT_TRUE(s.FitRectToDesktop(&top, true));
  EXPECT_EQ(top, (QDShortRect{22, 100, 122, 300})) << "down by exactly the hidden height";

  QDShortRect right{100, 1000, 200, 1100};
  EXPECT_TRUE(s.FitRectToDesktop(&right, true));
  EXPECT_EQ(right, (QDShortRect{100, 924, 200, 1024}));

  QDShortRect away{2000, 3000, 2100, 3100};  // wholly off: onto the desktop's bounds
  EXPECT_TRUE(s.FitRectToDesktop(&away, false));
  EXPECT_EQ(away, (QDShortRect{668, 924, 768, 1024}));

  QDShortRect on{100, 100, 200, 200};
  EXPECT_FALSE(s.FitRectToDesktop(&on, true));
}

TEST_F(Geometry, ResolutionAndMenuBar) {
  struct Case {
    pf::DisplayInfo main;
    float ppi;
  } cases[] = {
      {display({0, 0, 1680, 1050}, true), 120.0f},
      {display({0, 0, 1024, 768}, true), 96.0f},
      {display({0, 0, 1023, 768}, true), 72.0f},
      {display({0, 0, 1679, 1050}, true, 0, 0, 2.0f), 192.0f},
      {display({0, 0, 1920, 1080}, true, 508, 254), 108.0f},  // the larger of 96 and 108
  };
  for (const Case& c : cases) {
    pf::SetHeadlessDisplays({c.main});
    EXPECT_FLOAT_EQ(g().Resolution(0), c.ppi) << c.main.bounds.right;
  }
  float x = 0, y = 0;
  EXPECT_TRUE(GetScreenGeometry().MainDisplayResolution(&x, &y));
  pf::SetHeadlessDisplays({});
  EXPECT_FALSE(g().MainDisplayResolution(&x, &y));
  EXPECT_FLOAT_EQ(GetScreenGeometry().GetMenuBarHeight(), 17.6f);
}

TEST_F(Geometry, TheCurrentDocumentsDisplay) {
  ScreenGeometry& s = g();
  EXPECT_EQ(s.DisplayForCurrentDocument().bounds, s.Display(0).bounds) << "no document: display 0";
  pf::WindowRef w = pf::NewWindow({-700, 100, -100, 500}, "doc", true, 0, true, true, 0);
  EditArea area;
  area.window = w;
  set_current_edit_area(&area);
  EXPECT_EQ(s.DisplayForCurrentDocument().bounds, s.Display(1).bounds);
}

}  // namespace
