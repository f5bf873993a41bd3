// A brush laid out again (every control sync does it) reuses the points of
// its last layout when the pattern and the disc are the same. What it lays
// out, and the random numbers it leaves for the stroke, must be those of a
// brush that lays out for the first time.
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <random>
#include <vector>

#include "BrushEngine/models/bristle/BristleBrush.h"
#include "BrushEngine/models/bristle_model_fixture.h"
#include "foundation/FastSqrt.h"
#include "rip/Random.h"

namespace bristle_layout_memo_test {
namespace {

struct Layout {
  std::vector<Bristle> bristles;
  std::vector<liquid_ink_bristle_state> ink_states;
  int32_t engine_seed = 0;
  RandomStateB after_b{};
};

// Field by field, each float by its bits (the records have padding).
uint32_t Bits(float f) {
  uint32_t u = 0;
  std::memcpy(&u, &f, sizeof(u));
  return u;
}

bool Same(const Bristle& a, const Bristle& b) {
  const float fa[] = {a.prev_x,
                      a.prev_y,
                      a.x,
                      a.y,
                      a.offset_x,
                      a.offset_y,
                      a.radial_x,
                      a.radial_y,
                      a.radius_fraction,
                      a.opacity_factor,
                      a.last_segment[0],
                      a.last_segment[1],
                      a.last_segment[2],
                      a.last_segment[3],
                      a.volume_factor,
                      a.size_factor,
                      a.paint_load,
                      a.mix_factor,
                      a.deformable_opacity};
  const float fb[] = {b.prev_x,
                      b.prev_y,
                      b.x,
                      b.y,
                      b.offset_x,
                      b.offset_y,
                      b.radial_x,
                      b.radial_y,
                      b.radius_fraction,
                      b.opacity_factor,
                      b.last_segment[0],
                      b.last_segment[1],
                      b.last_segment[2],
                      b.last_segment[3],
                      b.volume_factor,
                      b.size_factor,
                      b.paint_load,
                      b.mix_factor,
                      b.deformable_opacity};
  for (size_t i = 0; i < std::size(fa); ++i)
    if (Bits(fa[i]) != Bits(fb[i])) return false;
  return a.loaded_color == b.loaded_color && a.paint_color == b.paint_color &&
         a.carried_color == b.carried_color && a.has_last_segment == b.has_last_segment;
}

bool Same(const liquid_ink_bristle_state& a, const liquid_ink_bristle_state& b) {
  return Bits(a.x) == Bits(b.x) && Bits(a.y) == Bits(b.y) && Bits(a.fourth) == Bits(b.fourth) &&
         Bits(a.carry) == Bits(b.carry) && a.random_state == b.random_state;
}

template <typename T>
bool SameRecords(const std::vector<T>& a, const std::vector<T>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!Same(a[i], b[i])) return false;
  return true;
}

bool SameBytes(const Layout& a, const Layout& b) {
  return SameRecords(a.bristles, b.bristles) && SameRecords(a.ink_states, b.ink_states) &&
         a.engine_seed == b.engine_seed && a.after_b.state == b.after_b.state &&
         a.after_b.seeded == b.after_b.seeded;
}

class BristleLayoutMemoTest : public enginetest::BristleModelTest {
 protected:
  void SetUp() override {
    BristleModelTest::SetUp();
    if (HasFatalFailure()) return;
    v().dab_type = 5;
    v().bristle_random_volume = 0.4f;
    v().bristle_random_size = 0.3f;
  }
  // Lays `brush` out from generator B's state `b`, as the brush records it.
  Layout LayOut(CBristleBrush& brush, const RandomStateB& b) {
    random_state_b = b;
    brush.SetupRandom();
    Layout out;
    const BristleSet& set = brush.set();
    if (set.bristles)
      out.bristles.assign(set.bristles.get(), set.bristles.get() + set.bristle_count);
    if (set.ink_states)
      out.ink_states.assign(set.ink_states.get(), set.ink_states.get() + set.bristle_count);
    out.engine_seed = context_.random->GetSeed();
    out.after_b = random_state_b;
    return out;
  }
  // Installs `slot` as the engine's colour procedure (null: none).
  void UseColourProc(colour_proc_t* slot) {
    host_.globals.colour_variability_proc = slot;
    host_.Install();
  }
  // An active colour procedure that changes every colour it is given.
  static uint8_t ActiveColourProc(int16_t op, void*, uint32_t* c) {
    if (op == 3 && c != nullptr) *c ^= 0x00010101u;
    return op == 2 ? 1 : 0;
  }
  // A brush of `type` that has never been laid out: no memo to reuse.
  Layout Fresh(int8_t type, const RandomStateB& b) {
    CBristleBrush brush(type, &context_);
    EXPECT_TRUE(brush.LoadBristlePattern());
    return LayOut(brush, b);
  }
};

TEST_F(BristleLayoutMemoTest, RepeatedAndChangedLayoutsMatchAFirstLayout) {
  struct Case {
    int8_t type;
    float radius, feature_size;
  };
  // Repeats, a small change of radius (the same cells), a larger one, of spacing, back to an
  // earlier disc, the centre bristle alone, the cap, and a spray type (offsets as fractions).
  const Case cases[] = {{0, 10.0f, 2.0f}, {0, 10.0f, 2.0f}, {0, 10.2f, 2.0f},  {0, 14.0f, 2.0f},
                        {0, 14.0f, 1.5f}, {0, 10.0f, 2.0f}, {0, 0.001f, 2.0f}, {0, 60.0f, 0.0f},
                        {0, 60.0f, 0.0f}, {7, 12.0f, 2.0f}, {7, 12.0f, 2.0f}};
  CBristleBrush round(0, &context_), spray(7, &context_);
  ASSERT_TRUE(round.LoadBristlePattern());
  ASSERT_TRUE(spray.LoadBristlePattern());
  RandomStateB b{1.0f / 2147483648.0f, 987654, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " radius " << c.radius
                                    << " spacing " << c.feature_size);
    v().radius = c.radius;
    v().feature_size = c.feature_size;
    const Layout expected = Fresh(c.type, b);
    const Layout got = LayOut(c.type == 7 ? spray : round, b);
    ASSERT_FALSE(got.bristles.empty());
    ASSERT_EQ(got.ink_states.size(), got.bristles.size());
    EXPECT_TRUE(SameBytes(got, expected));
    // The next layout starts where this one left generator B, as a stroke
    // after it would, and finds the records as a stroke leaves them.
    b = got.after_b;
    BristleSet& set = (c.type == 7 ? spray : round).mutable_set();
    std::memset(static_cast<void*>(set.bristles.get()), 0x5A,
                size_t(set.bristle_count) * sizeof(Bristle));
    std::memset(static_cast<void*>(set.ink_states.get()), 0xA5,
                size_t(set.bristle_count) * sizeof(liquid_ink_bristle_state));
  }
}

