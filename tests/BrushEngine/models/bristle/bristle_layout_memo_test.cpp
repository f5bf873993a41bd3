// A brush laid out again (every control sync does it) reuses the points of
// its last layout when the pattern and the disc are the same. What it lays
// out, and the random numbers it leaves for the stroke, must be those of a
// brush that lays out for the first time.
#include <cstring>
#include <random>
#include <vector>

#include "BrushEngine/models/bristle/BristleBrush.h"
#include "BrushEngine/models/bristle_model_fixture.h"
#include "rip/Random.h"

namespace bristle_layout_memo_test {
namespace {

struct Layout {
  std::vector<Bristle> bristles;
  int32_t engine_seed = 0;
  RandomStateB after_b{};
};

bool SameBytes(const Layout& a, const Layout& b) {
  return a.bristles.size() == b.bristles.size() &&
         std::memcmp(a.bristles.data(), b.bristles.data(), a.bristles.size() * sizeof(Bristle)) ==
             0 &&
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
    out.engine_seed = context_.random->GetSeed();
    out.after_b = random_state_b;
    return out;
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
  // Repeats, a change of radius, of spacing, back to an earlier disc, the
  // centre bristle alone, the cap, and a spray type (offsets as fractions).
  const Case cases[] = {{0, 10.0f, 2.0f}, {0, 10.0f, 2.0f},  {0, 14.0f, 2.0f}, {0, 14.0f, 1.5f},
                        {0, 10.0f, 2.0f}, {0, 0.001f, 2.0f}, {0, 60.0f, 0.0f}, {0, 60.0f, 0.0f},
                        {7, 12.0f, 2.0f}, {7, 12.0f, 2.0f}};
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
    EXPECT_TRUE(SameBytes(got, expected));
    // The next layout starts where this one left generator B, as a stroke
    // after it would.
    b = got.after_b;
  }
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

}  // namespace
}  // namespace bristle_layout_memo_test
