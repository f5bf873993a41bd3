#include <gtest/gtest.h>

#include <algorithm>

#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/render/MarqueeAnts.h"
#include "app/document/selection/MarqueeOutline.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/tree_fixture.h"
#include "app/document/view/EditArea.h"
#include "platform/os/clock.h"
#include "platform/toolbox/surface.h"
#include "rip/PicDB.h"

namespace marquee_ants_test {

constexpr int32_t kUnitMatrix[4] = {65536, 0, 0, 65536};

// A 40 x 30 document at 100 % whose 10 x 6 block at (8, 5) is selected.
class MarqueeAntsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_marquee_ants_for_tests();
    reset_marquee_outline_for_tests();
    canvas* c = d.doc;
    c->width = 40;
    c->height = 30;
    ASSERT_TRUE(c->colour_plane.Create(c, 40, 30, int32_t(0xFF000000u), kPixelARGB, 0, 0.0, 0.0));
    const uint32_t selected = 0x00FFFFFFu;
    for (int y = 5; y < 11; ++y)
      for (int x = 8; x < 18; ++x)
        ASSERT_TRUE(
            PutPictureRow(c->colour_plane.GetPicture(), int16_t(y), int16_t(x), 1, &selected));
    set_view_transform(&c->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnitMatrix);
    area.document = c;
    area.surface = &surface;
    area.visible = area.drawing = QDRect{0, 0, 30, 40};
    c->edit_area = &area;
    update_marquee_bounds(c, nullptr);
    c->selection_active = 1;
    c->marquee_shown = 1;
    bw::platform::SetVirtualTickCount(1000);
  }
  void TearDown() override {
    bw::platform::ClearVirtualTickCount();
    d.doc->edit_area = nullptr;
    reset_marquee_ants_for_tests();
  }
  int count(uint32_t colour) const {
    int n = 0;
    for (int y = 0; y < surface.height(); ++y)
      for (int x = 0; x < surface.width(); ++x) n += (surface.pixel(x, y) & 0xFFFFFF) == colour;
    return n;
  }

  doctest::Document d;
  bw::platform::Surface surface{40, 30};
  EditArea area;
};

TEST_F(MarqueeAntsTest, DashesFollowTheBorderAndMoveAtMostEveryFourTicks) {
  EXPECT_EQ(kAntsPattern[3], 0x87878787u);
  std::fill(surface.pixels(), surface.pixels() + 40 * 30, 0x00808080u);
  // The first frame builds the picture of the outline and does not move on.
  animate_marquee(&area, true);
  EXPECT_EQ(marquee_ants_phase(), 0);
  const int black = count(0), white = count(0xFFFFFF);
  EXPECT_GT(black, 0);
  EXPECT_GT(white, 0);
  // Only the border is drawn: the block's inside and the far corner keep
  // their grey.
  EXPECT_EQ(surface.pixel(12, 8) & 0xFFFFFF, 0x808080u);
  EXPECT_EQ(surface.pixel(35, 25) & 0xFFFFFF, 0x808080u);
  EXPECT_NE(surface.pixel(8, 5) & 0xFFFFFF, 0x808080u);
  // Within 4 ticks nothing happens; then the pattern moves on.
  bw::platform::SetVirtualTickCount(1003);
  animate_marquee(&area, true);
  EXPECT_EQ(marquee_ants_phase(), 0);
  bw::platform::SetVirtualTickCount(1004);
  animate_marquee(&area, true);
  EXPECT_EQ(marquee_ants_phase(), 1);
  EXPECT_EQ(count(0) + count(0xFFFFFF), black + white);
  // A requested frame draws at once.
  request_marquee_frame();
  animate_marquee(&area, true);
  EXPECT_EQ(marquee_ants_phase(), 2);
  // Zoomed to 200 %: the outline is drawn again for the new view (that
  // frame does not move on), twice as far from the origin.
  set_view_transform(&d.doc->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 2 * 65536,
                     kUnitMatrix);
  std::fill(surface.pixels(), surface.pixels() + 40 * 30, 0x00808080u);
  request_marquee_frame();
  animate_marquee(&area, true);
  EXPECT_EQ(marquee_ants_phase(), 2);
  EXPECT_EQ(surface.pixel(8, 5) & 0xFFFFFF, 0x808080u);
  EXPECT_NE(surface.pixel(16, 10) & 0xFFFFFF, 0x808080u);
}

TEST_F(MarqueeAntsTest, NothingIsDrawnWhileTheMarqueeIsHidden) {
  std::fill(surface.pixels(), surface.pixels() + 40 * 30, 0x00808080u);
  d.doc->marquee_shown = 0;
  animate_marquee(&area, true);
  EXPECT_EQ(count(0x808080u), 40 * 30);
  EXPECT_EQ(marquee_ants_phase(), 1);
}

}  // namespace marquee_ants_test
