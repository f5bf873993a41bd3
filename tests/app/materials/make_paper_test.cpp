// Make Paper's screen grains: the lattice sizes, the ranks and their greys,
// the order of equal values, and the size a paper library can hold.
#include "app/materials/MakePaper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/materials/PaperCommands.h"
#include "platform/toolbox/modal_dialog.h"
#include "support/app_alerts.h"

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

namespace makepaperdialogtest {

struct Answers {
  std::vector<std::string> names;
  int16_t function = 0;  // a pop-up choice to make first, 0 for none
  int runs = 0;
};
Answers& answers() {
  static Answers a;
  return a;
}

bw::platform::ModalDialogResult Answer(bw::platform::ModalDialog& dialog) {
  Answers& a = answers();
  if (size_t(a.runs) >= a.names.size()) return bw::platform::ModalDialogResult::kCancelled;
  if (a.function != 0) {
    dialog.FindChoice(7)->chosen = a.function - 1;
    bw::platform::NotifyDialogItemHit(dialog, 7);
  }
  dialog.Find(3)->text = a.names[size_t(a.runs++)];
  bw::platform::NotifyDialogItemHit(dialog, 3);
  return bw::platform::ModalDialogResult::kConfirmed;
}

class PaperDialogs : public ::testing::Test {
 protected:
  bwtest::AppAlerts alerts_{{335}};
  void SetUp() override {
    answers() = Answers{};
    bw::platform::SetModalDialogRunner(&Answer);
  }
  void TearDown() override {
    bw::platform::SetModalDialogRunner(nullptr);
    reset_make_paper_for_tests();
  }
};

// 31 characters are a name; 32 are said to be too long, and the dialog
// stays for another.
TEST_F(PaperDialogs, NamesOfMoreThan31CharactersAreRefused) {
  answers().names = {std::string(32, 'a'), std::string(31, 'b')};
  std::string name;
  int16_t crossfade = 16;
  ASSERT_TRUE(run_paper_capture_dialog(&name, &crossfade));
  EXPECT_EQ(name, std::string(31, 'b'));
  EXPECT_EQ(crossfade, 16);
  EXPECT_EQ(alerts_.run_ids(), std::vector<int16_t>{335});

  answers() = Answers{};
  answers().names = {std::string(32, 'c'), std::string(31, 'd')};
  answers().function = 8;
  alerts_.clear();
  make_paper_settings settings;
  ASSERT_TRUE(make_paper_dialog(&name, &settings));
  EXPECT_EQ(name, std::string(31, 'd'));
  EXPECT_EQ(settings.function, 8);
  EXPECT_EQ(settings.spacing, 5.0f);
  EXPECT_EQ(alerts_.run_ids(), std::vector<int16_t>{335});
  // Cancelled: nothing is taken.
  answers() = Answers{};
  settings.function = 2;
  EXPECT_FALSE(make_paper_dialog(&name, &settings));
  EXPECT_EQ(settings.function, 2);
}

}  // namespace makepaperdialogtest