TEST_F(BristleLayoutMemoTest, PlainLayoutsTakeTheLastRecordsOnlyForTheSameInputs) {
  // Without random volume or size and without a colour procedure the
  // records follow from the inputs and the engine generator alone.
  v().bristle_random_volume = 0.0f;
  v().bristle_random_size = 0.0f;
  struct Step {
    const char* what;
    float radius;
    EnginePixel colour;
    int32_t reseed;  // 0: the engine generator as it is
  };
  const Step steps[] = {
      {"first", 10.0f, 0x00802010, 0},        {"again", 10.0f, 0x00802010, 0},
      {"again", 10.0f, 0x00802010, 0},        {"another colour", 10.0f, 0x00105070, 0},
      {"reseeded", 10.0f, 0x00105070, 99},    {"again", 10.0f, 0x00105070, 0},
      {"another disc", 10.2f, 0x00105070, 0}, {"the cap", 400.0f, 0x00105070, 0},
      {"again", 400.0f, 0x00105070, 0},       {"the centre alone", 0.001f, 0x00105070, 0},
      {"again", 0.001f, 0x00105070, 0},
  };
  CBristleBrush brush(0, &context_);
  ASSERT_TRUE(brush.LoadBristlePattern());
  RandomStateB b{1.0f / 2147483648.0f, 13579, 1};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    v().radius = step.radius;
    context_.colour = step.colour;
    if (step.reseed != 0) context_.random->Reseed(step.reseed);
    const Layout expected = Fresh(0, b);
    const Layout got = LayOut(brush, b);
    ASSERT_FALSE(got.bristles.empty());
    EXPECT_TRUE(SameBytes(got, expected));
    b = got.after_b;
    BristleSet& set = brush.mutable_set();
    std::memset(static_cast<void*>(set.bristles.get()), 0x5A,
                size_t(set.bristle_count) * sizeof(Bristle));
  }
  // An installed colour procedure that is not active changes nothing.
  colour_proc_t idle = [](int16_t, void*, uint32_t*) -> uint8_t { return 0; };
  UseColourProc(&idle);
  for (int i = 0; i < 2; ++i) {
    const Layout expected_idle = Fresh(0, b);
    const Layout got_idle = LayOut(brush, b);
    EXPECT_TRUE(SameBytes(got_idle, expected_idle));
    b = got_idle.after_b;
  }
  // An active one makes every layout draw its colours again.
  colour_proc_t slot = &ActiveColourProc;
  UseColourProc(&slot);
  const Layout expected = Fresh(0, b);
  const Layout got = LayOut(brush, b);
  UseColourProc(nullptr);
  EXPECT_TRUE(SameBytes(got, expected));
  EXPECT_NE(got.bristles[0].loaded_color, context_.colour);
}

