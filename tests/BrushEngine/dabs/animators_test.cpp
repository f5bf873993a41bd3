// Brush-control animators: every kind by mode and channel, the inverted
// value, the rate-limited "Velocity" state and its host defaults.
#include "BrushEngine/dabs/Animators.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <numbers>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "BrushEngine/host/StrokeRecords.h"
#include "BrushEngine/models/TexturedTriangles.h"
#include "rip/Random.h"

namespace {

constexpr int8_t kNone = 1, kVelocity = 2, kAngle = 3, kPressure = 4, kTilt = 6, kBearing = 7,
                 kRotation = 8, kClone = 9, kSequential = 11;
constexpr float kPi = std::numbers::pi_v<float>;

class AnimatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(register_engine_globals());
    reset_velocity_animator();
  }
  brush_variant& Variant() { return engine_host_store().variant; }
};

TEST_F(AnimatorTest, KindsModesAndChannels) {
  struct Case {
    const char* what;
    int8_t kind;
    float direction;
    uint8_t mode;
    int32_t dx, dy;
    stroke_point point;
    uint8_t channel;
    int32_t expected;
  };
  stroke_point pressed;
  pressed.pressure = 0x8000;
  pressed.tilt = 0x3000;
  stroke_point over;
  over.pressure = 0x20000;
  over.tilt = -5;
  stroke_point full_turn;
  full_turn.bearing = 0x10000;
  full_turn.rotation = 0x10000;
  stroke_point half_turn;
  half_turn.bearing = 0x8000;
  stroke_point quarter;
  quarter.bearing = 0x4000;
  quarter.rotation = 0x4000;
  const Case cases[] = {
      {"None", kNone, 0, 0, 0, 0, {}, 7, 0x10000},
      {"Sequential", kSequential, 0, 0, 0, 0, {}, 7, 0x10000},
      {"kind 0", 0, 0, 0, 0, 0, {}, 7, 0x10000},
      {"kind 12", 12, 0, 0, 0, 0, {}, 7, 0x10000},
      {"Pressure", kPressure, 0, 0, 0, 0, pressed, 7, 0x8000},
      {"Tilt", kTilt, 0, 0, 0, 0, pressed, 7, 0x3000},
      {"Pressure held to 1.0", kPressure, 0, 0, 0, 0, over, 7, 0x10000},
      {"Tilt held to 0", kTilt, 0, 0, 0, 0, over, 7, 0},
      {"Angle along the direction", kAngle, 0, 0, 0x10000, 0, {}, 7, 0x10000},
      {"Angle across the direction", kAngle, kPi / 2, 0, 0x10000, 0, {}, 7, 0},
      {"Angle, pen at rest", kAngle, 0, 0, 0, 0, {}, 7, 0},
      // 1 - k in raw units: the +x direction gives 1/65536, not 1.0.
      {"Angle mode 1, +x", kAngle, 0, 1, 0x10000, 0, {}, 7, 1},
      {"Angle mode 2, +x", kAngle, 0, 2, 0x10000, 0, {}, 7, 1},
      {"Angle mode 3, +x", kAngle, 0, 3, 0x10000, 0, {}, 7, 1},
      {"Bearing, a whole turn is none", kBearing, 0, 0, 0, 0, full_turn, 7, 0},
      {"Rotation, a whole turn is none", kRotation, 0, 0, 0, 0, full_turn, 7, 0},
      {"Bearing mode 1 doubles", kBearing, 0, 1, 0, 0, quarter, 7, 0x8000},
      {"Bearing mode 2 is mode 0", kBearing, 0, 2, 0, 0, quarter, 7, 0x4000},
      {"Size: half a turn is the smallest", kBearing, 0, 0, 0, 0, half_turn, 2, 0},
      {"Size: no turn is the largest", kBearing, 0, 0, 0, 0, {}, 2, 0x10000},
      {"Clone without a source", kClone, 0, 0, 0, 0, {}, 7, 0x10000},
  };
  for (const Case& c : cases) {
    const stroke_segment segment{&c.point, 0, c.dx, c.dy};
    EXPECT_EQ(evaluate_animator(c.kind, 0, c.direction, c.mode, &segment, c.channel), c.expected)
        << c.what;
    EXPECT_EQ(evaluate_animator(c.kind, 1, c.direction, c.mode, &segment, c.channel),
              0x10000 - c.expected)
        << c.what << " inverted";
  }
}

