#include "BrushEngine/models/digital_oil/DigitalOilTool.h"

#include <memory>

#include "BrushEngine/BrushEngineStartup.h"
#include "BrushEngine/paint_layer_fixture.h"
#include "rip/Random.h"

namespace {

class DigitalOilTest : public enginetest::PaintLayerTest {
 protected:
  void SetUp() override {
    PaintLayerTest::SetUp();
    init_engine_context(&context_);
    context_.colour = 0x00336699;
    v().radius = 10.0f;
    v().min_radius_fraction = 0.5f;
    v().opacity = 1.0f;
    v().dab_type = 26;  // "DigitalOilTool"
    v().oil_viscosity = 0.5f;
    v().oil_wetness = 0.5f;
  }
  void TearDown() override {
    delete context_.random;
    context_.random = nullptr;
    PaintLayerTest::TearDown();
  }
  brush_variant& v() { return host_.variant; }
  std::unique_ptr<CDigitalOilTool> Make() {
    return std::unique_ptr<CDigitalOilTool>(
        static_cast<CDigitalOilTool*>(new_digital_oil_tool(21, &context_)));
  }
  engine_context context_;
};

TEST_F(DigitalOilTest, BristleCountFromTheRadius) {
  EXPECT_EQ(new_digital_oil_tool(20, &context_), nullptr);
  auto oil = Make();
  ASSERT_NE(oil, nullptr);
  const struct {
    float radius;
    int32_t count;
  } cases[] = {{49.9f, 100},    {50.0f, 110}, {100.0f, 220}, {750.0f, 1650},
               {5000.0f, 1650}, {0.2f, 100},  {-3.0f, 100}};
  for (const auto& c : cases) {
    v().radius = c.radius;
    oil->SetupRandom();
    EXPECT_EQ(oil->count(), c.count) << c.radius;
  }
  // Above the host's largest brush the radius is that largest.
  engine_state().callbacks.max_brush_radius = [] { return 60.0f; };
  v().radius = 500.0f;
  oil->SetupRandom();
  EXPECT_EQ(oil->count(), 132);
}

TEST_F(DigitalOilTest, OilSettingsBlendCurveAndLoad) {
  auto oil = Make();
  // With viscosity and wetness 0.5 the curve is only halved.
  const struct {
    float blend, curve;
  } curve[] = {{0.0f, 0.0f},  {-1.0f, 0.0f}, {0.25f, 0.5f},
               {0.5f, 2.25f}, {0.75f, 7.5f}, {1.0f, 20.0f}};
  for (const auto& c : curve) {
    v().oil_blend = c.blend;
    oil->LoadOilSettings();
    EXPECT_NEAR(oil->blend(), c.curve * 0.5f, 1e-5f) << c.blend;
  }
  const struct {
    float load;
    int32_t loaded;
  } loads[] = {{0.001f, 11000}, {0.5f, 510000}, {0.0f, 0}};
  for (const auto& c : loads) {
    v().oil_load = c.load;
    oil->LoadOilSettings();
    EXPECT_EQ(oil->load(), c.loaded) << c.load;
  }
  EXPECT_EQ(oil->capacity(), 500000);
  EXPECT_FLOAT_EQ(oil->viscosity(), 5000.0f);
}

TEST_F(DigitalOilTest, ProfilesDrynessAndEdgeFade) {
  auto oil = Make();
  ASSERT_EQ(oil->count(), 100);
  v().oil_profile = 11;  // "Flat"
  v().oil_bristling = 0.0f;
  oil->LoadOilSettings();
  oil->BuildProfiles();
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(oil->profile()[size_t(i)], 1.0f);
    ASSERT_EQ(oil->bristle_factor()[size_t(i)], 1.0f);
    ASSERT_EQ(oil->edge_dryness()[size_t(i)], oil->edge_dryness()[size_t(99 - i)]);
    if (i < 30) {
      EXPECT_GT(oil->edge_dryness()[size_t(i)], 0.05f) << i;
    }
    if (i >= 31 && i <= 68) {
      EXPECT_FLOAT_EQ(oil->edge_dryness()[size_t(i)], 0.05f) << i;
    }
  }
  EXPECT_FLOAT_EQ(oil->edge_dryness()[0], 0.7f);
  EXPECT_NEAR(oil->edge_fade()[0], 0.0022f, 1e-4f);
  EXPECT_NEAR(oil->edge_fade()[9], 0.94f, 0.01f);
  EXPECT_EQ(oil->edge_fade()[10], 1.0f);

