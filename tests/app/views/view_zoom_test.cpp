#include "app/views/ViewZoom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/view/ViewState.h"
#include "app/fileio/DocumentWindows.h"
#include "app/services/DataSourceBridge.h"
#include "app/tools/ToolHostSeams.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/views_wiring.h"
#include "platform/os/system.h"
#include "platform/toolbox/window.h"
#include "tests/support/data_source_log.h"

namespace bp = bw::platform;
namespace bv = bw::views;

namespace view_zoom_test {
namespace {

constexpr int32_t kOne = 0x10000;

class ViewZoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_data_source_bridge_for_tests();
    log_ = std::make_unique<bwtest::DataSourceLog>();
  }
  void TearDown() override {
    log_.reset();
    set_current_edit_area(nullptr);
    areas_.clear();
    for (canvas* c : pictures_) release_picture(c);
    pictures_.clear();
    bv::reset_view_zoom_for_tests();
    reset_views_for_tests();
    bp::reset_windows_for_tests();
    reset_data_source_bridge_for_tests();
  }
  // The current view: a picture in a window of the size.
  BwrkEditArea& Area(int16_t pic_w, int16_t pic_h, int32_t win_w, int32_t win_h) {
    canvas* c = NewPicture(pic_h, pic_w, nullptr, 0xFFFFFFFFu, false);
    EXPECT_NE(c, nullptr);
    pictures_.push_back(c);
    bp::WindowRef w =
        bp::NewWindow(bp::RegionRect{100, 50, 100 + win_w, 50 + win_h}, "", true, 0, true, true, 0);
    areas_.push_back(std::make_unique<BwrkEditArea>(LongRect{0, 0, win_w, win_h}, c, w, false));
    set_current_edit_area(areas_.back().get());
    return *areas_.back();
  }
  std::vector<canvas*> pictures_;
  std::vector<std::unique_ptr<BwrkEditArea>> areas_;
  std::unique_ptr<bwtest::DataSourceLog> log_;
};

TEST_F(ViewZoomTest, ScalesSnapJustAbove50PercentAndPublishOnlyLadderSteps) {
  BwrkEditArea& a = Area(400, 300, 800, 600);
  struct Case {
    int32_t scale;
    int32_t expected;
    int16_t index;  // published on 348, or -1: nothing published
  } cases[] = {
      {2 * kOne, 2 * kOne, 9},    {0x8009, 0x8000, 4},
      {0x8001, 0x8000, 4},        {0x800F, 0x8000, 4},
      {0x8010, 0x8010, 4},  // within 0.0005 of 50 % {kOne / 20, kOne / 20, 0},
      {16 * kOne, 16 * kOne, 16}, {kOne * 7, kOne * 7, -1},
      {kOne + 30, kOne + 30, 7},  // within 0.0005 of 100 %
  };
  int16_t index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    log_->clear();
    bv::set_view_scale(c.scale, &a, false, nullptr, true);
    EXPECT_EQ(a.document->view_scale, c.expected);
    if (c.index >= 0) {
      index = c.index;
      ASSERT_EQ(log_->values.count(bv::kSourceZoomStep), 1u);
      EXPECT_EQ(log_->values[bv::kSourceZoomStep], c.index);
    } else {
      EXPECT_EQ(log_->values.count(bv::kSourceZoomStep), 0u);
    }
    EXPECT_EQ(bv::zoom_step_index(), index) << "a scale between steps keeps the index";
  }
  EXPECT_TRUE(a.scale_flag);
  bv::set_view_scale(0, &a, false, nullptr, false);
  EXPECT_EQ(a.document->view_scale, kOne + 30) << "a scale of no size is ignored";
  EXPECT_EQ(bv::zoom_step_scale(-7), kOne / 20);
  EXPECT_EQ(bv::zoom_step_scale(-4), kOne / 3);
  EXPECT_EQ(bv::zoom_step_scale(10), kOne);
  EXPECT_EQ(bv::zoom_step_scale(-8), kOne);

  // The pop-up shows index + 1 and applies the step it names.
  bv::apply_zoom_popup(8);  // index 7: 100 %
  EXPECT_EQ(a.document->view_scale, kOne);
  EXPECT_EQ(bv::zoom_popup_value(), 8);

  set_current_edit_area(nullptr);
  bv::publish_zoom_step();
  EXPECT_EQ(bv::zoom_step_index(), 0);
}

TEST_F(ViewZoomTest, AScaleWithACentreMovesTheViewAndAPictureOutOfViewIsCentred) {
  BwrkEditArea& a = Area(400, 300, 800, 600);
  const QDPoint centre{10, 20};
  bv::set_view_scale(2 * kOne, &a, false, &centre, false);
  EXPECT_EQ(a.document->picture_centre.x, 20 * kOne);
  EXPECT_EQ(a.document->picture_centre.y, 10 * kOne);
  const QDPoint far{-30000, -30000};
  bv::set_view_scale(kOne, &a, false, &far, false);
  EXPECT_EQ(a.document->picture_centre.x, 200 * kOne);
  EXPECT_EQ(a.document->picture_centre.y, 150 * kOne);
}

