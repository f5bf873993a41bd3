// Make Paper's screen grains: the lattice sizes, the ranks and their greys,
// the order of equal values, and the size a paper library can hold.
#include "app/materials/MakePaper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

namespace makepapertest {

constexpr float kPi = 3.14159265358979323846f;

struct Tile {
  int16_t columns = 0, rows = 0;
  std::vector<uint8_t> values;
};

Tile Make(int16_t function, float spacing, float angle) {
  screen_request request{function, angle, spacing};
  const std::vector<uint8_t> item = synthesize_screen_grain(&request, spot_function(function));
  Tile t;
  if (item.size() < 22) return t;
  std::memcpy(&t.columns, &item[2], 2);
  std::memcpy(&t.rows, &item[4], 2);
  t.values.assign(item.begin() + 22, item.end());
  return t;
}

TEST(MakePaper, TheTileIsTheLatticesPeriod) {
  struct Case {
    float spacing, angle;
    int16_t side;
  };
  const Case cases[] = {{5, 0, 5}, {5, kPi / 4, 8}, {1, kPi / 2, 1}, {10, 0.3f, 109}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spacing);
    const Tile t = Make(1, c.spacing, c.angle);
    EXPECT_EQ(t.columns, c.side);
    EXPECT_EQ(t.rows, c.side);
    EXPECT_EQ(t.values.size(), size_t(c.side) * size_t(c.side));
    EXPECT_EQ(screen_period(c.spacing, c.angle), c.side);
  }
  // One pixel alone is the middle grey.
  EXPECT_EQ(Make(1, 1, kPi / 2).values, std::vector<uint8_t>{128});
}

TEST(MakePaper, EveryPlaceOfACellHasAGreyOfItsOwn) {
  const Tile t = Make(1, 5, 0);
  ASSERT_EQ(t.values.size(), 25u);
  const std::set<uint8_t> greys(t.values.begin(), t.values.end());
  EXPECT_EQ(greys.size(), 25u);
  EXPECT_EQ(*greys.begin(), 9);
  EXPECT_EQ(*greys.rbegin(), 246);
}

TEST(MakePaper, TheRampRisesTowardTheTopLeft) {
  const Tile t = Make(8, 5, 0);
  ASSERT_EQ(t.values.size(), 25u);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j + 1 < 5; ++j) {
      EXPECT_GT(t.values[size_t(i * 5 + j)], t.values[size_t(i * 5 + j + 1)]) << i << " " << j;
      EXPECT_GT(t.values[size_t(j * 5 + i)], t.values[size_t((j + 1) * 5 + i)]) << i << " " << j;
    }
}

// Function 3 depends on the row alone: a row's places tie, and the larger
// angle goes first (the left half of the middle row points at pi), then
// the class met first.
TEST(MakePaper, EqualValuesAreOrderedByAngleThenByClass) {
  const Tile t = Make(3, 5, 0);
  ASSERT_EQ(t.values.size(), 25u);
  EXPECT_EQ(std::vector<uint8_t>(t.values.begin() + 10, t.values.begin() + 15),
            (std::vector<uint8_t>{9, 19, 29, 39, 49}));
  // The same every time.
  EXPECT_EQ(Make(3, 5, 0).values, t.values);
}

TEST(MakePaper, LatticeHelpers) {
  EXPECT_EQ(round_half_away(2.5), 3);
  EXPECT_EQ(round_half_away(-2.5), -3);
  EXPECT_EQ(round_half_away(3.5355), 4);
  EXPECT_EQ(round_half_away(-0.49), 0);
  EXPECT_EQ(int_gcd(12, 18), 6);
  EXPECT_EQ(int_gcd(-4, 0), 4);
  EXPECT_EQ(int_gcd(0, -7), 7);
  EXPECT_EQ(int_gcd(0, 0), 0);
  EXPECT_EQ(spot_function(0), nullptr);
  EXPECT_EQ(spot_function(9), nullptr);
}

TEST(MakePaper, ATileNoLibraryCanHoldIsRefusedBeforeAnyWork) {
  float angle = 0;
  const Result<std::vector<uint8_t>> big = make_paper_grain(1, 5000.0f, &angle);
  ASSERT_FALSE(big.ok());
  EXPECT_EQ(big.status().message, 562);
  const Result<std::vector<uint8_t>> none = make_paper_grain(9, 5.0f, &angle);
  EXPECT_FALSE(none.ok());
  EXPECT_EQ(make_paper_state().function, 9);
  reset_make_paper_for_tests();
}

}  // namespace makepapertest
