#include "BrushEngine/models/bristle/BristleBrush.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "BrushEngine/dabs/Animators.h"
#include "BrushEngine/host/StrokeRecords.h"
#include "BrushEngine/models/bristle_model_fixture.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXResourceFiles.h"
#include "rip/Random.h"

namespace {

class BristleBrushTest : public enginetest::BristleModelTest {
 protected:
  void SetUp() override {
    BristleModelTest::SetUp();
    if (HasFatalFailure()) return;
    v().dab_type = 5;  // camel hair
  }
  // A stroke along a gentle curve, from the brush's layout to its end.
  void Stroke(CBristleBrush& brush, int points, float start_x = 60.0f) {
    brush.Reset();
    brush.Attach(layer_, layer_, nullptr);
    stroke_point previous = Point(start_x, 60.0f);
    brush.PaintSegment(nullptr, &previous, 1, 0, 0);
    for (int i = 1; i < points; ++i) {
      const stroke_point p = Point(start_x + 9.0f * float(i), 60.0f + 3.0f * std::sin(float(i)));
      brush.PaintSegment(&previous, &p, 0, 0, 0);
      previous = p;
    }
    IntRect end{};
    brush.EndStroke(&end);
    EXPECT_EQ(end.left, INT32_MAX);
  }
};

TEST_F(BristleBrushTest, LayoutCountsFromOneCentreBristleUpToTheCap) {
  CBristleBrush brush(0, &context_);
  ASSERT_TRUE(brush.LoadBristlePattern());
  v().radius = 0.001f;  // no pattern point falls inside the disc
  brush.SetupRandom();
  ASSERT_EQ(brush.set().bristle_count, 1);
  EXPECT_EQ(brush.set().bristles[0].offset_x, 0.0f);
  EXPECT_EQ(brush.set().bristles[0].radius_fraction, 0.0f);
  EXPECT_GT(brush.set().bristles[0].opacity_factor, 0.0f);

  v().radius = 60.0f;
  v().feature_size = 0.0f;  // the finest spacing: the cap decides
  brush.SetupRandom();
  EXPECT_GT(brush.set().bristle_count, 9000);
  EXPECT_LT(brush.set().bristle_count, 10500);
  for (int32_t i = 0; i < brush.set().bristle_count; ++i) {
    const Bristle& b = brush.set().bristles[size_t(i)];
    ASSERT_LE(std::hypot(b.radial_x, b.radial_y), 1.0f + 1e-5f);
    ASSERT_GE(b.size_factor, 0.1f);
  }
}

// Past the cap the bristles spread wider apart, not over less: the layout
// reaches the variant's radius at every size, so a larger brush paints a
// wider stroke.
TEST_F(BristleBrushTest, ACappedLayoutStillReachesTheRadius) {
  CBristleBrush brush(0, &context_);
  ASSERT_TRUE(brush.LoadBristlePattern());
  v().feature_size = 0.0f;  // the finest spacing: the cap decides at any size here
  for (const float radius : {12.0f, 30.0f, 60.0f}) {
    v().radius = radius;
    brush.SetupRandom();
    float reach = 0.0f;
    for (int32_t i = 0; i < brush.set().bristle_count; ++i) {
      const Bristle& b = brush.set().bristles[size_t(i)];
      reach = std::max(reach, std::hypot(b.offset_x, b.offset_y));
    }
    EXPECT_GT(reach, 0.9f * radius) << radius;
    EXPECT_LE(reach, radius) << radius;
  }
}

TEST_F(BristleBrushTest, LayoutIsRepeatableAndLeavesTheSeedsAlone) {
  CBristleBrush brush(0, &context_);
  ASSERT_TRUE(brush.LoadBristlePattern());
  const int32_t engine_seed = context_.random->GetSeed();
  brush.SetupRandom();
  EXPECT_EQ(context_.random->GetSeed(), engine_seed);
  EXPECT_EQ(random_state_a.state, 12345);
  std::vector<Bristle> first(brush.set().bristles.get(),
                             brush.set().bristles.get() + brush.set().bristle_count);
  brush.SetupRandom();
  ASSERT_EQ(brush.set().bristle_count, int32_t(first.size()));
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(brush.set().bristles[i].offset_x, first[i].offset_x);
    EXPECT_EQ(brush.set().bristles[i].offset_y, first[i].offset_y);
    EXPECT_EQ(brush.set().bristles[i].opacity_factor, first[i].opacity_factor);
  }
}

