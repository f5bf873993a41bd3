#include "app/document/model/CompositionGrids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

class CompositionGridsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_composition_grids_for_tests();
    c_ = new canvas();
    c_->width = 400;
    c_->height = 300;
    c_->grid_settings.enabled = 1;
    c_->layout_grid_settings.enabled = 1;
  }
  void TearDown() override {
    forget_layout_grid(c_);
    delete c_;
    reset_composition_grids_for_tests();
  }
  canvas* c_ = nullptr;
};

TEST_F(CompositionGridsTest, ResizeKeepsTheGridOnThePicture) {
  c_->grid_settings.size = 0;  // a new canvas's grid has 100
  c_->width = 500;             // 100 added on the left
  golden_grid_canvas_resized(c_, 0, 100, 0, 0);
  EXPECT_NEAR(c_->grid_settings.centre_h, 0.1, 1e-12);
  EXPECT_NEAR(c_->grid_settings.size, 0, 1e-12);
  c_->grid_settings.size = 0.5;  // even orientation: against the width
  c_->width = 1000;
  golden_grid_canvas_resized(c_, 0, 0, 0, 500);
  EXPECT_NEAR(c_->grid_settings.size, 0.25, 1e-12);

  LayoutGrid& g = layout_grid(c_);
  g.linked = 1;
  g.cell_h = g.cell_v = 0.2;
  c_->width = 2000;
  c_->height = 600;
  layout_grid_canvas_resized(c_, 0, 0, 300, 1000);  // both sides doubled
  EXPECT_EQ(g.linked, 1);
  EXPECT_NEAR(g.cell_h, 0.1, 1e-12);
  c_->width = 4000;
  layout_grid_canvas_resized(c_, 0, 0, 0, 2000);  // one direction only
  EXPECT_EQ(g.linked, 0);
}

TEST_F(CompositionGridsTest, TwoFlipsRestoreCentreAndOrientation) {
  for (int8_t code = 0; code < 8; ++code) {
    c_->grid_settings.orientation = code;
    c_->grid_settings.centre_h = 0.2;
    c_->grid_settings.centre_v = -0.3;
    for (bool horizontal : {true, false}) {
      golden_grid_canvas_flipped(c_, horizontal);
      EXPECT_NE(c_->grid_settings.orientation, code);
      golden_grid_canvas_flipped(c_, horizontal);
      EXPECT_EQ(c_->grid_settings.orientation, code);
      EXPECT_DOUBLE_EQ(c_->grid_settings.centre_h, 0.2);
      EXPECT_DOUBLE_EQ(c_->grid_settings.centre_v, -0.3);
    }
  }
  c_->grid_settings.orientation = 1;
  golden_grid_canvas_flipped(c_, false);
  EXPECT_EQ(c_->grid_settings.orientation, 7);
}

TEST_F(CompositionGridsTest, RotationMovesTheCentreAndAddsTheAngle) {
  c_->grid_settings.centre_h = 0.25;  // x = 0.75 * 400 = 300, y = 150
  c_->width = 300;
  c_->height = 400;
  golden_grid_canvas_rotated(c_, M_PI / 2, 400, 300);
  // (300, 150) about (200, 150) by 90 degrees turns up, as the canvas's
  // pixels do: (200, 50); dh = -50, dv = 50.
  EXPECT_NEAR(c_->grid_settings.centre_h, 150.0 / 300 - 0.5, 1e-9);
  EXPECT_NEAR(c_->grid_settings.centre_v, 100.0 / 400 - 0.5, 1e-9);
  EXPECT_NEAR(c_->grid_settings.angle, M_PI / 2, 1e-12);
}

TEST_F(CompositionGridsTest, DisabledGridsAreLeftAlone) {
  c_->grid_settings.enabled = 0;
  c_->layout_grid_settings.enabled = 0;
  c_->grid_settings.centre_h = 0.2;
  layout_grid(c_).centre_h = 0.2;
  golden_grid_canvas_flipped(c_, true);
  layout_grid_canvas_flipped(c_, true);
  c_->width = 500;
  golden_grid_canvas_resized(c_, 0, 100, 0, 0);
  EXPECT_DOUBLE_EQ(c_->grid_settings.centre_h, 0.2);
  EXPECT_DOUBLE_EQ(layout_grid(c_).centre_h, 0.2);
}

TEST_F(CompositionGridsTest, LayoutExchangeRecordRoundTrips) {
  uint8_t rec[kLayoutGridRecordBytes] = {};
  const int32_t enabled = 7;
  std::memcpy(rec, &enabled, 4);
  const double cell_h = 0.125, angle = 0.5;
  std::memcpy(rec + 24, &cell_h, 8);
  std::memcpy(rec + 48, &angle, 8);
  const int16_t w2 = -9;
  std::memcpy(rec + 72, &w2, 2);
  set_layout_grid_settings(c_, rec);
  EXPECT_EQ(c_->layout_grid_settings.enabled, 1);
  EXPECT_DOUBLE_EQ(layout_grid(c_).cell_h, 0.125);
  EXPECT_DOUBLE_EQ(layout_grid(c_).angle, 0.5);
  uint8_t out[kLayoutGridRecordBytes];
  EXPECT_TRUE(get_layout_grid_settings(c_, out));
  int32_t stored;
  std::memcpy(&stored, out, 4);
  EXPECT_EQ(stored, 1);  // any non-zero value is stored as 1
  EXPECT_EQ(std::memcmp(out + 4, rec + 4, kLayoutGridRecordBytes - 4), 0);
}

}  // namespace
