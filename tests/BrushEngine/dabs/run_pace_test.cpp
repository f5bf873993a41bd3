#include "BrushEngine/dabs/RunPace.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using paint_targets_runs::TeamPace;

constexpr int64_t kWork = 4 * TeamPace::kStretchWork;

// Stretches painted behind on a machine that gives the main thread its
// processor take no pause, however long nothing alone has been timed.
TEST(RunPace, AFreeMachineKeepsPaintingBehindWithoutATrialAlone) {
  TeamPace p;
  for (int i = 0; i < 100; ++i) p.NoteStretch(true, kWork / 4, kWork, kWork / 4);
  EXPECT_EQ(p.serial_runs_left, 0);
}

// The main thread kept off its processor: a pause times stretches alone;
// painting behind that is then faster keeps on, and one that is slower
// pauses again for twice as long, up to the longest pause.
TEST(RunPace, PaintingBehindIsComparedWithStretchesAlone) {
  TeamPace p;
  p.NoteStretch(true, kWork, kWork, kWork / 2);  // half the time on its processor
  EXPECT_EQ(p.serial_runs_left, TeamPace::kFirstStreamPause);
  p.serial_runs_left = 0;
  p.NoteStretch(false, kWork, kWork, kWork);  // alone: 1 ns a unit
  for (int i = 0; i < 10; ++i) p.NoteStretch(true, kWork / 3, kWork, kWork / 6);
  EXPECT_EQ(p.serial_runs_left, 0) << "three times faster behind, kept off its processor or not";
  int32_t last = 0;
  for (int k = 0; k < 6; ++k) {  // 64, 128, ... 2048 runs
    p.NoteStretch(true, 4 * kWork, kWork, 4 * kWork);
    ASSERT_GT(p.serial_runs_left, last) << k;
    EXPECT_LE(p.serial_runs_left, TeamPace::kLongestStreamPause);
    last = p.serial_runs_left;
    p.serial_runs_left = 0;
  }
  EXPECT_EQ(last, TeamPace::kLongestStreamPause);
  // Faster again: the next loss pauses for the first pause only.
  p.NoteStretch(true, kWork / 4, kWork, kWork / 4);
  EXPECT_EQ(p.serial_runs_left, 0);
  p.NoteStretch(true, 4 * kWork, kWork, 4 * kWork);
  p.NoteStretch(true, 4 * kWork, kWork, 4 * kWork);
  EXPECT_GE(p.serial_runs_left, TeamPace::kFirstStreamPause);
  EXPECT_LT(p.serial_runs_left, TeamPace::kLongestStreamPause);
}

// Stretches too small to say anything decide nothing, however slow.
TEST(RunPace, SmallStretchesDecideNothing) {
  TeamPace p;
  p.NoteStretch(false, TeamPace::kStretchWork - 1, TeamPace::kStretchWork - 1, 0);
  p.NoteStretch(true, 100 * TeamPace::kStretchWork, TeamPace::kStretchWork - 1, 0);
  EXPECT_EQ(p.serial_runs_left, 0);
  EXPECT_EQ(p.alone_ns_per_work, 0.0);
}

// A pause and a team rate earned by one team size do not hold for another:
// a new size is tried again at once, with the calling thread's rate kept;
// the same size again keeps the pause.
TEST(RunPace, ANewTeamSizeIsJudgedAfresh) {
  TeamPace p;
  p.ForTeam(2);
  p.Note(false, 1000.0, TeamPace::kMeasured);
  for (int i = 0; i <= TeamPace::kTrialRuns; ++i) p.Note(true, 4000.0, TeamPace::kMeasured);
  ASSERT_EQ(p.serial_runs_left, TeamPace::kFirstPause);
  p.ForTeam(2);
  EXPECT_EQ(p.serial_runs_left, TeamPace::kFirstPause);
  p.ForTeam(8);
  EXPECT_EQ(p.serial_runs_left, 0);
  EXPECT_EQ(p.trial_runs_left, TeamPace::kTrialRuns);
  EXPECT_EQ(p.team_ns_per_work, 0.0);
  EXPECT_GT(p.serial_ns_per_work, 0.0);
}

}  // namespace