TEST_F(BristleBrushTest, PlacementMirrorsWithoutAnAngleAndFlatTypesKeepTheirWidth) {
  CBristleBrush round(0, &context_), flat(1, &context_);
  for (CBristleBrush* brush : {&round, &flat}) {
    ASSERT_TRUE(brush->LoadBristlePattern());
    brush->SetupRandom();
    const stroke_point p = Point(100.0f, 50.0f);
    brush->BeginSegment(nullptr, &p, 0);
    // Without the size animator s is 1: round bristles sit at their full
    // offset, flat ones at min-radius-fraction of it across.
    const float across = brush == &flat ? v().min_radius_fraction : 1.0f;
    for (int32_t i = 0; i < brush->set().bristle_count; ++i) {
      const Bristle& b = brush->set().bristles[size_t(i)];
      ASSERT_FLOAT_EQ(b.x, 100.0f - b.offset_x * across);
      ASSERT_FLOAT_EQ(b.y, 50.0f + b.offset_y);
    }
  }
}

TEST_F(BristleBrushTest, DampingOfOneStillMovesOnePercentAndJitterZeroDrawsNothing) {
  CBristleBrush brush(0, &context_);
  ASSERT_TRUE(brush.LoadBristlePattern());
  brush.SetupRandom();
  brush.Attach(layer_, layer_, nullptr);
  const stroke_point a = Point(50.0f, 50.0f), b = Point(150.0f, 50.0f);
  brush.PaintSegment(nullptr, &a, 1, 0, 0);
  const Bristle before = brush.set().bristles[0];
  v().damping = 1.0f;
  const int32_t seed = context_.random->GetSeed();
  brush.PaintSegment(&a, &b, 0, 0, 0);
  const Bristle& after = brush.set().bristles[0];
  // The target moved 100 pixels; the bristle follows 1 % of the way.
  EXPECT_NEAR(after.x - before.x, 1.0f, 1e-3f);
  EXPECT_EQ(after.prev_x, after.x);
  EXPECT_EQ(context_.random->GetSeed(), seed);
}

TEST_F(BristleBrushTest, PaintsTheSamePictureAtAnyThreadCount) {
  v().jitter = 0.8f;
  v().bleed = 0.3f;
  v().resat = 0.4f;
  v().radius = 40.0f;
  v().feature_size = 1.0f;
  use_bristle_teams_always_for_tests(true);
  const int kept = omp_get_max_threads();
  std::vector<std::vector<uint32_t>> pictures;
  for (int threads : {1, 4}) {
    omp_set_num_threads(threads);
    Fill(0x00FFFFFFu);
    context_.random->Reseed(4711);
    CBristleBrush brush(0, &context_);
    ASSERT_TRUE(brush.LoadBristlePattern());
    ASSERT_EQ(brush.set().bristle_count, 0);
    Stroke(brush, 12);
    EXPECT_GT(brush.set().bristle_count, 400);
    pictures.push_back(Picture());
  }
  omp_set_num_threads(kept);
  use_bristle_teams_always_for_tests(false);
  ASSERT_EQ(pictures[0].size(), pictures[1].size());
  size_t painted = 0, differing = 0;
  for (size_t i = 0; i < pictures[0].size(); ++i) {
    painted += pictures[0][i] != 0x00FFFFFFu;
    differing += pictures[0][i] != pictures[1][i];
  }
  EXPECT_GT(painted, 1000u);
  EXPECT_EQ(differing, 0u);
}

// A brush without jitter or animators that move state: its bristles'
// placing and per-point set-up are shared out among the team with the
// segment boxes, in the reading jobs' slices (a brush of the shipped size)
// or in more (one at the bristle cap). Pictures and bristle records are
// those of one thread, for a round brush and a flat one.
TEST_F(BristleBrushTest, ABrushSetsUpItsBristlesTheSameAtAnyThreadCount) {
  struct Size {
    float radius, feature_size;
    int32_t at_least;
  };
  // (feature size 0: the finest spacing, where the cap decides)
  for (const Size size : {Size{60.0f, 0.0f, 8193}, Size{12.0f, 1.0f, 100}})
    for (const int8_t type : {int8_t(0), int8_t(1)}) {
      SCOPED_TRACE(int(type));
      SCOPED_TRACE(size.radius);
      v().radius = size.radius;
      v().feature_size = size.feature_size;
      v().bleed = 0.3f;
      v().resat = 0.4f;
      v().damping = 0.3f;
      use_bristle_teams_always_for_tests(true);
      const int kept = omp_get_max_threads();
      std::vector<std::vector<uint32_t>> pictures;
      std::vector<std::vector<float>> places;
      for (int threads : {1, 2, 3, 8}) {
        omp_set_num_threads(threads);
        Fill(0x00FFFFFFu);
        context_.random->Reseed(4711);
        CBristleBrush brush(type, &context_);
        ASSERT_TRUE(brush.LoadBristlePattern());
        Stroke(brush, 8);
        ASSERT_GE(brush.set().bristle_count, size.at_least);
        pictures.push_back(Picture());
        std::vector<float> at;
        for (int32_t i = 0; i < brush.set().bristle_count; ++i) {
          const Bristle& b = brush.set().bristles[size_t(i)];
          at.insert(at.end(), {b.x, b.y, b.prev_x, b.prev_y, float(b.carried_color)});
        }
        places.push_back(std::move(at));
      }
      size_t painted = 0;
      for (uint32_t px : pictures[0]) painted += px != 0x00FFFFFFu;
      EXPECT_GT(painted, 1000u);
      for (size_t k = 1; k < pictures.size(); ++k) {
        EXPECT_TRUE(pictures[0] == pictures[k]) << k;
        EXPECT_TRUE(places[0] == places[k]) << k;
      }
      omp_set_num_threads(kept);
      use_bristle_teams_always_for_tests(false);
    }
}