TEST(BristleGeneratorB, MovingOnIsDrawingThatMany) {
  const int32_t starts[] = {1, 2, 16807, 987654, 0x7FFFFFFE, 0x7FFFFFFF, 0, -5, INT32_MIN};
  const int64_t counts[] = {0, 1, 2, 3, 20000, 65537};
  for (const int32_t start : starts)
    for (const int64_t count : counts) {
      SCOPED_TRACE(testing::Message() << "state " << start << ", " << count << " draws");
      random_state_b = {1.0f / 2147483648.0f, start, 1};
      for (int64_t i = 0; i < count; ++i) random_next_b();
      const RandomStateB drawn = random_state_b;
      random_state_b = {1.0f / 2147483648.0f, start, 1};
      bristle_brush_detail::advance_generator_b(count);
      EXPECT_EQ(random_state_b.state, drawn.state);
      EXPECT_EQ(random_state_b.seeded, drawn.seeded);
    }
  ResetRandomGenerators();
}

TEST_F(BristleLayoutMemoTest, AnotherPatternInPlaceIsLaidOutAfresh) {
  CBristleBrush brush(0, &context_);
  ASSERT_TRUE(brush.LoadBristlePattern());
  const RandomStateB b{1.0f / 2147483648.0f, 4242, 1};
  const Layout shipped = LayOut(brush, b);
  // The same count of points, moved within their cells, at the same address.
  BristleSet& set = brush.mutable_set();
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> unit(0.0f, 0.999f);
  for (int16_t i = 0; i < set.pattern_count; ++i) set.pattern[size_t(i)] = {unit(rng), unit(rng)};
  const Layout moved = LayOut(brush, b);
  EXPECT_FALSE(SameBytes(moved, shipped));

  CBristleBrush other(0, &context_);
  ASSERT_TRUE(other.LoadBristlePattern());
  BristleSet& other_set = other.mutable_set();
  for (int16_t i = 0; i < set.pattern_count; ++i)
    other_set.pattern[size_t(i)] = set.pattern[size_t(i)];
  EXPECT_TRUE(SameBytes(LayOut(other, b), moved));
}

// A plain layout writes its records when they are first read. Whatever the
// engine generator, the colour, the colour procedure or generator B do in
// between, and however often the brush is laid out before the read, the
// records are those of the last layout written at once.
TEST_F(BristleLayoutMemoTest, PlainRecordsReadLaterAreThoseOfTheLayout) {
  v().bristle_random_volume = 0.0f;
  v().bristle_random_size = 0.0f;
  CBristleBrush brush(0, &context_);
  ASSERT_TRUE(brush.LoadBristlePattern());
  const RandomStateB b{1.0f / 2147483648.0f, 24680, 1};
  const float radii[] = {10.0f, 14.0f, 10.0f};
  for (const int layouts : {1, 2, 3}) {
    SCOPED_TRACE(testing::Message() << layouts << " layouts before the read");
    context_.colour = 0x00802010;
    const CRandom engine = *context_.random;
    random_state_b = b;
    for (int i = 0; i < layouts; ++i) {
      v().radius = radii[i];
      brush.SetupRandom();
    }
    const RandomStateB after_b = random_state_b;
    // The expected records: a brush laid out the same way and read at once.
    *context_.random = engine;
    random_state_b = b;
    CBristleBrush eager(0, &context_);
    ASSERT_TRUE(eager.LoadBristlePattern());
    for (int i = 0; i < layouts; ++i) {
      v().radius = radii[i];
      eager.SetupRandom();
      (void)eager.set();
    }
    EXPECT_EQ(random_state_b.state, after_b.state);
    EXPECT_EQ(random_state_b.seeded, after_b.seeded);
    Layout expected;
    expected.bristles.assign(eager.set().bristles.get(),
                             eager.set().bristles.get() + eager.set().bristle_count);
    // Everything the records could have been taken from moves on.
    context_.random->Reseed(engine.GetSeed() + 17);
    for (int i = 0; i < 50; ++i) random_next_b();
    context_.colour = 0x00105070;
    colour_proc_t slot = &ActiveColourProc;
    UseColourProc(&slot);
    const BristleSet& set = brush.set();
    UseColourProc(nullptr);
    ASSERT_EQ(set.bristle_count, int32_t(expected.bristles.size()));
    ASSERT_TRUE(set.bristles && set.ink_states);
    std::vector<Bristle> got(set.bristles.get(), set.bristles.get() + set.bristle_count);
    EXPECT_TRUE(SameRecords(got, expected.bristles));
    *context_.random = engine;
  }
}

