#include "BrushEngine/dabs/WetPaint.h"

#include "app/document/document_wiring.h"

#include <gtest/gtest.h>

#include "BrushEngine/engine_host_fixture.h"
#include "app/document/compositing/CompositeKernelChoice.h"
#include "app/document/engine/EngineHostServices.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"
#include "rip/tile_test_support.h"
#include "support/test_env.h"

namespace {

using enginetest::FakeHost;

}  // namespace

static bool operator==(const QDRect& a, const QDRect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

namespace {

class WetPaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    enginetest::ResetEngine();
    ASSERT_TRUE(tiletest::StartFreshTileStore());
    host_.variant.pen_type = kPenGrainDigitalWetSubtractive;
    host_.variant.wet_fringe = 1.0f;
    host_.Install();
    layer_ = new layer();
    layer_->width = 500;
    layer_->height = 300;
    layer_->colour_plane.Create(layer_, 500, 300, int32_t(0xFF000000u), kPixelARGB, 1, 0, 0);
    ASSERT_TRUE(layer_->colour_plane.IsValid());
  }
  void TearDown() override {
    release_picture(layer_);
    enginetest::ResetEngine();
    reset_tile_store_for_tests();
  }
  uint32_t WetAt(int16_t y, int16_t x) {
    return GetPicturePixel(layer_->wet_paint_plane.GetPicture(), y, x);
  }
  FakeHost host_;
  layer* layer_ = nullptr;
  static inline int notified_ = 0;
};

TEST_F(WetPaintTest, FirstStrokeCreatesADryPlane) {
  WetPaintRecord r;
  r.dry = 0;
  r.bounds = {1, 2, 3, 4};
  EXPECT_EQ(compute_wet_area(&r, layer_, kWetPaintTag, false), 0);
  ASSERT_TRUE(layer_->wet_paint_plane.IsValid());
  EXPECT_FALSE(layer_->wet_paint_plane_2.IsValid());
  EXPECT_EQ(r.dry, 1);
  EXPECT_EQ(r.bounds, (QDRect{0, 0, 0, 0}));
  EXPECT_EQ(r.tag, 153);
  // An all-zero plane scans dry.
  wet_paint_bounds(&r, layer_);
  EXPECT_EQ(r.dry, 1);
}

TEST_F(WetPaintTest, BoundsOfASingleWetWord) {
  WetPaintRecord r;
  compute_wet_area(&r, layer_, kWetPaintTag, false);
  const uint32_t wet = 0x000000FFu;  // blue, full amount
  ASSERT_TRUE(PutPictureRow(layer_->wet_paint_plane.GetPicture(), 5, 7, 1, &wet));
  wet_paint_bounds(&r, layer_);
  EXPECT_EQ(r.dry, 0);
  EXPECT_EQ(r.bounds, (QDRect{5, 7, 5, 7}));
  const uint32_t more[2] = {0x00FF0000u, 0x00FF0000u};
  ASSERT_TRUE(PutPictureRow(layer_->wet_paint_plane.GetPicture(), 260, 250, 2, more));
  wet_paint_bounds(&r, layer_);
  EXPECT_EQ(r.bounds, (QDRect{5, 7, 260, 251}));
  offset_wet_area(&r, 10, -5);
  EXPECT_EQ(*wet_paint_rect(&r), (QDRect{0, 17, 255, 261}));
  WetPaintRecord copy;
  copy_wet_area(&copy, &r);
  EXPECT_EQ(copy.bounds, r.bounds);
  EXPECT_EQ(wet_paint_is_dry(&copy), 0);
}

TEST_F(WetPaintTest, DryingMergesAndClearsThePlane) {
  WetPaintRecord r;
  compute_wet_area(&r, layer_, kWetPaintTag, false);
  const uint32_t wet = 0x000000FFu;
  ASSERT_TRUE(PutPictureRow(layer_->wet_paint_plane.GetPicture(), 5, 7, 1, &wet));
  wet_paint_bounds(&r, layer_);
  r.pending = 1;
  notified_ = 0;
  host_.callbacks.script_notification = [] { ++notified_; };
  host_.Install();
  const uint32_t before = GetPicturePixel(layer_->colour_plane.GetPicture(), 5, 7);
  dry_wet_layer(&r, layer_, 0x10000);
  EXPECT_NE(GetPicturePixel(layer_->colour_plane.GetPicture(), 5, 7), before);
  EXPECT_EQ(GetPicturePixel(layer_->colour_plane.GetPicture(), 5, 8), before);
  EXPECT_EQ(WetAt(5, 7), 0u);
  EXPECT_EQ(r.dry, 1);
  EXPECT_EQ(r.pending, 0);
  EXPECT_EQ(r.bounds, (QDRect{0, 0, 0, 0}));
  EXPECT_EQ(notified_, 1);
  wet_paint_bounds(&r, layer_);
  EXPECT_EQ(r.dry, 1);
}

