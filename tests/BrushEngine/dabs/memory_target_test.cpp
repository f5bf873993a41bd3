// The engine paints any paint target, not only the document's pictures: a
// target that keeps one colour plane in memory takes a stroke's dabs through
// the classic path (the spacing walk, the dab placer, the layer stamp, the
// plain rows and the opacity merge), and its facts decide where they land.
#include <gtest/gtest.h>

#include <vector>

#include "BrushEngine/dabs/DabStamp.h"
#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/dabs/PlaceDab.h"
#include "BrushEngine/dabs/RowProcs.h"
#include "BrushEngine/engine_host_fixture.h"
#include "BrushEngine/host/PaintContext.h"
#include "BrushEngine/host/PaintTarget.h"
#include "BrushEngine/merge/ColourMerges.h"
#include "BrushEngine/pen_fixture.h"
#include "BrushEngine/stroke/ClassicStroke.h"
#include "BrushEngine/stroke/StrokeEnd.h"
#include "rip/TilePictureRef.h"
#include "rip/tile_test_support.h"

namespace {

constexpr int16_t kWidth = 300, kHeight = 200;
constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr uint32_t kBlue = 0x000040C0;

// A layer of white pixels in memory: one colour plane and the facts of a
// plain layer; no selection, channel or wet state.
class MemoryTarget : public PaintTarget {
 public:
  MemoryTarget() { colour_.Create(this, kWidth, kHeight, int32_t(kWhite), kPixelARGB, 1, 0, 0); }

  TilePictureRef* paint_plane(TargetPlane which) const override {
    return which == TargetPlane::colour ? &colour_ : nullptr;
  }
  TargetFacts target_facts() const override {
    TargetFacts facts;
    facts.width = kWidth;
    facts.height = kHeight;
    return facts;
  }
  TargetSelection target_selection(const void*) const override { return {}; }
  TargetWetState target_wet_state() const override { return {}; }

  uint32_t Pixel(int16_t x, int16_t y) const {
    return GetPicturePixel(plane_tiles(TargetPlane::colour), y, x) & 0xFFFFFFu;
  }

 private:
  mutable TilePictureRef colour_;
};

stroke_point At(int x, int y) {
  stroke_point p;
  p.x = x << 16;
  p.y = y << 16;
  p.pressure = 0x10000;
  return p;
}

class MemoryTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    enginetest::ResetEngine();
    ASSERT_TRUE(tiletest::StartFreshTileStore());
    target_ = std::make_unique<MemoryTarget>();
    brush_variant& v = host_.variant;
    v.pen_type = kPenOpacity;
    v.opacity = 1.0f;
    v.grain = v.max_grain = 1.0f;
    v.resat = 1.0f;
    v.advance = 0.5f;
    host_.dab.dab_colour = kBlue;
    host_.dab.z_drawing_mask = 1;
    host_.dab.mask_mode = kMaskNone;
    host_.dab_proc = stamp_dab_on_layer;
    pen_.pen.radius = 3 << 16;
    pen_.pen.phase_count = 1;
    pen_.pen.phases[0] = const_cast<pen_image*>(enginetest::Pen(pen_.bytes));
    pen_.grid[0] = &pen_.pen;
    host_.pen_table = reinterpret_cast<void**>(pen_.grid);
    host_.size_count = host_.angle_count = host_.squeeze_count = host_.pen_count = 1;
    host_.globals.dab_radius = &dab_size_;
    host_.Install();
    ASSERT_TRUE(alloc_dab_thread_state());
    engine_state().row_proc = row_proc_plain;
    engine_state().merge_proc = paint_opacity;
  }
  void TearDown() override {
    reset_dab_stamp_for_tests();
    target_.reset();
    enginetest::ResetEngine();
    reset_tile_store_for_tests();
  }
  // The stroke's context: the memory target, painted as its own canvas.
  paint_context Paint() {
    paint_context paint;
    paint.target = target_.get();
    paint.document = target_.get();
    paint.variant = &host_.variant;
    paint.engine = &engine_state();
    return paint;
  }

  enginetest::FakeHost host_;
  enginetest::OneRoundPenTable pen_;
  int32_t dab_size_ = 3 << 16;
  std::unique_ptr<MemoryTarget> target_;
};

TEST_F(MemoryTargetTest, OneDabPaintsItsPenAtThePoint) {
  paint_context paint = Paint();
  const stroke_point p = At(40, 30);
  const stroke_segment segment{&p, 0, 0, 0};
  place_dab(paint, &segment, nullptr, nullptr);
  // The round pen of radius 3 at full opacity: its disc in the dab colour.
  for (int dy = -3; dy <= 3; ++dy)
    for (int dx = -3; dx <= 3; ++dx)
      EXPECT_EQ(target_->Pixel(int16_t(40 + dx), int16_t(30 + dy)),
                dx * dx + dy * dy <= 9 ? kBlue : kWhite)
          << dx << "," << dy;
  EXPECT_EQ(target_->Pixel(44, 30), kWhite);
  EXPECT_EQ(target_->Pixel(40, 34), kWhite);
}

TEST_F(MemoryTargetTest, AStrokePaintsAlongItsPathAndClipsAtTheTargetsEdge) {
  paint_context paint = Paint();
  stroke_point first = At(20, 100);
  begin_dab_stroke(paint, &first, nullptr, nullptr, 0);
  // Past the right edge: the dabs beyond it paint nothing and reach no tile.
  for (int x : {120, 220, kWidth + 20}) {
    stroke_point next = At(x, 100);
    stroke_to_point(paint, &next, nullptr, nullptr, 0);
  }
  finish_stroke(paint);
  for (int x = 20; x < kWidth; x += 7) EXPECT_EQ(target_->Pixel(int16_t(x), 100), kBlue) << x;
  EXPECT_EQ(target_->Pixel(150, 96), kWhite);
  EXPECT_EQ(target_->Pixel(10, 100), kWhite);
}

}  // namespace
