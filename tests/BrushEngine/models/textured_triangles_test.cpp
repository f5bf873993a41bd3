#include "BrushEngine/models/TexturedTriangles.h"

#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "BrushEngine/dabs/Animators.h"
#include "BrushEngine/host/StrokeRecords.h"
#include "BrushEngine/paint_layer_fixture.h"
#include "rip/PackedColour.h"
#include "rip/Random.h"

namespace {

std::map<std::pair<int32_t, int32_t>, int> g_shaded;
std::vector<std::pair<float, float>> g_uv;

void CountShade(void*, EnginePixel* pixel, float u, float v, int32_t x, int32_t y, bool) {
  ++g_shaded[{x, y}];
  g_uv.push_back({u, v});
  *pixel = 0x00112233;
}

class TexturedTrianglesTest : public enginetest::PaintLayerTest {
 protected:
  void SetUp() override {
    PaintLayerTest::SetUp();
    g_shaded.clear();
    g_uv.clear();
    init_triangle_rasteriser(&r_);
    set_rasteriser_pictures(&r_, layer_, layer_, nullptr, 0.1f);
    set_rasteriser_shaders(&r_, nullptr, CountShade, nullptr);
  }
  static int MaxShades() {
    int m = 0;
    for (auto& [k, n] : g_shaded) m = std::max(m, n);
    return m;
  }
  triangle_rasteriser r_;
};

TEST_F(TexturedTrianglesTest, AParallelogramIsTwoTrianglesCoveringEachPixelOnce) {
  const FloatPoint quad[4] = {{10, 10}, {50, 14}, {60, 40}, {20, 36}};
  const FloatPoint tex[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  IntRect out{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  draw_textured_quad(&r_, quad, tex, &out, false);
  EXPECT_EQ(r_.triangles_drawn, 2);
  EXPECT_EQ(MaxShades(), 1);
  // Area of the parallelogram: |e1 x e2| = |40*26 - 4*10| = 1000.
  EXPECT_NEAR(double(g_shaded.size()), 1000.0, 40.0);
  EXPECT_EQ(out.left, 10);
  EXPECT_EQ(out.top, 10);
  EXPECT_EQ(out.right, 60);
  EXPECT_EQ(out.bottom, 40);
  for (auto [u, v] : g_uv) {
    EXPECT_GE(u, -0.05f);
    EXPECT_LE(u, 1.05f);
    EXPECT_GE(v, -0.05f);
    EXPECT_LE(v, 1.05f);
  }
  EXPECT_EQ(Pixel(30, 25), 0x00112233u);
}

TEST_F(TexturedTrianglesTest, ATwistedQuadIsSubdividedWithoutGapsOrOverlaps) {
  const FloatPoint quad[4] = {{10, 10}, {90, 10}, {70, 30}, {10, 50}};
  const FloatPoint tex[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  IntRect out{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  draw_textured_quad(&r_, quad, tex, &out, false);
  EXPECT_GT(r_.triangles_drawn, 2);
  EXPECT_LE(r_.triangles_drawn, 2 * 4096);
  EXPECT_EQ(MaxShades(), 1);
  // No hole inside: every pixel of a row between the first and last shaded
  // pixels of that row was shaded.
  std::map<int32_t, std::pair<int32_t, int32_t>> rows;
  for (auto& [k, n] : g_shaded) {
    auto [it, fresh] = rows.try_emplace(k.second, k.first, k.first);
    it->second.first = std::min(it->second.first, k.first);
    it->second.second = std::max(it->second.second, k.first);
  }
  size_t spans = 0;
  for (auto& [y, span] : rows) spans += size_t(span.second - span.first + 1);
  EXPECT_EQ(spans, g_shaded.size());
}

TEST_F(TexturedTrianglesTest, ATriangleLeftOfOrAboveThePictureDrawsNothing) {
  const FloatPoint tex[3] = {{0, 0}, {1, 0}, {0, 1}};
  const FloatPoint left[3] = {{-30, 10}, {-5, 20}, {-20, 40}};
  const FloatPoint above[3] = {{10, -30}, {40, -2}, {20, -10}};
  IntRect out{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  draw_textured_triangle(&r_, left, tex, &out, false);
  draw_textured_triangle(&r_, above, tex, &out, false);
  EXPECT_TRUE(g_shaded.empty());
  EXPECT_EQ(out.left, INT32_MAX);
  EXPECT_EQ(out.right, INT32_MIN);
}

TEST_F(TexturedTrianglesTest, WrapAroundPaintsTheCopyAtTheOtherEdge) {
  layer_->wrap_on = 1;
  layer_->wrap_mode = 1;
  const FloatPoint tri[3] = {{490, 100}, {510, 100}, {500, 120}};
  const FloatPoint tex[3] = {{0, 0}, {1, 0}, {0, 1}};
  draw_textured_triangle(&r_, tri, tex, nullptr, false);
  bool left_edge = false, right_edge = false;
  for (auto& [k, n] : g_shaded) {
    left_edge |= k.first < 10;
    right_edge |= k.first >= 490;
  }
  EXPECT_TRUE(left_edge);
  EXPECT_TRUE(right_edge);
}

TEST_F(TexturedTrianglesTest, WrapCopiesVisitTheEightNeighbours) {
  layer_->wrap_on = 1;
  const float W = 500, H = 300;
  struct Case {
    int16_t mode, shift;
    std::set<std::pair<float, float>> expected;
  } cases[] = {
      {1, 0, {{W, 0}, {W, H}, {0, H}, {-W, H}, {-W, 0}, {-W, -H}, {0, -H}, {W, -H}}},
      {2,
       7,
       {{W, 0}, {W + 7, H}, {7, H}, {-W + 7, H}, {-W, 0}, {-W - 7, -H}, {-7, -H}, {W - 7, -H}}},
      {3,
       7,
       {{0, H}, {W, H + 7}, {W, 7}, {W, -H + 7}, {0, -H}, {-W, -H - 7}, {-W, -7}, {-W, H - 7}}},
  };
  for (const auto& c : cases) {
    layer_->wrap_mode = c.mode;
    layer_->wrap_shift = c.shift;
    int16_t counter = 0;
    float x = 0, y = 0;
    std::set<std::pair<float, float>> seen;
    int trues = 0;
    for (int i = 0; i < 9; ++i) {
      if (next_wrap_copy(&counter, &x, &y, layer_)) {
        ++trues;
        seen.insert({x, y});
      }
    }
    EXPECT_EQ(trues, 8) << "mode " << c.mode;
    EXPECT_EQ(seen, c.expected) << "mode " << c.mode;
  }
  layer_->wrap_on = 0;
  int16_t counter = 0;
  float x = 0, y = 0;
  EXPECT_FALSE(next_wrap_copy(&counter, &x, &y, layer_));
}

TEST_F(TexturedTrianglesTest, GradientLookupClampsItsPosition) {
  static uint32_t table[4097];
  for (int i = 0; i <= 4096; ++i) table[i] = uint32_t(i);
  static uint32_t* ptr = table;
  static uint32_t** handle = &ptr;
  host_.globals.gradient_ramp = &handle;
  host_.Install();
  EXPECT_EQ(gradient_colour_at(1.5f), 4096u);
  EXPECT_EQ(gradient_colour_at(-1.0f), 0u);
  EXPECT_EQ(gradient_colour_at(0.5f), 2048u);
  EXPECT_EQ(gradient_colour_at(1e12f), 4096u);
}

TEST_F(TexturedTrianglesTest, ModelInputOnARotatedCanvas) {
  canvas c;
  c.rotation = 32768;  // 0.5 radians
  PaintTarget* cp = &c;
  host_.globals.stroke_canvas = &cp;
  host_.Install();
  const int32_t point[8] = {10 << 16, 20 << 16, 0, 1 << 15, 1 << 16, 0, 0, 0};
  model_point m;
  point_to_model_input(point, &m);
  EXPECT_FLOAT_EQ(m.x, 10.0f);
  EXPECT_FLOAT_EQ(m.pressure_cubed, 0.125f);
  EXPECT_NEAR(m.tilt, 1.5707963f, 1e-6);
  EXPECT_NEAR(m.bearing, 6.2831855f - 0.5f, 1e-5);
  EXPECT_NEAR(m.rotation, 6.2831855f - 0.5f, 1e-5);
  host_.globals.stroke_canvas = nullptr;
}

TEST_F(TexturedTrianglesTest, ResaturationAndBleedThroughTheAnimator) {
  // A resaturation of 1.0 asks no animator: a "Random" one would draw.
  host_.variant.resat_animator = int8_t(AnimatorKind::Random);
  const RandomStateA drawn = random_state_a;
  EXPECT_EQ(apply_resaturation(0x000000, 0xFFFFFF, 1.0f, nullptr), 0x000000u);
  EXPECT_EQ(random_state_a.state, drawn.state);
  EXPECT_EQ(random_state_a.seeded, drawn.seeded);
  host_.variant.resat_animator = 0;  // no animator: 1.0
  EXPECT_EQ(apply_resaturation(0x000000, 0x00FF00, 0.0f, nullptr), 0x000000u);
  EXPECT_EQ(apply_resaturation(0x000000, 0x00FF00, 2.0f, nullptr), 0x00FF00u);
  host_.variant.bleed = 0.0f;
  EXPECT_EQ(apply_bleed(0x112233, 0x000000, nullptr), 0x112233u);
  host_.variant.bleed = 1.0f;
  EXPECT_EQ(apply_bleed(0x112233, 0x445566, nullptr), 0x445566u);
  // The caller's segment (speed and direction included) reaches the
  // animator as it is, in mode 0: "Angle" against the x axis is 1.0 for a
  // move along x and 0 across it (in the other modes it measures the turn).
  host_.variant.resat_animator = int8_t(AnimatorKind::Angle);
  host_.variant.bleed_animator = int8_t(AnimatorKind::Angle);
  host_.variant.direction_resaturation = 0.0f;
  host_.variant.direction_bleed = 0.0f;
  const stroke_point point;
  const stroke_segment along{&point, 5 << 16, 0x10000, 0}, across{&point, 5 << 16, 0, 0x10000};
  EXPECT_EQ(apply_resaturation(0x000000, 0x00FF00, 0.5f, &along),
            lerp_rgb_float(0x000000, 0x00FF00, 0.5f));
  EXPECT_EQ(apply_resaturation(0x000000, 0x00FF00, 0.5f, &across), 0x000000u);
  EXPECT_EQ(apply_bleed(0x112233, 0x445566, &along), 0x445566u);
  EXPECT_EQ(apply_bleed(0x112233, 0x445566, &across), 0x112233u);
}

TEST_F(TexturedTrianglesTest, ReportedRectanglesReachTheHost) {
  static std::vector<QDRect> rects;
  rects.clear();
  host_.callbacks.accumulate_stroke_rect = [](const QDRect* r, bool, bool) { rects.push_back(*r); };
  host_.Install();
  const IntRect empty{5, 5, 5, 9};
  const IntRect r{1, 2, 3, 4};
  report_brush_rect(nullptr, &empty, false);
  report_brush_rect(nullptr, &r, true);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].top, 2);
  EXPECT_EQ(rects[0].left, 1);
  EXPECT_EQ(rects[0].bottom, 4);
  EXPECT_EQ(rects[0].right, 3);
}

}  // namespace

namespace {

class BristleColourTest : public enginetest::PaintLayerTest {};

TEST_F(BristleColourTest, ResaturationTowardThePaintUnderThePoint) {
  host_.callbacks.sample_layer_pixel = [](PaintTarget*, int32_t, int32_t) -> EnginePixel {
    return 0x00000000;
  };
  host_.Install();
  const int32_t point[8] = {10 << 16, 10 << 16, 0, 0, 0, 0, 0, 0};
  host_.variant.resat = 1.0f;
  EXPECT_EQ(sample_bristle_colour(nullptr, point, 0x00FF0000, false, false), 0x00FF0000u);
  host_.variant.resat = 0.0f;
  // Without a brush there is no target to read: the colour stays.
  EXPECT_EQ(sample_bristle_colour(nullptr, point, 0x00FF0000, false, false), 0x00FF0000u);
  // The clone path with no clone source keeps the colour too.
  EXPECT_EQ(sample_bristle_colour(nullptr, point, 0x00123456, true, false), 0x00123456u);
  static PaintTarget* source = nullptr;
  source = layer_;
  host_.globals.clone_source = &source;
  host_.callbacks.get_layer_color_pixel = [](PaintTarget*, int16_t x, int16_t y) -> EnginePixel {
    return EnginePixel(x) << 8 | EnginePixel(y);
  };
  host_.Install();
  EXPECT_EQ(sample_bristle_colour(nullptr, point, 0x00123456, true, false), 0x00000A0Au);
}

}  // namespace
