#include <omp.h>

#include <cmath>
#include <string>
#include <vector>

#include "BrushEngine/BrushEngineStartup.h"
#include "BrushEngine/host/StrokeRecords.h"
#include "BrushEngine/models/BrushModelRegistry.h"
#include "BrushEngine/models/bristle_model_fixture.h"
#include "BrushEngine/models/knife/KnifeBrush.h"
#include "BrushEngine/models/spray/SprayBrush.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXResourceFiles.h"
#include "rip/Random.h"

namespace {

class SprayKnifeTest : public enginetest::BristleModelTest {
 protected:
  void SetUp() override {
    BristleModelTest::SetUp();
    if (HasFatalFailure()) return;
    v().spread = 0.7f;
  }
  std::vector<float> Positions(const CBristleBrush& brush) {
    std::vector<float> out;
    for (int32_t i = 0; i < brush.set().bristle_count; ++i) {
      out.push_back(brush.set().bristles[size_t(i)].x);
      out.push_back(brush.set().bristles[size_t(i)].y);
    }
    return out;
  }
};

TEST_F(SprayKnifeTest, KnifeRowCountSpacingAndBound) {
  CKnifeBrush knife(6, &context_);
  v().feature_size = 0.0f;
  const int32_t engine_seed = context_.random->GetSeed();
  knife.SetupRandom();
  EXPECT_EQ(context_.random->GetSeed(), engine_seed);
  EXPECT_EQ(random_state_a.state, 12345);
  ASSERT_EQ(knife.set().bristle_count, 200);
  // The layout lines the row up from the origin.
  EXPECT_FLOAT_EQ(knife.set().bristles[199].x, -19.9f);
  const stroke_point p = Point(50.0f, 40.0f);
  knife.BeginSegment(nullptr, &p, 0);
  for (int32_t i = 0; i < 200; ++i) {
    const Bristle& b = knife.set().bristles[size_t(i)];
    ASSERT_NEAR(b.x, 50.0f - 0.1f * float(i), 1e-4f);
    ASSERT_EQ(b.y, 40.0f);
    ASSERT_GE(b.opacity_factor, 0.5f);
    ASSERT_EQ(b.loaded_color, 0x802010u);
  }

  // Sizes whose row would overflow a 16-bit index, and damaged ones.
  const struct {
    float radius, feature_size;
    int32_t count;
  } cases[] = {{5000.0f, 0.0f, kKnifeMaxBristles},
               {1e30f, 1.0f, kKnifeMaxBristles},
               {0.01f, 1.0f, 1},
               {-5.0f, 1.0f, 1},
               {NAN, 1.0f, 1},
               {10.0f, -1.0f, 200}};
  for (const auto& c : cases) {
    v().radius = c.radius;
    v().feature_size = c.feature_size;
    knife.SetupRandom();
    EXPECT_EQ(knife.set().bristle_count, c.count) << c.radius << " " << c.feature_size;
  }
}

TEST_F(SprayKnifeTest, SprayTiltZeroIsADiscAndSteepTiltsAreHeld) {
  CSprayBrush spray(7, &context_);
  ASSERT_TRUE(spray.LoadBristlePattern());
  spray.SetupRandom();
  ASSERT_GT(spray.set().bristle_count, 10);
  const float s = 1.0f;  // no size animator
  for (float bearing : {0.0f, 0.3f}) {
    const stroke_point p = Point(100.0f, 80.0f, 0.0f, bearing);
    spray.BeginSegment(nullptr, &p, 0);
    for (int32_t i = 0; i < spray.set().bristle_count; ++i) {
      const Bristle& b = spray.set().bristles[size_t(i)];
      ASSERT_NEAR(b.x, 100.0f + v().radius * s * b.offset_x, 1e-3f);
      ASSERT_NEAR(b.y, 80.0f + v().radius * s * b.offset_y, 1e-3f);
    }
  }
  // 60 and 50 degrees both behave as 45.
  const stroke_point steep = Point(100.0f, 80.0f, 2.0f / 3.0f, 0.125f);
  spray.BeginSegment(nullptr, &steep, 0);
  const std::vector<float> at60 = Positions(spray);
  const stroke_point less = Point(100.0f, 80.0f, 5.0f / 9.0f, 0.125f);
  spray.BeginSegment(nullptr, &less, 0);
  EXPECT_EQ(Positions(spray), at60);
  // A tilted footprint moves away from the point; the flag mirrors it.
  float mean_x = 0, mean_y = 0;
  for (size_t i = 0; i < at60.size(); i += 2) {
    mean_x += at60[i] - 100.0f;
    mean_y += at60[i + 1] - 80.0f;
  }
  EXPECT_GT(std::hypot(mean_x, mean_y) / float(at60.size() / 2), 1.0f);
  spray.BeginSegment(nullptr, &steep, 1);
  const std::vector<float> mirrored = Positions(spray);
  for (size_t i = 0; i < at60.size(); i += 2) {
    ASSERT_NEAR(mirrored[i] - 100.0f, -(at60[i] - 100.0f), 1e-2f);
    ASSERT_NEAR(mirrored[i + 1] - 80.0f, -(at60[i + 1] - 80.0f), 1e-2f);
  }
  // Without a cone the rays are parallel: a disc, never undefined.
  v().spread = 0.0f;
  spray.BeginSegment(nullptr, &steep, 0);
  for (int32_t i = 0; i < spray.set().bristle_count; ++i) {
    const Bristle& b = spray.set().bristles[size_t(i)];
    ASSERT_NEAR(b.x, 100.0f + v().radius * b.offset_x, 1e-3f);
  }
}

TEST_F(SprayKnifeTest, FactoriesAndKnifeStrokeIgnoresTheMixerGrid) {
  register_spray_brush_model();
  register_knife_brush_model();
  ASSERT_NE(brush_model_for_dab_type(8), nullptr);
  ASSERT_NE(brush_model_for_dab_type(7), nullptr);
  EXPECT_EQ(brush_model_for_dab_type(8)->factory, &new_spray_brush);
  EXPECT_EQ(brush_model_for_dab_type(7)->factory, &new_knife_brush);

  engine_state().callbacks.mixer_has_brush_grid = [] { return true; };
  engine_state().callbacks.mixer_sample_brush_grid = [](float, float) -> EnginePixel {
    return 0xFF0000FFu;
  };
  use_bristle_teams_always_for_tests(true);
  const int kept = omp_get_max_threads();
  // A small knife, and one long enough that its points' set-up (the row
  // placed with it) is shared out among the team.
  struct Case {
    float radius, feature_size;
  };
  for (const Case& c : {Case{8.0f, 0.5f}, Case{120.0f, 0.1f}}) {
    SCOPED_TRACE(c.radius);
    v().radius = c.radius;
    v().feature_size = c.feature_size;
    std::vector<std::vector<uint32_t>> pictures;
    for (int threads : {1, 2, 3, 8}) {
      omp_set_num_threads(threads);
      Fill(0x00FFFFFFu);
      context_.random->Reseed(4711);
      CBrush* knife = new_knife_brush(6, &context_);
      ASSERT_NE(knife, nullptr);
      knife->Reset();
      knife->Attach(layer_, layer_, nullptr);
      stroke_point previous = Point(60.0f, 100.0f);
      knife->PaintSegment(nullptr, &previous, 1, 0, 0);
      for (int i = 1; i < 10; ++i) {
        const stroke_point p = Point(60.0f + 3.0f * float(i), 100.0f + 8.0f * float(i));
        knife->PaintSegment(&previous, &p, 0, 0, 0);
        previous = p;
      }
      EXPECT_EQ(static_cast<CKnifeBrush*>(knife)->set().bristles[0].loaded_color, 0x802010u);
      // (the team shares out a point's set-up from 2,048 bristles)
      EXPECT_EQ(static_cast<CKnifeBrush*>(knife)->set().bristle_count > 2048, c.radius > 100.0f);
      IntRect end{};
      knife->EndStroke(&end);
      delete knife;
      pictures.push_back(Picture());
    }
    size_t painted = 0, blue = 0;
    for (uint32_t p : pictures[0]) {
      painted += p != 0x00FFFFFFu;
      blue += (p & 0xFF) > 0xF0 && ((p >> 16) & 0xFF) < 0xF0;
    }
    EXPECT_GT(painted, 100u);
    EXPECT_EQ(blue, 0u);
    for (size_t k = 1; k < pictures.size(); ++k) EXPECT_TRUE(pictures[0] == pictures[k]) << k;
  }
  omp_set_num_threads(kept);
  use_bristle_teams_always_for_tests(false);
}

}  // namespace
