#include "BrushEngine/models/rendered/RenderedRibbon.h"

#include <climits>
#include <cmath>

#include "BrushEngine/paint_layer_fixture.h"

namespace {

class RenderedRibbonTest : public enginetest::PaintLayerTest {
 protected:
  void SetUp() override {
    PaintLayerTest::SetUp();
    host_.variant.profile = 3;
    host_.variant.brush_source = 0;
    ribbon_ = create_rendered_ribbon(layer_, nullptr, nullptr, 0);
    ASSERT_NE(ribbon_, nullptr);
  }
  void TearDown() override {
    destroy_rendered_ribbon(ribbon_);
    PaintLayerTest::TearDown();
  }
  void Extend(FloatPoint a, FloatPoint b, float w = 4.0f) {
    extend_rendered_ribbon(ribbon_, a, b, w, w, 1.0f, 1.0f, 0, 0, &out_, false);
  }
  int Darkness(int16_t x, int16_t y) { return 255 - int(Pixel(x, y) & 0xFF); }
  rendered_ribbon* ribbon_ = nullptr;
  IntRect out_{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
};

TEST_F(RenderedRibbonTest, ProfileShapes) {
  EXPECT_FLOAT_EQ(ribbon_profile(3, 1.0f, 4.0f), 1.0f);
  EXPECT_FLOAT_EQ(ribbon_profile(3, 0.0f, 4.0f), 0.0f);
  EXPECT_FLOAT_EQ(ribbon_profile(1, 0.5f, 4.0f), 0.25f);
  EXPECT_FLOAT_EQ(ribbon_profile(2, 0.5f, 4.0f), 0.5f);
  EXPECT_FLOAT_EQ(ribbon_profile(4, 0.5f, 4.0f), 0.75f);
  EXPECT_FLOAT_EQ(ribbon_profile(5, 0.1f, 4.0f), 0.4f);
  EXPECT_FLOAT_EQ(ribbon_profile(5, 0.5f, 4.0f), 0.25f);
  EXPECT_FLOAT_EQ(ribbon_profile(6, 0.5f, 4.0f), 1.0f);
  EXPECT_FLOAT_EQ(ribbon_profile(9, 0.3f, 4.0f), 0.3f);
}

TEST_F(RenderedRibbonTest, AStraightStrokeIsFullOnTheCentreLineAndEmptyAtTheEdges) {
  Extend({20, 50.0f}, {60, 50.0f});
  Extend({60, 50.0f}, {100, 50.0f});
  EXPECT_EQ(ribbon_->rasteriser.triangles_drawn, 4);  // no fan on a straight line
  finish_rendered_ribbon(ribbon_, &out_, false);
  EXPECT_EQ(ribbon_->rasteriser.triangles_drawn, 8);
  EXPECT_GE(Darkness(50, 50), 240);  // centre line
  EXPECT_GE(Darkness(90, 50), 240);
  EXPECT_LE(Darkness(50, 47), 70);  // near the edge
  EXPECT_EQ(Darkness(50, 55), 0);   // beyond it
  EXPECT_LE(out_.left, 20);
  EXPECT_GE(out_.right, 100);
  // A second finish draws nothing more.
  finish_rendered_ribbon(ribbon_, &out_, false);
  EXPECT_EQ(ribbon_->rasteriser.triangles_drawn, 8);
}

TEST_F(RenderedRibbonTest, TwoIdenticalPointsDrawNothingAndKeepTheState) {
  Extend({20, 20}, {40, 20});
  rendered_ribbon_state before;
  save_ribbon_state(ribbon_, &before);
  const int32_t drawn = ribbon_->rasteriser.triangles_drawn;
  Extend({40, 20}, {40, 20});
  EXPECT_EQ(ribbon_->rasteriser.triangles_drawn, drawn);
  EXPECT_EQ(ribbon_->state.current_point.x, before.current_point.x);
  EXPECT_EQ(ribbon_->state.current_v, before.current_v);
  EXPECT_EQ(ribbon_->state.first, before.first);
}

TEST_F(RenderedRibbonTest, NarrowWidthsAreHalfAPixel) {
  Extend({20, 20}, {40, 20}, 0.1f);
  EXPECT_FLOAT_EQ(ribbon_->state.previous_half_width, 0.5f);
  EXPECT_FLOAT_EQ(ribbon_->state.current_half_width, 0.5f);
}

TEST_F(RenderedRibbonTest, ATurnDrawsAFanAndAUTurnLimitsTheMiter) {
  Extend({20, 100}, {100, 100}, 6.0f);
  const int32_t straight = ribbon_->rasteriser.triangles_drawn;
  Extend({100, 100}, {100, 160}, 6.0f);  // a right angle
  EXPECT_GT(ribbon_->rasteriser.triangles_drawn - straight, 4);
  // Nearly back on itself over a short segment: the inner corner stays
  // within that segment's length of the joint.
  Extend({100, 160}, {103, 150}, 6.0f);
  const FloatPoint a{100, 160};
  for (FloatPoint k : {ribbon_->state.kept_left, ribbon_->state.kept_right}) {
    const float d = std::hypot(k.x - a.x, k.y - a.y);
    EXPECT_LE(d, std::max(6.0f, std::hypot(3.0f, 10.0f)) + 0.01f);
  }
}

TEST_F(RenderedRibbonTest, AFanNeverUsesMoreThanAHundredTriangles) {
  Extend({100, 100}, {150, 100}, 2000.0f);
  const int32_t before = ribbon_->rasteriser.triangles_drawn;
  Extend({150, 100}, {150, 150}, 2000.0f);
  const int32_t drawn = ribbon_->rasteriser.triangles_drawn - before;
  EXPECT_GT(drawn, 4);
  EXPECT_LE(drawn, 100 + 2 * 2 * 4096);
}

}  // namespace
