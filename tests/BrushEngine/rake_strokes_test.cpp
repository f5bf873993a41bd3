// Rake strokes: bristle placement, turn and the contact of each bristle.
#include <gtest/gtest.h>

#include <cstdlib>

#include "BrushEngine/Source/RakeStrokes.h"

namespace {

class RakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_rake_for_tests();
    ASSERT_TRUE(alloc_rake_table());
  }
  void TearDown() override { reset_rake_for_tests(); }
  rake_settings Settings() {
    rake_settings s;
    s.bristle_scale = 1.0f;
    s.radius = 10.0f;
    s.contact_angle = 1.5707964f;  // pi / 2
    return s;
  }
};

TEST_F(RakeTest, FourBristlesSitAtQuarterTurns) {
  ASSERT_TRUE(place_rake_bristles(4));
  const rake_bristle* t = get_rake_bristles();
  EXPECT_EQ(t[0].angle, 0.0f);
  EXPECT_EQ(t[1].angle, 102944.0f);
  EXPECT_EQ(t[2].angle, 205888.0f);
  EXPECT_EQ(t[3].angle, 308832.0f);
  EXPECT_EQ(t[3].next, &t[0]);
  EXPECT_EQ(t[0].previous, &t[3]);
  EXPECT_FALSE(place_rake_bristles(0));
  EXPECT_FALSE(place_rake_bristles(31));
}

TEST_F(RakeTest, ContactAngleDecidesWhichBristlesTouch) {
  ASSERT_TRUE(place_rake_bristles(4));
  const rake_bristle* t = get_rake_bristles();
  rake_settings s = Settings();
  const int32_t x = 100 << 16, y = 100 << 16;
  const rake_contact centre = rake_bristle_contact(t[0], s, x, y, 0, 0x10000);
  const rake_contact edge = rake_bristle_contact(t[1], s, x, y, 0, 0x10000);
  const rake_contact behind = rake_bristle_contact(t[2], s, x, y, 0, 0x10000);
  EXPECT_TRUE(centre.in_contact);
  EXPECT_TRUE(edge.in_contact);
  EXPECT_FALSE(behind.in_contact);
  EXPECT_EQ(behind.grain, 0);
  EXPECT_EQ(behind.opacity, 0);
  EXPECT_EQ(centre.x, x);  // on the stroke path
  EXPECT_EQ(centre.y, y);
  // Across the stroke (direction 0): the edge bristle is moved in y only.
  EXPECT_NEAR(edge.x, x, 2);
  EXPECT_NE(edge.y, y);

  // Soft edges: the edge bristle paints with almost nothing, the centre full.
  s.soft_edges = 1;
  EXPECT_EQ(rake_bristle_contact(t[0], s, x, y, 0, 0x10000).opacity, 0x10000);
  EXPECT_LT(std::abs(rake_bristle_contact(t[1], s, x, y, 0, 0x10000).opacity), 64);
}

TEST_F(RakeTest, ZeroPressureOrContactAngleTouchesNothing) {
  ASSERT_TRUE(place_rake_bristles(4));
  const rake_bristle* t = get_rake_bristles();
  rake_settings s = Settings();
  EXPECT_FALSE(rake_bristle_contact(t[0], s, 0, 0, 0, 0).in_contact);
  s.contact_angle = 0.0f;
  EXPECT_FALSE(rake_bristle_contact(t[0], s, 0, 0, 0, 0x10000).in_contact);
  s.pressure_radius = 1;  // pressure widens the rake instead
  EXPECT_FALSE(rake_bristle_contact(t[0], s, 0, 0, 0, 0x10000).in_contact);
}

TEST_F(RakeTest, TurnFollowsTheStrokeOnlyWhenAsked) {
  reset_rake_turn();
  rake_turn_step(50000, 0.0f);
  EXPECT_EQ(get_rake_turn(), 0);
  rake_turn_step(50000, 1.0f);
  EXPECT_EQ(get_rake_turn(), 50000);
  rake_turn_step(-50000, 0.5f);  // turns back by half the change
  EXPECT_EQ(get_rake_turn(), 0);
  rake_turn_step(400000, 1.0f);  // unwrapped: -11776 - (-50000) ... kept in [-pi, pi]
  EXPECT_LE(get_rake_turn(), kRakePi);
  EXPECT_GE(get_rake_turn(), -kRakePi);
}

}  // namespace
