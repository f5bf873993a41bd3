#include "BrushEngine/models/airbrush/PureAirbrush.h"

#include <omp.h>

#include <array>
#include <cmath>
#include <vector>

#include "BrushEngine/BrushEngineStartup.h"
#include "BrushEngine/dabs/BristleTeam.h"
#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/models/BrushModelRegistry.h"
#include "BrushEngine/models/SprayCone.h"
#include "BrushEngine/models/bristle_model_fixture.h"
#include "platform/os/seams.h"

namespace {

constexpr uint32_t kAirWhite = 0x00FFFFFF;

class PureAirbrushTest : public enginetest::BristleModelTest {
 protected:
  void SetUp() override {
    BristleModelTest::SetUp();
    if (HasFatalFailure()) return;
    host_.current_colour = 0x00802010;
    v().spread = 0.5f;
    v().profile = 6;  // Trapezoid
    v().opacity = 1.0f;
    v().radius = 10.0f;
    Fill(kAirWhite);
  }
  // One segment from (x, y) with the pen's tilt and bearing.
  void Spray(CPureAirbrush& brush, float x, float y, float tilt = 0, float bearing = 0,
             uint8_t first = 0, uint8_t mirror = 0, bool end_stroke = true) {
    brush.Attach(layer_, layer_, nullptr);
    const stroke_point a = Point(x, y, tilt, bearing), b = Point(x + 3, y, tilt, bearing);
    brush.PaintSegment(&a, &b, first, 0, mirror);
    // Sprays kept to be painted together are on the picture once the stroke
    // ends.
    if (end_stroke) brush.EndStroke(nullptr);
  }
  // Sprays for the any-team-size tests: the team used however small the
  // batch, cubic weights (every pixel's differs), radius 30, and the undo
  // save of tile (1, 1) refused.
  void UseTeamSpraysWithTileRefused(float opacity) {
    bristle_team::use_helpers_always_for_tests(true);
    v().profile = 3;
    v().opacity = opacity;
    v().radius = 30.0f;
    refused.insert({Colour(), 1, 1});
  }
  int Painted() {
    int n = 0;
    for (uint32_t p : Picture()) n += p != kAirWhite;
    return n;
  }
  // The mean x of the painted pixels.
  double PaintedMeanX() {
    const std::vector<uint32_t> pic = Picture();
    double sum = 0;
    int n = 0;
    for (size_t i = 0; i < pic.size(); ++i)
      if (pic[i] != kAirWhite) sum += double(i % 500), ++n;
    return n ? sum / n : -1;
  }
};

TEST_F(PureAirbrushTest, UprightTrapezoidIsAFullDiscOfRadiusRTanSpread) {
  CPureAirbrush brush(-1, &context_);
  Spray(brush, 200, 150);
  const double R = 10.0 * std::tan(0.5);
  for (int y = 130; y < 170; ++y)
    for (int x = 180; x < 220; ++x) {
      const double d = std::hypot(x - 200.0, y - 150.0);
      if (d <= R - 1) {
        ASSERT_EQ(Pixel(int16_t(x), int16_t(y)), 0x00802010u) << x << "," << y;
      } else if (d >= R + 1) {
        ASSERT_EQ(Pixel(int16_t(x), int16_t(y)), kAirWhite) << x << "," << y;
      }
    }
}

TEST_F(PureAirbrushTest, WhatPaintsNothing) {
  struct Case {
    const char* name;
    int32_t profile;
    float tilt;
    uint8_t first;
  };
  const Case cases[] = {
      {"first point", 6, 0, 1}, {"Pencil", 7, 0, 0},       {"Wedge", 13, 0, 0},
      {"profile 0", 0, 0, 0},   {"open cone", 6, 0.9f, 0},  // tilt 81 degrees, spread 29
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    v().profile = c.profile;
    CPureAirbrush brush(-1, &context_);
    Spray(brush, 200, 150, c.tilt, 0, c.first);
    EXPECT_EQ(Painted(), 0);
  }
}

TEST_F(PureAirbrushTest, TiltLeansTheSprayAlongTheBearingAndTheModelFlagMirrorsIt) {
  CPureAirbrush brush(-1, &context_);
  Spray(brush, 200, 150, 0.4f, 0.0f);
  const double lean = PaintedMeanX();
  EXPECT_LT(lean, 199.0);
  Fill(kAirWhite);
  Spray(brush, 200, 150, 0.4f, 0.0f, 0, 1);
  EXPECT_NEAR(PaintedMeanX() - 200.0, 200.0 - lean, 1.0);
}

TEST_F(PureAirbrushTest, ATileWhoseUndoSaveFailsIsNotPainted) {
  refused.insert({Colour(), 0, 0});
  CPureAirbrush brush(-1, &context_);
  v().radius = 40.0f;
  Spray(brush, 240, 100);  // across tiles (0, 0) and (1, 0)
  EXPECT_EQ(Pixel(235, 100), kAirWhite);
  EXPECT_EQ(Pixel(245, 100), 0x00802010u);
  bool saved_before = false;
  for (const auto& s : saves) saved_before |= s.plane == Colour() && s.column == 1;
  EXPECT_TRUE(saved_before);
}

TEST_F(PureAirbrushTest, CloneSamplingPaintsTheSourceColour) {
  static int32_t sampled_x = -1;
  PaintTarget* source = layer_;  // a layer source: host callback 25
  host_.globals.clone_source = &source;
  host_.callbacks.sample_layer_bilinear = [](PaintTarget*, int32_t x, int32_t) -> EnginePixel {
    sampled_x = x;
    return 0x00112233;
  };
  host_.Install();
  v().clone_sample = 1;
  CPureAirbrush brush(-1, &context_);
  Spray(brush, 200, 150);
  EXPECT_EQ(Pixel(200, 150), 0x00112233u);
  EXPECT_EQ(sampled_x, 200 * 65536);  // the nozzle's point, unmoved without a clone transform
}

// A stroke's sprays, kept and painted together by the team, overlapping
// across the corner four tiles share and with one tile's undo save
// refused, and again within tiles the batch already holds, at team sizes
// 1, 2, 3 and 8: the same pixels as each spray painted as it is thrown on
// one thread, and the refused tile untouched.
TEST_F(PureAirbrushTest, ASprayPaintsTheSamePixelsAtAnyTeamSize) {
  const int saved_threads = omp_get_max_threads();
  UseTeamSpraysWithTileRefused(0.6f);
  struct Spot {
    float x, y, tilt, bearing;
  };
  const Spot spots[] = {{236, 236, 0.3f, 0.2f}, {244, 238, 0.2f, 2.0f}, {240, 246, 0.0f, 0.0f},
                        {60, 40, 0.4f, 4.0f},   {480, 280, 0.1f, 1.0f}, {70, 48, 0.2f, 1.0f},
                        {236, 236, 0.1f, 3.0f}, {238, 100, 0.1f, 3.0f}, {100, 100, 0.3f, 5.0f}};
  std::vector<uint32_t> one;
  for (int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE(threads);
    omp_set_num_threads(threads);
    Fill(kAirWhite);
    CPureAirbrush brush(-1, &context_);
    // One stroke: its sprays are kept and painted together at its end.
    for (const Spot& s : spots) Spray(brush, s.x, s.y, s.tilt, s.bearing, 0, 0, false);
    brush.EndStroke(nullptr);
    const std::vector<uint32_t> pixels = Picture();
    if (threads == 1) {
      one = pixels;
      EXPECT_GT(Painted(), 2000);
      EXPECT_EQ(Pixel(250, 250), kAirWhite);  // tile (1, 1): its save was refused
    } else {
      EXPECT_EQ(pixels, one);
    }
  }
  omp_set_num_threads(saved_threads);
  bristle_team::reset_helpers_for_tests();
}

// A long stroke whose sprays fill batch after batch: each full batch is
// left painting on the helpers while the next sprays are thrown, some of
// them over its tiles and some over the tile whose undo save is refused.
// What a reader finds halfway (after finish_painting_behind) and at the
// stroke's end is what one thread painting each spray as it is thrown
// gives, at team sizes 2, 3 and 8.
TEST_F(PureAirbrushTest, BatchesLeftPaintingBehindGiveTheSamePixelsAtAnyTeamSize) {
  const int saved_threads = omp_get_max_threads();
  UseTeamSpraysWithTileRefused(0.3f);
  constexpr int kSprays = 300, kHalfway = 150;
  // A path that winds over all six tiles and back over itself.
  auto spot = [](int i) {
    const float t = float(i) * 0.05f;
    return std::array<float, 4>{250.0f + 220.0f * std::sin(t), 150.0f + 130.0f * std::sin(1.7f * t),
                                0.3f * std::fabs(std::sin(0.9f * t)), float(i % 7)};
  };
  std::vector<uint32_t> one_halfway, one_end;
  for (int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE(threads);
    omp_set_num_threads(threads);
    Fill(kAirWhite);
    const int64_t behind = airbrush_batches_painted_behind();
    CPureAirbrush brush(-1, &context_);
    for (int i = 0; i < kSprays; ++i) {
      const std::array<float, 4> s = spot(i);
      Spray(brush, s[0], s[1], s[2], s[3], 0, 0, false);
      if (i + 1 != kHalfway) continue;
      finish_painting_behind();
      if (threads == 1)
        one_halfway = Picture();
      else
        EXPECT_EQ(Picture(), one_halfway);
    }
    brush.EndStroke(nullptr);
    if (threads == 1) {
      one_end = Picture();
      EXPECT_EQ(Pixel(250, 250), kAirWhite);  // tile (1, 1): its save was refused
      EXPECT_NE(one_end, one_halfway);
    } else {
      EXPECT_EQ(Picture(), one_end);
      EXPECT_GE(airbrush_batches_painted_behind() - behind, 2);
    }
  }
  omp_set_num_threads(saved_threads);
  bristle_team::reset_helpers_for_tests();
}

TEST(SprayCone, BoundsOfAnUprightAndATiltedNozzle) {
  IntRect r;
  ASSERT_TRUE(spray_bounds({100.f, 50.f, 10.f}, spray_direction(0, 0, false), 0.5f, &r));
  const double R = 10.0 * std::tan(0.5);
  EXPECT_EQ(r.left, int32_t(std::ceil(100 - R)));
  EXPECT_EQ(r.right, int32_t(std::ceil(100 + R)));
  EXPECT_EQ(r.top, int32_t(std::ceil(50 - R)));
  // Tilted toward -x (bearing 0): the footprint reaches farther left.
  ASSERT_TRUE(spray_bounds({100.f, 50.f, 10.f}, spray_direction(0.5f, 0, false), 0.5f, &r));
  EXPECT_GT(100 - r.left, r.right - 100);
  EXPECT_GT(100 - r.left, int32_t(R) + 2);
  EXPECT_FALSE(spray_bounds({100.f, 50.f, 10.f}, spray_direction(1.2f, 0, false), 0.5f, &r));
}

TEST(SprayCone, TheFactoryIsInstalled) {
  reset_brush_models_for_tests();
  register_pure_airbrush_model();
  const BrushModel* model = brush_model_for_dab_type(12);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->factory, &new_pure_airbrush);
  reset_brush_models_for_tests();
}

}  // namespace
