#include "BrushEngine/stroke/StrokeEnd.h"

#include <gtest/gtest.h>

#include <vector>

#include "BrushEngine/dabs/PlaceDab.h"
#include "BrushEngine/dabs/WetPaint.h"
#include "BrushEngine/engine_host_fixture.h"
#include "BrushEngine/stroke/CBrush.h"
#include "BrushEngine/stroke/ClassicStroke.h"
#include "app/document/model/Picture.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"
#include "rip/tile_test_support.h"

namespace {

TEST(PointSmoother, PassesTwentyFiveValuesThenAveragesTheWindow) {
  PointSmoother s;
  for (int i = 1; i <= 25; ++i) EXPECT_EQ(s.Add(i * 1.5), i * 1.5);
  // The 26th: the mean of values 2 to 26.
  double sum = 0;
  for (int i = 2; i <= 26; ++i) sum += i * 1.5;
  EXPECT_DOUBLE_EQ(s.Add(26 * 1.5), sum / 25.0);
  EXPECT_DOUBLE_EQ(s.Add(0.0), (sum - 2 * 1.5) / 25.0);
  s.Reset();
  EXPECT_EQ(s.count(), 0);
  EXPECT_EQ(s.Add(7.0), 7.0);
}

// A brush model that reports a fixed rectangle.
class ReportingBrush : public CBrush {
 public:
  explicit ReportingBrush(engine_context* c) : CBrush(0, c) {}
  void Reset() override {}
  void Attach(PaintTarget*, PaintTarget*, stroke_settings*) override {}
  void PaintSegment(const stroke_point*, const stroke_point*, uint8_t, uint8_t, uint8_t) override {}
  void EndStroke(IntRect* r) override {
    ++ends;
    *r = rect;
  }
  EnginePixel GetPaintColor() override { return 0; }
  void ReloadColor() override {}
  IntRect rect{0, 0, 0, 0};
  int ends = 0;
};

struct Report {
  QDRect rect;
  bool final_rect;
};

class StrokeEndTest : public ::testing::Test {
 protected:
  static inline std::vector<Report> reports;
  static inline int changed = 0;
  static inline int callbacks = 0;

  void SetUp() override {
    enginetest::ResetEngine();
    reset_stroke_end_for_tests();
    reports.clear();
    changed = callbacks = 0;
    context_.current_brush = &brush_;
    host_.globals.engine_context_holder = &context_;
    host_.globals.stroke_layer = &stroke_layer_;
    host_.callbacks.accumulate_stroke_rect = [](const QDRect* r, bool, bool final_rect) {
      reports.push_back({*r, final_rect});
    };
    host_.callbacks.notify_canvas_changed = [] { ++changed; };
    host_.Install();
    for (int i = 0; i < 30; ++i) point_smoother().Add(1.0);
  }
  void TearDown() override {
    reset_stroke_end_for_tests();
    enginetest::ResetEngine();
  }
  static void Finish() {
    paint_context paint = engine_paint_context();
    finish_stroke(paint);
  }

  enginetest::FakeHost host_;
  engine_context context_;
  ReportingBrush brush_{&context_};
  PaintTarget* stroke_layer_ = nullptr;
};

TEST_F(StrokeEndTest, BrushModelReportsItsRectangleAsTheFinalDamage) {
  host_.variant.dab_type = 9;
  brush_.rect = {10, 20, 30, 40};
  Finish();
  EXPECT_EQ(brush_.ends, 1);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].rect.top, 20);
  EXPECT_EQ(reports[0].rect.left, 10);
  EXPECT_EQ(reports[0].rect.bottom, 40);
  EXPECT_EQ(reports[0].rect.right, 30);
  EXPECT_TRUE(reports[0].final_rect);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(point_smoother().count(), 0);
  // An empty rectangle: no report and no change.
  brush_.rect = {0, 0, 0, 0};
  Finish();
  EXPECT_EQ(brush_.ends, 2);
  EXPECT_EQ(reports.size(), 1u);
  EXPECT_EQ(changed, 1);
}

TEST_F(StrokeEndTest, EndCallbackFinishesTheStrokeInstead) {
  host_.variant.dab_type = 9;
  brush_.rect = {10, 20, 30, 40};
  engine_state().end_stroke_callback = [] { ++callbacks; };
  Finish();
  EXPECT_EQ(callbacks, 1);
  EXPECT_EQ(brush_.ends, 0);
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(point_smoother().count(), 0);
}

TEST_F(StrokeEndTest, MarkerStrokeDriesItsPlaneOnlyWithAWetAreaRecord) {
  ASSERT_TRUE(tiletest::StartFreshTileStore());
  layer* l = new layer();
  l->width = 300;
  l->height = 200;
  l->colour_plane.Create(l, 300, 200, int32_t(0xFFFFFFFFu), kPixelARGB, 1, 0, 0);
  stroke_layer_ = l;
  host_.variant.dab_type = 0;
  host_.variant.pen_type = kPenGrainMarkerOpacity;
  host_.variant.wet_fringe = 1.0f;
  WetPaintRecord record;
  create_wet_planes(&record, l, false);
  ASSERT_TRUE(l->wet_paint_plane_2.IsValid());
  TilePicture* marker = l->wet_paint_plane_2.GetPicture();
  const uint32_t ink = 0x40FF0000u;
  ASSERT_TRUE(PutPictureRow(marker, 50, 60, 1, &ink));
  // No record: nothing merges.
  Finish();
  EXPECT_EQ(GetPicturePixel(marker, 50, 60), ink);
  // With the record the ink goes into the colour plane and the plane dries.
  l->wet_paint_state = &record;
  Finish();
  EXPECT_EQ(GetPicturePixel(marker, 50, 60), 0u);
  EXPECT_NE(GetPicturePixel(l->colour_plane.GetPicture(), 50, 60), 0xFFFFFFFFu);
  EXPECT_EQ(brush_.ends, 0);
  l->wet_paint_state = nullptr;
  release_picture(l);
  stroke_layer_ = nullptr;
  reset_tile_store_for_tests();
}

}  // namespace