// A point evaluates an animator that reads only the point once for all its
// bristles, but one that moves state (here "Random", drawing from generator
// A) once per bristle, in bristle order: each bristle keeps its own value.
TEST_F(BristleBrushTest, AnimatorsThatMoveStateAreStillTakenPerBristle) {
  struct Case {
    int8_t kind;
    bool per_bristle;
  };
  for (const Case c : {Case{4 /* Pressure */, false}, Case{10 /* Random */, true}}) {
    v().radius_animator = c.kind;
    CBristleBrush brush(0, &context_);
    ASSERT_TRUE(brush.LoadBristlePattern());
    brush.SetupRandom();
    const int32_t count = brush.set().bristle_count;
    ASSERT_GT(count, 10);
    const RandomStateA before = random_state_a;
    for (int32_t i = 0; i < (c.per_bristle ? count : 0); ++i) random16();
    const int32_t expected_state = random_state_a.state;
    random_state_a = before;
    stroke_point p = Point(100.0f, 50.0f);
    p.pressure = 0x8000;
    brush.BeginSegment(nullptr, &p, 0);
    EXPECT_EQ(random_state_a.state, expected_state) << int(c.kind);
    std::vector<float> scales;
    for (int32_t i = 0; i < count; ++i) {
      const Bristle& b = brush.set().bristles[size_t(i)];
      if (std::fabs(b.offset_y) > 0.5f) scales.push_back((b.y - 50.0f) / b.offset_y);
    }
    ASSERT_GT(scales.size(), 4u);
    const auto [low, high] = std::minmax_element(scales.begin(), scales.end());
    if (c.per_bristle) {
      EXPECT_GT(*high - *low, 0.01f);
    } else {
      // Half pressure: halfway between min-radius-fraction and full size.
      EXPECT_NEAR(*low, 0.75f, 1e-4f);
      EXPECT_NEAR(*high, 0.75f, 1e-4f);
    }
  }
}

// A control on "None" takes the value the animators give it without being
// evaluated: full, or inverted nothing (the size's smallest fraction).
TEST_F(BristleBrushTest, AControlOnNoneTakesTheAnimatorsValueInvertedOrNot) {
  for (const uint32_t flags : {0u, 0x8u /* size inverted */}) {
    v().radius_animator = 1;  // None
    v().behavior_flags = flags;
    CBristleBrush brush(0, &context_);
    ASSERT_TRUE(brush.LoadBristlePattern());
    brush.SetupRandom();
    const stroke_point p = Point(100.0f, 50.0f);
    brush.BeginSegment(nullptr, &p, 0);
    const int32_t f = evaluate_animator(1, flags != 0 ? 1 : 0, 0.0f, 0, nullptr, 2);
    const float expected =
        v().min_radius_fraction + float(f) / 65536.0f * (1.0f - v().min_radius_fraction);
    size_t checked = 0;
    for (int32_t i = 0; i < brush.set().bristle_count; ++i) {
      const Bristle& b = brush.set().bristles[size_t(i)];
      if (std::fabs(b.offset_y) <= 0.5f) continue;
      EXPECT_NEAR((b.y - 50.0f) / b.offset_y, expected, 1e-4f) << flags;
      ++checked;
    }
    EXPECT_GT(checked, 4u) << flags;
  }
}

