#include "app/views/ZoomStepRects.h"

#include <gtest/gtest.h>

#include "app/document/seams/ViewSeams.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "app/views/views_wiring.h"

namespace bv = bw::views;

namespace zoom_step_rects_test {
namespace {

constexpr int32_t kOne = 0x10000;

class ZoomStepRectsTest : public ::testing::Test {
 protected:
  void SetUp() override { SetDisplayFlag(true); }
  void TearDown() override { reset_general_preferences_record_for_tests(); }
  static void SetDisplayFlag(bool on) {
    GeneralPreferences& g = general_preferences();
    g.set_u8(gp::kOptions, uint8_t(on ? 0x0D : 0x05));  // the default record's bits, less bit 3
  }
  static QDRect Snapped(QDRect r, int32_t zoom) {
    snap_rect_to_zoom_step(&r, zoom);
    return r;
  }
};

void ExpectRect(const QDRect& r, int16_t top, int16_t left, int16_t bottom, int16_t right) {
  EXPECT_EQ(r.top, top);
  EXPECT_EQ(r.left, left);
  EXPECT_EQ(r.bottom, bottom);
  EXPECT_EQ(r.right, right);
}

TEST_F(ZoomStepRectsTest, StepFollowsTheInverseScale) {
  struct Case {
    int32_t zoom;
    int32_t step;
  } cases[] = {
      {4 * kOne, 0},     {kOne, 0},         {kOne * 4 / 5 + 1, 0},  // s just under 1.25
      {kOne * 4 / 5, 5}, {kOne * 2 / 3, 3}, {kOne / 2, 2},
      {kOne / 3, 3},     {kOne / 7, 6},     {kOne / 9, 8},
      {kOne / 14, 12},   {kOne / 15, 12},   {kOne / 16, 16},
      {kOne / 20, 16},   {1, 16},           {0, 0},
      {-kOne, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(bv::zoom_sampling_step(c.zoom), c.step) << c.zoom;
}

TEST_F(ZoomStepRectsTest, RectanglesGrowToWholeSteps) {
  ExpectRect(Snapped({3, 5, 8, 9}, kOne / 2), 2, 4, 8, 10);
  ExpectRect(Snapped({0, 5, 240, 237}, kOne / 20), 0, 0, 240, 240);
  ExpectRect(Snapped({7, 7, 8, 8}, kOne * 4 / 5), 5, 5, 10, 10);
  ExpectRect(Snapped({3, 5, 8, 9}, kOne), 3, 5, 8, 9);
  // Left of 0 still grows outward (a truncated remainder would shrink it).
  ExpectRect(Snapped({-3, -1, 1, 3}, kOne / 2), -4, -2, 2, 4);
  // Near the 16-bit limit the far side stops at the limit.
  ExpectRect(Snapped({0, 0, 32767, 32767}, kOne / 2), 0, 0, 32767, 32767);
  snap_rect_to_zoom_step(nullptr, kOne / 2);
}

TEST_F(ZoomStepRectsTest, DisplayFlagClearChangesNothing) {
  SetDisplayFlag(false);
  EXPECT_FALSE(bv::zoom_step_display_flag());
  for (int32_t zoom : {kOne / 2, kOne / 7, kOne / 20})
    ExpectRect(Snapped({3, 5, 8, 9}, zoom), 3, 5, 8, 9);
}

TEST_F(ZoomStepRectsTest, WetPaintPassReachesItThroughTheViews) {
  install_views_services();
  EXPECT_EQ(document_view_services().align_rect_to_display_step, &snap_rect_to_zoom_step);
}

}  // namespace
}  // namespace zoom_step_rects_test