  // With bristling the factors vary, never above 1; 7, 8 and unknown values
  // share one shape, and "Wedge" rises across the brush.
  v().oil_bristling = 1.0f;
  v().oil_profile = 8;
  oil->LoadOilSettings();
  oil->BuildProfiles();
  const auto soft = oil->profile();
  bool varied = false;
  for (int i = 0; i < 100; ++i) {
    ASSERT_LE(oil->bristle_factor()[size_t(i)], 1.0f);
    varied |= oil->bristle_factor()[size_t(i)] < 0.99f;
  }
  EXPECT_TRUE(varied);
  for (int32_t kind : {7, 0, 99}) {
    v().oil_profile = kind;
    oil->LoadOilSettings();
    oil->BuildProfiles();
    EXPECT_EQ(oil->profile(), soft) << kind;
  }
  v().oil_profile = 13;
  oil->LoadOilSettings();
  oil->BuildProfiles();
  EXPECT_LT(oil->profile()[0], oil->profile()[99]);
}

TEST_F(DigitalOilTest, SizeChangesAreHeldToThreePercentOncePainting) {
  auto oil = Make();
  // Outside a stroke's first point the size moves at most 3 %.
  EXPECT_FLOAT_EQ(oil->LimitSizeChange(100.0f, 110.0f), 103.0f);
  EXPECT_FLOAT_EQ(oil->LimitSizeChange(100.0f, 90.0f), 97.0f);
  EXPECT_FLOAT_EQ(oil->LimitSizeChange(100.0f, 102.0f), 102.0f);
  EXPECT_FLOAT_EQ(oil->LimitSizeChange(0.0f, 50.0f), 50.0f);
  // At the first point it takes the new value at once.
  oil->Attach(layer_, layer_, nullptr);
  EXPECT_TRUE(oil->first_point());
  EXPECT_FLOAT_EQ(oil->LimitSizeChange(100.0f, 110.0f), 110.0f);
  EXPECT_EQ(oil->noise_position(), 1000);
  IntRect end{};
  oil->EndStroke(&end);
  EXPECT_EQ(end.left, INT32_MAX);
  EXPECT_EQ(oil->noise_position(), 2501000);
}

TEST_F(DigitalOilTest, LoadingFreshColourMixerProfileAndDirtyColours) {
  auto oil = Make();
  v().oil_load = 0.5f;
  oil->Attach(layer_, layer_, nullptr);
  oil->LoadPaint(nullptr);
  EXPECT_EQ(oil->colour()[0], 0xFF336699u);
  EXPECT_EQ(oil->amount()[99], 510000);

  // The mixer's 100-colour profile spreads over 220 bristles three each.
  engine_state().callbacks.mixer_take_brush_profile = [](EnginePixel* colours, EnginePixel* second,
                                                         uint8_t* mirror) {
    for (int i = 0; i < 100; ++i) colours[i] = second[i] = 0xFF000000u | uint32_t(i);
    *mirror = 1;
    return true;
  };
  v().radius = 100.0f;
  oil->SetupRandom();
  ASSERT_EQ(oil->count(), 220);
  oil->LoadPaint(nullptr);
  EXPECT_EQ(oil->mirrored(), 1);
  EXPECT_EQ(oil->colour()[0], 0xFF000000u);
  EXPECT_EQ(oil->colour()[2], 0xFF000000u);
  EXPECT_EQ(oil->colour()[3], 0xFF000001u);
  EXPECT_EQ(oil->colour()[219], 0xFF000049u);

  // Dirty mode keeps the colours for the next stroke instead of the mixer's.
  static std::vector<EnginePixel> stored;
  engine_state().callbacks.mixer_store_brush_profile = [](const EnginePixel* c, uint8_t) {
    stored.assign(c, c + 100);
  };
  v().oil_dirty_mode = 1;
  oil->Attach(layer_, layer_, nullptr);
  oil->SaveDirtyColours();
  ASSERT_EQ(stored.size(), 100u);
  EXPECT_EQ(stored[1], oil->colour()[2]);
  engine_state().callbacks.mixer_take_brush_profile = nullptr;
  context_.colour = 0x00FF0000;
  oil->LoadPaint(nullptr);
  EXPECT_EQ(oil->colour()[3], 0xFF000001u);

  // Without load the bristles carry nothing.
  v().oil_load = 0.0f;
  oil->LoadOilSettings();
  oil->LoadPaint(nullptr);
  EXPECT_EQ(oil->colour()[0], 0u);
  EXPECT_EQ(oil->amount()[0], 0);
}

}  // namespace
