#include "BrushEngine/Source/BristleTeamChoice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace {

using Choice = BristleTeamChoice;

// Paints `points` points of `count` segments: alone at 100 ns a segment, by
// a team at what `team_ns` says for the team point's number (from 0).
// Returns how many points went to a team.
int Paint(Choice& c, int points, int32_t count, const std::function<int64_t(int)>& team_ns) {
  int teams = 0;
  for (int i = 0; i < points; ++i) {
    if (c.want_team(count)) {
      c.note_team(count, team_ns(teams));
      ++teams;
    } else {
      c.note_alone(count, 100 * int64_t(count));
    }
  }
  return teams;
}

TEST(BristleTeamChoice, SmallPointsAndUnmeasuredMachinesPaintAlone) {
  Choice c;
  EXPECT_FALSE(c.want_team(500));  // nothing measured yet
  c.note_alone(500, 50'000);
  EXPECT_FALSE(c.want_team(Choice::kMinTeamSegments - 1));
  EXPECT_TRUE(c.want_team(500));
}

// A team that wins keeps painting, although its first point (waking the
// workers) took ten times as long as painting alone.
TEST(BristleTeamChoice, AColdFirstTeamPointDoesNotCondemnAWinningTeam) {
  Choice c;
  c.note_alone(500, 50'000);
  const int teams = Paint(c, 1000, 500, [](int k) -> int64_t { return k == 0 ? 500'000 : 20'000; });
  EXPECT_EQ(teams, 1000);
}

// A team that always loses is tried again after gaps that double, so that
// over many points its losses stay a small share of the time.
TEST(BristleTeamChoice, ALosingTeamIsTriedLessAndLessOften) {
  Choice c;
  c.note_alone(500, 50'000);
  const int64_t team = 60'000;  // 1.2x the calling thread
  const int first = Paint(c, 2000, 500, [&](int) { return team; });
  const int later = Paint(c, 20000, 500, [&](int) { return team; });
  EXPECT_GT(first, 0);
  EXPECT_LT(first, 2000 / 8);
  EXPECT_LT(later, 20000 / 100);
  // A won trial brings the team back.
  const int back = Paint(c, 70000, 500, [](int) -> int64_t { return 10'000; });
  EXPECT_GT(back, 50000);
}

// A machine that becomes loaded: one point held up for milliseconds costs
// more than a window of points alone and ends the team at once, and the
// next trials wait long enough for their stalls to stay a small share.
TEST(BristleTeamChoice, AStalledTeamIsGivenUpAtOnceAndRarelyTried) {
  Choice c;
  c.note_alone(500, 50'000);
  EXPECT_EQ(Paint(c, 100, 500, [](int) -> int64_t { return 20'000; }), 100);
  int stalls = 0;
  constexpr int kPoints = 10000;
  constexpr int64_t kStall = 10'000'000;
  Paint(c, kPoints, 500, [&](int) -> int64_t {
    ++stalls;
    return kStall;
  });
  EXPECT_GE(stalls, 1);
  EXPECT_LE(stalls * kStall, kPoints * int64_t(50'000) / 16);
}

// Occasional stragglers: the window's total decides, not its best points.
TEST(BristleTeamChoice, StragglersThatOutweighTheGainEndTheTeam) {
  Choice c;
  c.note_alone(500, 50'000);
  // Median 25 us against 50 us alone, but every eighth point 400 us.
  const int teams =
      Paint(c, 4000, 500, [](int k) -> int64_t { return k % 8 == 7 ? 400'000 : 25'000; });
  EXPECT_LT(teams, 400);
}

// Each size class learns for itself.
TEST(BristleTeamChoice, SizeClassesAreJudgedApart) {
  Choice c;
  c.note_alone(100, 10'000);
  Paint(c, 500, 100, [](int) -> int64_t { return 30'000; });   // 100 segments lose
  Paint(c, 500, 1000, [](int) -> int64_t { return 30'000; });  // 1000 win
  EXPECT_TRUE(c.want_team(1000));
  c.note_team(1000, 30'000);
  int teams_small = 0;
  for (int i = 0; i < 20; ++i) {
    if (c.want_team(100)) {
      ++teams_small;
      c.note_team(100, 30'000);
    }
  }
  EXPECT_EQ(teams_small, 0);
}

}  // namespace