// A layout counts its points without making them (they wait for the first
// records written from them): the count must be the number of points the
// layout makes, which must be those of the layout's walk over the cells,
// for the brush's own pattern and for patterns and discs no brush makes.
TEST_F(BristleLayoutMemoTest, ALayoutsCountIsThePointsItMakes) {
  using bristle_brush_detail::count_layout_points;
  using bristle_brush_detail::layout_points;
  using bristle_brush_detail::LayoutPoint;
  // The walk over the cells, as the layout did it when it made its points
  // at once.
  const auto walk = [](const std::vector<BristlePatternPoint>& pattern, float R2, int16_t k) {
    std::vector<LayoutPoint> points;
    for (int16_t r = int16_t(-k); r <= k; ++r)
      for (int16_t c = int16_t(-k); c <= k; ++c)
        for (const BristlePatternPoint& p : pattern) {
          const float dx = p.x - 0.5f + float(c), dy = p.y - 0.5f + float(r);
          const float d2 = dx * dx + dy * dy;
          if (!(d2 < R2)) continue;
          const float fraction = float(fast_sqrt(double(d2 / R2)));
          const float w = std::min(1.0f, 5.0f * (1.0f - fraction));
          if (!(w > 0.0f)) continue;
          points.push_back({dx, dy, fraction, w});
        }
    return points;
  };
  CBristleBrush brush(0, &context_);
  ASSERT_TRUE(brush.LoadBristlePattern());
  std::vector<std::vector<BristlePatternPoint>> patterns = {
      {brush.set().pattern.get(), brush.set().pattern.get() + brush.set().pattern_count}, {}};
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f), wide(-3.0f, 4.0f);
  for (auto* spread : {&unit, &wide}) {
    std::vector<BristlePatternPoint> pattern(40);
    for (BristlePatternPoint& p : pattern) p = {(*spread)(random), (*spread)(random)};
    patterns.push_back(pattern);
  }
  // Patterns counted in groups of their points: many points, points all in
  // one place, and points in two clusters far apart with none between.
  {
    std::vector<BristlePatternPoint> many(600), same(50, {0.3f, 0.7f}), clusters;
    for (BristlePatternPoint& p : many) p = {unit(random), unit(random)};
    for (int i = 0; i < 60; ++i)
      clusters.push_back({i % 2 ? 0.9f + 0.01f * unit(random) : 0.02f * unit(random),
                          i % 2 ? 0.01f * unit(random) : 0.95f + 0.05f * unit(random)});
    patterns.push_back(many);
    patterns.push_back(same);
    patterns.push_back(clusters);
  }
  patterns.push_back({{0.0f, 0.0f}, {1.0f, 1.0f}, {0.5f, 0.5f}});
  patterns.push_back({{0.5f, 0.5f}, {NAN, 0.2f}, {INFINITY, 0.5f}, {0.3f, -INFINITY}});

  for (const auto& pattern : patterns) {
    // Discs of many sizes, and discs through a point itself and just past it,
    // where a point's share of the radius² rounds to 1.
    std::vector<float> discs = {0.0f, -1.0f, NAN, INFINITY, 1e-30f, 1e30f};
    for (float R = 0.25f; R < 12.0f; R *= 1.17f) discs.push_back(R * R);
    for (size_t i = 0; i < std::min<size_t>(pattern.size(), 12); ++i)
      for (int c = -2; c <= 2; ++c) {
        const float dx = pattern[i].x - 0.5f + float(c), dy = pattern[i].y - 0.5f + float(c);
        const float d2 = dx * dx + dy * dy;
        for (float R2 = d2, n = 0; n < 3; ++n, R2 = std::nextafter(R2, INFINITY))
          discs.push_back(R2);
      }
    for (const float R2 : discs) {
      const int16_t fit = std::isfinite(R2) && R2 > 0.0f && R2 < 1e4f
                              ? int16_t(std::ceil(std::sqrt(R2) - 0.5f))
                              : int16_t(2);
      for (const int16_t k : {int16_t(fit - 1), fit, int16_t(fit + 1)}) {
        SCOPED_TRACE(testing::Message() << pattern.size() << " points, R2 " << R2 << ", k " << k);
        const std::vector<LayoutPoint> expected = walk(pattern, R2, k);
        const std::vector<LayoutPoint> made = layout_points(pattern.data(), pattern.size(), R2, k);
        ASSERT_EQ(made.size(), expected.size());
        if (!made.empty()) {
          EXPECT_EQ(std::memcmp(made.data(), expected.data(), made.size() * sizeof(LayoutPoint)),
                    0);
        }
        EXPECT_EQ(count_layout_points(pattern.data(), pattern.size(), R2, k),
                  int32_t(expected.size()));
      }
    }
  }
}

}  // namespace
}  // namespace bristle_layout_memo_test
