#include "BrushEngine/models/bristle_blend/BristleBlendBrush.h"

#include <omp.h>

#include <cmath>
#include <string>
#include <vector>

#include "BrushEngine/BrushEngineStartup.h"
#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/host/StrokeRecords.h"
#include "BrushEngine/models/BrushModelRegistry.h"
#include "BrushEngine/models/TexturedTriangles.h"
#include "BrushEngine/models/bristle_model_fixture.h"
#include "app/document/selection/MaskChannels.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXResourceFiles.h"
#include "rip/Random.h"

namespace {

std::vector<EnginePixel> stored_grid;

class BristleBlendTest : public enginetest::BristleModelTest {
 protected:
  void SetUp() override {
    BristleModelTest::SetUp();
    if (HasFatalFailure()) return;
    v().dab_type = 24;  // "BlendCamelHair"
    stored_grid.clear();
  }
  void Start(CBristleBlendBrush& brush, float x, float y) {
    brush.Reset();
    brush.Attach(layer_, layer_, nullptr);
    const stroke_point p = Point(x, y);
    brush.PaintSegment(nullptr, &p, 1, 0, 0);
  }
};

TEST_F(BristleBlendTest, LongSegmentsAreCutIntoPiecesAndARadiusOfZeroIsNot) {
  const struct {
    float radius, length;
    int32_t regions;
  } cases[] = {{10.0f, 20.0f, 5}, {10.0f, 5.0f, 1}, {0.0f, 50.0f, 1}, {0.001f, 100.0f, 201}};
  for (const auto& c : cases) {
    v().radius = c.radius;
    CBristleBlendBrush brush(19, &context_);
    ASSERT_TRUE(brush.LoadBristlePattern());
    Start(brush, 50.0f, 50.0f);
    const stroke_point a = Point(50.0f, 50.0f), b = Point(50.0f + c.length, 50.0f);
    brush.PaintSegment(&a, &b, 0, 0, 0);
    EXPECT_EQ(brush.regions_painted(), c.regions) << c.radius << " " << c.length;
    IntRect end{};
    brush.EndStroke(&end);
  }
}

TEST_F(BristleBlendTest, OilValuesAtTheStartAndLoadsFadeOverTransparentLayerPixels) {
  CBristleBlendBrush brush(19, &context_);
  ASSERT_TRUE(brush.LoadBristlePattern());
  v().oil_load = 0.5f;
  v().oil_trailoff = 0.5f;
  v().oil_clumpiness = 0.0f;
  Fill(0xFF000000u);  // fully transparent
  Start(brush, 100.0f, 100.0f);
  EXPECT_EQ(brush.noise_position(), 1000000);
  EXPECT_DOUBLE_EQ(brush.load(), 1.5);
  EXPECT_NEAR(brush.trail_off(), 0.5 * 0.5 * 0.5 * 0.5 * 0.5 * 0.1 + 0.0005, 1e-12);
  double before = 0;
  for (int32_t i = 0; i < brush.set().bristle_count; ++i)
    before += brush.set().bristles[size_t(i)].paint_load;
  stroke_point previous = Point(100.0f, 100.0f);
  for (int i = 1; i < 6; ++i) {
    const stroke_point p = Point(100.0f + 300.0f * float(i), 100.0f);  // off the layer: picks 0
    brush.PaintSegment(&previous, &p, 0, 0, 0);
    previous = p;
  }
  double after = 0;
  for (int32_t i = 0; i < brush.set().bristle_count; ++i)
    after += brush.set().bristles[size_t(i)].paint_load;
  EXPECT_LT(after, before);
  IntRect end{};
  brush.EndStroke(&end);
}

TEST_F(BristleBlendTest, PaintsTheSamePictureAtAnyThreadCount) {
  v().jitter = 0.5f;
  v().oil_clumpiness = 0.8f;
  v().oil_blend = 0.8f;
  v().radius = 20.0f;
  v().feature_size = 1.0f;
  use_bristle_teams_always_for_tests(true);
  const int kept = omp_get_max_threads();
  std::vector<std::vector<uint32_t>> pictures;
  for (int threads : {1, 4}) {
    omp_set_num_threads(threads);
    Fill(0x00FFFFFFu);
    // A band of another colour to pick up and blend.
    const std::vector<uint32_t> band(500, 0x000040C0u);
    for (int16_t y = 90; y < 100; ++y) ASSERT_TRUE(PutPictureRow(Colour(), y, 0, 500, band.data()));
    context_.random->Reseed(4711);
    CBristleBlendBrush brush(19, &context_);
    ASSERT_TRUE(brush.LoadBristlePattern());
    Start(brush, 60.0f, 95.0f);
    stroke_point previous = Point(60.0f, 95.0f);
    for (int i = 1; i < 10; ++i) {
      const stroke_point p = Point(60.0f + 15.0f * float(i), 95.0f + 4.0f * std::sin(float(i)));
      brush.PaintSegment(&previous, &p, 0, 0, 0);
      previous = p;
    }
    IntRect end{};
    brush.EndStroke(&end);
    pictures.push_back(Picture());
  }
  omp_set_num_threads(kept);
  use_bristle_teams_always_for_tests(false);
  size_t painted = 0;
  for (size_t i = 0; i < pictures[0].size(); ++i)
    painted += pictures[0][i] != 0x00FFFFFFu && pictures[0][i] != 0x000040C0u;
  EXPECT_GT(painted, 500u);
  EXPECT_EQ(pictures[0], pictures[1]);
}

// With the deformable media on, the pieces of a cut segment move the media
// and the bent bristles paint: another picture than the rigid layout's, the
// same at one and at four threads.
TEST_F(BristleBlendTest, DeformableBristlesPaintThePiecesTheSameAtAnyThreadCount) {
  v().radius = 20.0f;
  v().feature_size = 1.0f;
  v().boost = 1.0f;
  v().oil_blend = 0.5f;
  use_bristle_teams_always_for_tests(true);
  const int kept = omp_get_max_threads();
  auto paint = [&](int threads, bool deformable) {
    omp_set_num_threads(threads);
    Fill(0x00FFFFFFu);
    v().behavior_flags = deformable ? 0x400000u : 0u;
    context_.random->Reseed(4711);
    CBristleBlendBrush brush(19, &context_);
    EXPECT_TRUE(brush.LoadBristlePattern());
    Start(brush, 60.0f, 100.0f);
    EXPECT_EQ(brush.media() != nullptr, deformable);
    stroke_point previous = Point(60.0f, 100.0f);
    for (int i = 1; i < 10; ++i) {
      const stroke_point p = Point(60.0f + 30.0f * float(i), 100.0f);  // three pieces each
      brush.PaintSegment(&previous, &p, 0, 0, 0);
      previous = p;
    }
    IntRect end{};
    brush.EndStroke(&end);
    return Picture();
  };
  const std::vector<uint32_t> rigid = paint(1, false);
  const std::vector<uint32_t> one = paint(1, true);
  const std::vector<uint32_t> four = paint(4, true);
  omp_set_num_threads(kept);
  use_bristle_teams_always_for_tests(false);
  size_t painted = 0, unlike_rigid = 0;
  for (size_t i = 0; i < one.size(); ++i) {
    painted += one[i] != 0x00FFFFFFu;
    unlike_rigid += one[i] != rigid[i];
  }
  EXPECT_GT(painted, 500u);
  EXPECT_GT(unlike_rigid, 0u);
  EXPECT_EQ(one, four);
}

// A stroke into a mask (a channel of kind 2-4) picks up the mask's grey,
// opaque, not the layer's colours.
TEST_F(BristleBlendTest, MaskStrokesPickUpTheMaskGrey) {
  mask_channel channel;  // a channel of the layer, 500 bytes across
  ASSERT_TRUE(channel.plane.Create(nullptr, 125, 300, int32_t(0x60606060), kPixelARGB, 0, 0, 0));
  channel_entry entry;
  entry.kind = kChannelLayerBound2;
  entry.mask = &channel;
  Fill(0x00C02010u);
  for (const bool into_mask : {false, true}) {
    channel_entry_ = into_mask ? static_cast<channel_object*>(&entry) : nullptr;
    CBristleBlendBrush brush(19, &context_);
    ASSERT_TRUE(brush.LoadBristlePattern());
    Start(brush, 100.0f, 100.0f);
    const EnginePixel expected = into_mask ? 0xFF606060u : 0xFFC02010u;
    for (int32_t i = 0; i < brush.set().bristle_count; ++i)
      ASSERT_EQ(brush.set().bristles[size_t(i)].carried_color, expected) << into_mask;
    IntRect end{};
    brush.EndStroke(&end);
  }
  channel_entry_ = nullptr;
  channel.plane.Release();
}

TEST_F(BristleBlendTest, DirtyModeHandsTheBristleColoursToTheMixer) {
  engine_state().callbacks.mixer_store_brush_grid = [](const EnginePixel* grid) {
    stored_grid.assign(grid, grid + 100 * 100);
  };
  v().radius = 0.001f;  // a single bristle
  v().oil_dirty_mode = 1;
  CBristleBlendBrush brush(19, &context_);
  ASSERT_TRUE(brush.LoadBristlePattern());
  Start(brush, 50.0f, 50.0f);
  ASSERT_EQ(brush.set().bristle_count, 1);
  const EnginePixel colour = brush.set().bristles[0].paint_color;
  IntRect end{};
  brush.EndStroke(&end);
  ASSERT_EQ(stored_grid.size(), 10000u);
  for (EnginePixel c : stored_grid) ASSERT_EQ(c, colour);

  register_bristle_blend_brush_model();
  ASSERT_NE(brush_model_for_dab_type(24), nullptr);
  EXPECT_EQ(brush_model_for_dab_type(24)->factory, &new_bristle_blend_brush);
}

}  // namespace