TEST_F(WetPaintTest, DryingWithoutAWetPlaneChangesNothing) {
  WetPaintRecord r;
  r.dry = 0;
  r.pending = 1;
  r.bounds = {1, 1, 2, 2};
  dry_wet_layer(&r, layer_, 0x10000);
  dry_wet_layer(&r, nullptr, 0x10000);
  EXPECT_EQ(r.dry, 0);
  EXPECT_EQ(r.pending, 1);
  EXPECT_EQ(r.bounds, (QDRect{1, 1, 2, 2}));
}

TEST_F(WetPaintTest, MarkerPlaneIsSeparateAndNeverScanned) {
  host_.variant.pen_type = kPenGrainMarkerSubtractive;
  WetPaintRecord r;
  compute_wet_area(&r, layer_, kWetPaintTag, false);
  ASSERT_TRUE(layer_->wet_paint_plane_2.IsValid());
  EXPECT_FALSE(layer_->wet_paint_plane.IsValid());
  TilePicture* m = layer_->wet_paint_plane_2.GetPicture();
  EXPECT_EQ(GetTilesAcross(m), 3);  // the tile grid of the colour plane
  r.bounds = {9, 9, 9, 9};
  compute_wet_area(&r, layer_, kWetPaintTag, false);  // plane exists: no scan
  EXPECT_EQ(r.bounds, (QDRect{9, 9, 9, 9}));

  const uint32_t paint = 0x00FF0000u;
  ASSERT_TRUE(PutPictureRow(m, 100, 450, 1, &paint));
  dry_marker_paint(&r, layer_);
  EXPECT_EQ(GetPicturePixel(m, 100, 450), 0u);
  EXPECT_EQ(r.bounds, (QDRect{9, 9, 9, 9}));  // the record is not touched
}

TEST_F(WetPaintTest, APictureDestroysItsRecordWithIt) {
  auto* record = new WetPaintRecord;
  record->dry = 0;
  EXPECT_EQ(wet_paint_is_dry(record), 0);
  record->dry = 1;
  EXPECT_EQ(wet_paint_is_dry(record), 1);
  layer* l = new layer();
  l->wet_paint_state = record;
  release_picture(l);  // the record goes with it (LeakSanitizer checks)
}

// A copy or a paste gets a record of its own from the wet paint it was
// given: its bounds found in the wet-paint plane, any older record
// replaced; a picture without wet paint gets an empty, dry plane.
TEST_F(WetPaintTest, CopiesAndPastesGetRecordsOfTheirOwn) {
  const auto make = &new_wet_paint_record;
  ASSERT_TRUE(make(layer_));
  ASSERT_NE(layer_->wet_paint_state, nullptr);
  EXPECT_EQ(layer_->wet_paint_state->dry, 1);
  EXPECT_EQ(layer_->wet_paint_state->tag, kWetPaintTag);

  const uint32_t wet[3] = {0x000000FFu, 0x000000FFu, 0x000000FFu};
  ASSERT_TRUE(PutPictureRow(layer_->wet_paint_plane.GetPicture(), 40, 30, 3, wet));
  WetPaintRecord* first = layer_->wet_paint_state;
  ASSERT_TRUE(make(layer_));  // the first record is freed (ASan checks)
  ASSERT_NE(layer_->wet_paint_state, nullptr);
  EXPECT_NE(layer_->wet_paint_state, first);
  EXPECT_EQ(layer_->wet_paint_state->dry, 0);
  EXPECT_EQ(layer_->wet_paint_state->bounds, (QDRect{40, 30, 40, 32}));
  EXPECT_FALSE(make(nullptr));
  destroy_wet_paint_record(layer_->wet_paint_state);
  layer_->wet_paint_state = nullptr;
}

}  // namespace