TEST_F(ViewZoomTest, FittingTakesTheRotatedExtentAndEnlargesOnlyWhenAllowed) {
  BwrkEditArea& a = Area(100, 100, 1600, 1200);
  bv::fit_view_to_window(&a, false, false);
  EXPECT_EQ(a.document->view_scale, kOne);
  EXPECT_EQ(a.document->picture_centre.x, 50 * kOne);
  // (1200 - 15) / 100 in single precision.
  bv::fit_view_to_window(&a, true, false);
  EXPECT_EQ(a.document->view_scale, int32_t(double(1185.0f / 100.0f) * 65536.0 + 0.5));

  // A 400 x 100 picture turned a quarter is 100 wide and 400 high.
  BwrkEditArea& b = Area(400, 100, 415, 215);
  bv::fit_view_to_window(&b, false, false);
  EXPECT_EQ(b.document->view_scale, kOne);
  bv::apply_view_rotation(&b, std::numbers::pi / 2);
  bv::zoom_current_view_to_fit(false, false);
  EXPECT_EQ(b.document->view_scale, int32_t(double(200.0f / 400.0f) * 65536.0 + 0.5));
}

TEST_F(ViewZoomTest, TheWheelZoomsScrollsOrRotatesByItsModifiers) {
  BwrkEditArea& a = Area(2000, 2000, 800, 600);
  canvas& c = *a.document;
  struct Case {
    int32_t start;
    uint32_t modifiers;
    int32_t delta;
    int32_t expected;
  } zooms[] = {
      {kOne, 0, 1, kOne * 10 / 9},     {kOne, 0, 2, kOne * 10 / 9 * 10 / 9},
      {kOne, 0x200, 1, kOne * 10 / 9},  // Shift is no scroll modifier
      {15 * kOne, 0, 3, 16 * kOne},    {16 * kOne, 0, 1, 16 * kOne},
      {kOne, 0, -1, kOne * 9 / 10},    {kOne / 100 + 10, 0, -5, kOne / 100},
      {kOne / 100, 0, -1, kOne / 100},
  };
  for (const Case& z : zooms) {
    SCOPED_TRACE(testing::Message() << z.start << " by " << z.delta);
    c.view_scale = z.start;
    EditAreaRecompute(a, false);
    bv::document_wheel(QDPoint{0, 0}, z.modifiers, z.delta);
    EXPECT_EQ(c.view_scale, z.expected);
  }

  bv::set_view_scale(kOne, &a, false, nullptr, false);
  const LongPoint before = c.picture_centre;
  bv::document_wheel(QDPoint{0, 0}, bv::kCommandKey, 5);
  EXPECT_EQ(c.picture_centre.x, before.x);
  EXPECT_EQ(c.picture_centre.y, before.y - 5 * kOne) << "Command scrolls up by the delta";
  bv::document_wheel(QDPoint{0, 0}, bv::kOptionKey, -4);
  EXPECT_EQ(c.picture_centre.x, before.x + 4 * kOne);
  EXPECT_EQ(c.view_scale, kOne);

  log_->clear();
  bv::document_wheel(QDPoint{0, 0}, bv::kCommandKey | bv::kOptionKey, 3);
  EXPECT_EQ(c.rotation, int32_t(3 * std::numbers::pi / 180 * 65536.0 + 0.5));
  EXPECT_EQ(log_->cells[bv::kSourceViewRotation], c.rotation);
  EXPECT_EQ(c.view_scale, kOne);
}

TEST_F(ViewZoomTest, RotationIsPublishedWithinOneTurnAndTheMatrixFollows) {
  BwrkEditArea& a = Area(300, 200, 800, 600);
  bv::apply_view_rotation(&a, -0.1);
  EXPECT_EQ(a.document->rotation, int32_t(-0.1 * 65536.0 + 0.5));
  // Published from the stored 16.16 angle, one unit from (2 pi - 0.1).
  const int32_t published = log_->cells[bv::kSourceViewRotation];
  EXPECT_EQ(published,
            int32_t((a.document->rotation / 65536.0 + 2 * std::numbers::pi) * 65536.0 + 0.5));
  EXPECT_NEAR(published, (2 * std::numbers::pi - 0.1) * 65536.0, 1.0);
  EXPECT_EQ(a.document->view_matrix[0], std::lround(std::cos(-0.1) * 65536.0));
  EXPECT_EQ(a.document->view_matrix[1], std::lround(std::sin(-0.1) * 65536.0));
  EXPECT_EQ(a.document->view_matrix[2], -a.document->view_matrix[1]);

  bv::set_view_rotation(0.5);
  EXPECT_EQ(log_->cells[bv::kSourceViewRotation], int32_t(0.5 * 65536.0 + 0.5));
  set_current_edit_area(nullptr);
  bv::publish_view_rotation(true);
  EXPECT_EQ(log_->cells[bv::kSourceViewRotation], 0);
}