TEST_F(AnimatorTest, VelocityMovesAtMostAStepPerEvaluation) {
  const stroke_point p;
  const stroke_segment fast{&p, 400 * 65536, 0x10000, 0};
  const stroke_segment still{&p, 0, 0, 0};
  int32_t previous = velocity_animator_state();
  const int32_t first = evaluate_animator(kVelocity, 0, 0, 0, &fast, 7);
  EXPECT_GE(first, 0xFC00);
  previous = first;
  for (int i = 0; i < 100; ++i) {
    const int32_t v = evaluate_animator(kVelocity, 0, 0, 0, &fast, 7);
    EXPECT_LE(std::abs(v - previous), 0x400);
    EXPECT_GE(v, 0);
    previous = v;
  }
  EXPECT_EQ(previous, 0);  // a fast stroke reaches 0
  EXPECT_EQ(evaluate_animator(kVelocity, 0, 0, 0, &still, 7), 0x400);
  reset_velocity_animator();
  EXPECT_EQ(velocity_animator_state(), 0x10000);
}

TEST_F(AnimatorTest, VelocityBiasZeroStaysAtOne) {
  Variant().velocity_bias = 0.0f;
  const stroke_point p;
  for (int32_t length : {0, 1, 0x10000, INT32_MAX}) {
    const stroke_segment s{&p, length, 0x10000, 0};
    EXPECT_EQ(evaluate_animator(kVelocity, 0, 0, 0, &s, 7), 0x10000) << length;
  }
}

TEST_F(AnimatorTest, VelocityReadsTheHostDefaultsAtUse) {
  EXPECT_EQ(*engine_state().globals.default_velocity_power, 0x16384);
  EXPECT_EQ(*engine_state().globals.default_velocity_scale, 4 * 65536);
  const stroke_point p;
  // Four pixels a segment is full speed under the default scale of 4.0 ...
  const stroke_segment s{&p, 4 * 65536, 0x10000, 0};
  EXPECT_EQ(evaluate_animator(kVelocity, 0, 0, 0, &s, 7), 0x10000 - 0x400);
  // ... and slow once the host's scale is a thousand pixels.
  engine_host_store().default_velocity_scale = 1000 * 65536;
  const int32_t slow = evaluate_animator(kVelocity, 0, 0, 0, &s, 7);
  EXPECT_GT(slow, 0xFF80);
  // The variant's own tracking values take over when it asks.
  Variant().use_brush_tracking = 1;
  Variant().brush_tracking_vscale = 4.0f;
  EXPECT_EQ(evaluate_animator(kVelocity, 0, 0, 0, &s, 7), slow - 0x400);
}

TEST_F(AnimatorTest, VelocityInsideAParallelRegionDoesNotDependOnThreads) {
  const stroke_point p;
  const stroke_segment fast{&p, 400 * 65536, 0x10000, 0};
  evaluate_animator(kVelocity, 0, 0, 0, &fast, 7);  // the state is now 1.0 - 1/64
  const int32_t before = velocity_animator_state();
  auto run = [&](int threads) {
    std::vector<int32_t> out(64);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int i = 0; i < 64; ++i) out[size_t(i)] = evaluate_animator(kVelocity, 0, 0, 0, &fast, 7);
    return out;
  };
  const std::vector<int32_t> one = run(1), four = run(4);
  EXPECT_EQ(one, four);
  EXPECT_EQ(one.front(), before - 0x400);
  EXPECT_EQ(velocity_animator_state(), before);
}

TEST_F(AnimatorTest, RandomInsideAParallelRegionDoesNotDependOnThreads) {
  constexpr int8_t kRandom = 10;
  const stroke_point p;
  const stroke_segment s{&p, 0, 0, 0};
  evaluate_animator(kRandom, 0, 0, 0, &s, 7);  // the generator is seeded
  const RandomStateA before = random_state_a;
  auto run = [&](int threads) {
    std::vector<int32_t> out(32);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int i = 0; i < 32; ++i) out[size_t(i)] = evaluate_animator(kRandom, 0, 0, 0, &s, 7);
    return out;
  };
  const std::vector<int32_t> one = run(1), four = run(4);
  EXPECT_EQ(one, four);
  EXPECT_EQ(random_state_a.state, before.state);
  // Outside the region the sequence moves on from the value the region saw.
  EXPECT_EQ(evaluate_animator(kRandom, 0, 0, 0, &s, 7), one.front());
  EXPECT_NE(random_state_a.state, before.state);
}

TEST_F(AnimatorTest, InstalledForTheStrokeRoutines) {
  const stroke_point p;
  const stroke_segment s{&p, 0, 0, 0};
  EXPECT_EQ(evaluate_animator(kNone, 1, 0, 0, &s, 7), 0);
}

}  // namespace