// The same with every animated control of a point on inputs that move state
// and on inputs that do not, mixed: still one picture at any thread count.
TEST_F(BristleBrushTest, MixedAnimatorsPaintTheSamePictureAtAnyThreadCount) {
  v().jitter = 0.6f;
  v().bleed = 0.3f;
  v().resat = 0.4f;
  v().radius = 30.0f;
  v().feature_size = 1.0f;
  v().radius_animator = 4;    // Pressure
  v().jitter_animator = 2;    // Velocity
  v().opacity_animator = 10;  // Random
  v().resat_animator = 6;     // Tilt
  v().bleed_animator = 10;    // Random
  use_bristle_teams_always_for_tests(true);
  const int kept = omp_get_max_threads();
  std::vector<std::vector<uint32_t>> pictures;
  for (int threads : {1, 4}) {
    omp_set_num_threads(threads);
    Fill(0x00FFFFFFu);
    context_.random->Reseed(4711);
    random_state_a = {12345, 1};
    reset_animators_for_tests();
    CBristleBrush brush(0, &context_);
    ASSERT_TRUE(brush.LoadBristlePattern());
    Stroke(brush, 10);
    pictures.push_back(Picture());
  }
  omp_set_num_threads(kept);
  use_bristle_teams_always_for_tests(false);
  size_t painted = 0;
  for (uint32_t px : pictures[0]) painted += px != 0x00FFFFFFu;
  EXPECT_GT(painted, 1000u);
  EXPECT_TRUE(pictures[0] == pictures[1]);
}

// With the DeformableBrush flag the bristles follow the deformable media:
// the media are built at Reset, the stroke paints where the bent bristles
// are (not the rigid picture), the same at one and at four threads.
TEST_F(BristleBrushTest, DeformableBristlesPaintTheSamePictureAtAnyThreadCount) {
  v().radius = 40.0f;
  v().feature_size = 1.0f;
  v().boost = 1.0f;
  use_bristle_teams_always_for_tests(true);
  const int kept = omp_get_max_threads();
  auto paint = [&](int threads, bool deformable) {
    omp_set_num_threads(threads);
    Fill(0x00FFFFFFu);
    v().behavior_flags = deformable ? 0x400000u : 0u;
    context_.random->Reseed(4711);
    CBristleBrush brush(0, &context_);
    EXPECT_TRUE(brush.LoadBristlePattern());
    Stroke(brush, 12);
    EXPECT_EQ(brush.media() != nullptr, deformable);
    EXPECT_EQ(brush.bristle_count(), deformable ? brush.set().bristle_count : 0);
    return Picture();
  };
  const std::vector<uint32_t> rigid = paint(1, false);
  const std::vector<uint32_t> one = paint(1, true);
  const std::vector<uint32_t> four = paint(4, true);
  omp_set_num_threads(kept);
  use_bristle_teams_always_for_tests(false);
  size_t painted = 0, differing = 0, unlike_rigid = 0;
  for (size_t i = 0; i < one.size(); ++i) {
    painted += one[i] != 0x00FFFFFFu;
    differing += one[i] != four[i];
    unlike_rigid += one[i] != rigid[i];
  }
  EXPECT_GT(painted, 500u);
  EXPECT_GT(unlike_rigid, 0u);
  EXPECT_EQ(differing, 0u);
}

// A stroke across a tile border: the tile whose undo save is refused stays
// clean, the other is saved before it is painted.
TEST_F(BristleBrushTest, OnlySavedTilesArePainted) {
  refused.insert({Colour(), 0, 0});
  CBristleBrush brush(0, &context_);
  ASSERT_TRUE(brush.LoadBristlePattern());
  Stroke(brush, 10, 200.0f);
  const std::vector<uint32_t> picture = Picture();
  size_t left = 0, right = 0;
  for (size_t y = 0; y < 240; ++y)
    for (size_t x = 0; x < 500; ++x) {
      if (picture[y * 500 + x] == 0x00FFFFFFu) continue;
      (x < 240 ? left : right) += 1;
    }
  EXPECT_EQ(left, 0u);
  EXPECT_GT(right, 100u);
  bool saved_right = false;
  for (const auto& s : saves) saved_right |= s.plane == Colour() && s.column == 1 && s.row == 0;
  EXPECT_TRUE(saved_right);
}

TEST_F(BristleBrushTest, PaintColourAndMissingPatternAndLiquidInkOffItsLayer) {
  CBristleBrush brush(0, &context_);
  ASSERT_TRUE(brush.LoadBristlePattern());
  brush.SetupRandom();
  EXPECT_EQ(brush.GetPaintColor(), 0x802010u);
  for (int32_t i = 0; i < brush.set().bristle_count; ++i)
    brush.mutable_set().bristles[size_t(i)].opacity_factor = 0.0f;
  EXPECT_EQ(brush.GetPaintColor(), 0u);

  // A liquid-ink type on a pixel layer paints nothing.
  CBristleBrush ink(9, &context_);
  ASSERT_TRUE(ink.LoadBristlePattern());
  Stroke(ink, 4);
  EXPECT_EQ(ink.liquid_ink_layer(), nullptr);
  for (uint32_t p : Picture()) ASSERT_EQ(p, 0x00FFFFFFu);

  reset_static_bristle_pattern();
  EXPECT_EQ(new_bristle_brush(0, &context_), nullptr);
}

}  // namespace