TEST_F(ViewZoomTest, GesturesRotateWithSnappingMagnifyAndScroll) {
  BwrkEditArea& a = Area(300, 400, 800, 600);
  canvas& c = *a.document;
  struct Case {
    double start, delta, expected;
  } turns[] = {
      {0.0, 0.05, 0.0},
      {0.0, -0.05, 0.0},
      {0.0, 0.5, 0.5},
      {0.0, -0.5, 2 * std::numbers::pi - 0.5},
      {1.0, 2 * std::numbers::pi, 1.0},
  };
  for (const Case& t : turns) {
    SCOPED_TRACE(t.delta);
    bv::apply_view_rotation(&a, t.start);
    bv::begin_rotate_gesture(&a);
    bv::rotate_gesture(t.delta, &a);
    EXPECT_NEAR(c.rotation / 65536.0, t.expected, 1e-4);
  }
  bv::apply_view_rotation(&a, 0.0);

  // The first amount only starts the gesture; the next moves by the change
  // over the picture's diagonal (500 pixels at 100 %).
  bv::set_view_scale(kOne, &a, false, nullptr, false);
  bv::begin_magnify_gesture();
  bv::magnify_gesture(10, &a);
  EXPECT_EQ(c.view_scale, kOne);
  bv::magnify_gesture(60, &a);
  const int32_t larger = kOne + int32_t(std::lround(50.0 / 500.0 * 65536.0));
  EXPECT_EQ(c.view_scale, larger);
  bv::magnify_gesture(10, &a);
  EXPECT_EQ(c.view_scale, larger - std::lround(50.0 / (500.0 * larger / 65536.0) * 65536.0));

  bv::set_view_scale(kOne, &a, false, nullptr, false);
  const LongPoint before = c.picture_centre;
  bv::begin_scroll_gesture(QDPoint{200, 300});
  bv::scroll_gesture(QDPoint{190, 303}, &a);
  EXPECT_EQ(c.picture_centre.x, before.x - 3 * kOne);
  EXPECT_EQ(c.picture_centre.y, before.y + 10 * kOne);
}

// A switch of the current document shows the new view's step and rotation.
TEST_F(ViewZoomTest, SwitchingDocumentsPublishesTheirZoomStepAndRotation) {
  install_views_services();
  NewDocumentSettings s;
  s.width = 120;
  s.height = 80;
  canvas* a = bv::create_document(s, 0xFFFFFFFFu, 0, "First");
  canvas* b = bv::create_document(s, 0xFFFFFFFFu, 0, "Second");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  bv::set_view_scale(2 * kOne, AsBwrkEditArea(b->edit_area), false, nullptr, false);
  bv::apply_view_rotation(AsBwrkEditArea(b->edit_area), 1.0);
  EXPECT_EQ(log_->values[bv::kSourceZoomStep], 9);

  bv::make_current(a);
  EXPECT_EQ(log_->values[bv::kSourceZoomStep], 7);
  EXPECT_EQ(log_->cells[bv::kSourceViewRotation], 0);
  bv::make_current(b);
  EXPECT_EQ(log_->values[bv::kSourceZoomStep], 9);
  EXPECT_EQ(log_->cells[bv::kSourceViewRotation], b->rotation);

  bv::reset_document_windows_for_tests();
  bw::seams::clear<ToolViewServices>();
}

// A legacy window is sized by a size step, and its view opens at that step;
// the staggered window shows the picture at 100 %.
TEST_F(ViewZoomTest, ALegacyWindowOpensFittedToItsSizeStep) {
  install_views_services();
  NewDocumentSettings s;
  s.width = 1200;
  s.height = 1200;
  canvas* plain = bv::create_document(s, 0xFFFFFFFFu, 0, "Plain");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->view_scale, kOne);
  bw::platform::SetUserDefaultBool("LegacyDocumentWindow", true);
  canvas* legacy = bv::create_document(s, 0xFFFFFFFFu, 0, "Legacy");
  bw::platform::SetUserDefaultBool("LegacyDocumentWindow", false);
  ASSERT_NE(legacy, nullptr);
  // Step 1/2: 615 pixels on a side, 600 of them for the picture.
  const bw::platform::RegionRect b = bw::platform::FrontWindow()->bounds;
  EXPECT_EQ(b.right - b.left, 615);
  EXPECT_EQ(legacy->view_scale, kOne / 2);

  bv::reset_document_windows_for_tests();
  bw::seams::clear<ToolViewServices>();
}

}  // namespace
}  // namespace view_zoom_test
