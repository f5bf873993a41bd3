#include "BrushEngine/models/rendered/RenderedBrush.h"

#include <climits>
#include <vector>

#include "BrushEngine/BrushEngineStartup.h"
#include "BrushEngine/host/StrokeRecords.h"
#include "BrushEngine/models/BrushModelRegistry.h"
#include "BrushEngine/paint_layer_fixture.h"
#include "rip/Random.h"

namespace {

class RenderedBrushTest : public enginetest::PaintLayerTest {
 protected:
  void SetUp() override {
    PaintLayerTest::SetUp();
    init_engine_context(&context_);
    context_.random->Reseed(99);
    context_.colour = 0x00204080;
    v().radius = 6.0f;
    v().min_radius_fraction = 0.5f;
    v().opacity = 1.0f;
    v().resat = 1.0f;
    v().profile = 3;
    v().dab_type = 13;  // "Rendered"
  }
  void TearDown() override {
    delete context_.random;
    context_.random = nullptr;
    PaintLayerTest::TearDown();
  }
  brush_variant& v() { return host_.variant; }
  static stroke_point Point(float x, float y) {
    stroke_point p;
    p.x = int32_t(x * 65536.0f);
    p.y = int32_t(y * 65536.0f);
    p.pressure = 0x10000;
    return p;
  }
  // A straight stroke along row 100; returns the end rectangle.
  IntRect Stroke(CRenderedBrush& brush, float x0, float x1, int points) {
    brush.Reset();
    brush.Attach(layer_, layer_, nullptr);
    stroke_point previous = Point(x0, 100.0f);
    brush.PaintSegment(nullptr, &previous, 1, 0, 0);
    for (int i = 1; i < points; ++i) {
      const stroke_point p = Point(x0 + (x1 - x0) * float(i) / float(points - 1), 100.0f);
      brush.PaintSegment(&previous, &p, 0, 0, 0);
      previous = p;
    }
    IntRect end{};
    brush.EndStroke(&end);
    return end;
  }
  engine_context context_;
};

TEST_F(RenderedBrushTest, AStrokePaintsTheFreshColourAndTheEndReachesTheCaller) {
  v().bleed = 1.0f;  // "resat" 1 still paints the fresh colour
  CRenderedBrush brush(5, &context_);
  brush.Reset();
  brush.Attach(layer_, layer_, nullptr);
  const stroke_point a = Point(40.0f, 100.0f);
  brush.PaintSegment(nullptr, &a, 1, 0, 0);
  // The first point only fills the well.
  EXPECT_EQ(Pixel(40, 100), 0x00FFFFFFu);
  EXPECT_EQ(brush.paint_color(), 0x204080u);
  stroke_point previous = a;
  for (float x : {60.0f, 80.0f, 100.0f}) {
    const stroke_point p = Point(x, 100.0f);
    brush.PaintSegment(&previous, &p, 0, 0, 0);
    EXPECT_EQ(brush.paint_color(), 0x204080u);
    previous = p;
  }
  IntRect end{};
  brush.EndStroke(&end);
  EXPECT_EQ(brush.ribbon(), nullptr);
  EXPECT_LE(end.left, 100);
  EXPECT_GE(end.right, 100);
  EXPECT_EQ(Pixel(70, 100) & 0xFFFFFFu, 0x204080u);
  EXPECT_EQ(Pixel(90, 100) & 0xFFFFFFu, 0x204080u);  // the last piece, drawn at the end
  EXPECT_EQ(Pixel(70, 120), 0x00FFFFFFu);
  EXPECT_FALSE(saves.empty());  // the tiles were saved for undo before painting
}

TEST_F(RenderedBrushTest, EachStrokeStartsAtTheSizeOfItsFirstPoint) {
  CRenderedBrush brush(5, &context_);
  v().radius = 3.0f;
  Stroke(brush, 20.0f, 60.0f, 4);
  EXPECT_FLOAT_EQ(brush.previous_size(), 3.0f);
  v().radius = 12.0f;
  brush.Reset();
  brush.Attach(layer_, layer_, nullptr);
  const stroke_point a = Point(200.0f, 100.0f);
  brush.PaintSegment(nullptr, &a, 1, 0, 0);
  EXPECT_FLOAT_EQ(brush.previous_size(), 12.0f);
  IntRect end{};
  brush.EndStroke(&end);
}

TEST_F(RenderedBrushTest, WithoutAStrokeNothingIsPaintedAndTheColourOnlyChangesOnReset) {
  CRenderedBrush brush(5, &context_);
  IntRect end{1, 2, 3, 4};
  brush.EndStroke(&end);
  EXPECT_EQ(end.left, INT32_MAX);
  const stroke_point a = Point(40.0f, 100.0f), b = Point(80.0f, 100.0f);
  IntRect affected = empty_brush_rect();
  brush.PaintNextPoint(&a, &b, 0, &affected);
  EXPECT_EQ(affected.left, INT32_MAX);
  EXPECT_EQ(Pixel(60, 100), 0x00FFFFFFu);

  brush.Reset();
  context_.colour = 0x00112233;
  brush.ReloadColor();
  EXPECT_EQ(brush.loaded_color(), 0x204080u);
  EXPECT_EQ(brush.GetPaintColor(), 0x112233u);
  brush.Reset();
  EXPECT_EQ(brush.loaded_color(), 0x112233u);

  register_rendered_brush_model();
  ASSERT_NE(brush_model_for_dab_type(13), nullptr);
  EXPECT_EQ(brush_model_for_dab_type(13)->factory, &new_rendered_brush);
}

}  // namespace
