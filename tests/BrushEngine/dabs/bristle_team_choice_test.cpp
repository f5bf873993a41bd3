#include "BrushEngine/dabs/BristleTeamChoice.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include "BrushEngine/dabs/BristleTeam.h"
#include "rip/TileLoadWaits.h"
#include "rip/tile_test_support.h"

namespace {

using Choice = BristleTeamChoice;

// A machine: what a team point of `size` threads takes, by the team point's
// number (from 0). Painting alone costs 100 ns a segment.
using ChoiceMachine = std::function<int64_t(int32_t size, int k)>;

struct ChoiceRun {
  std::map<int32_t, int> points;  // by team size, 1 alone
  int64_t ns = 0;
  int teams() const { return points.count(1) ? total() - points.at(1) : total(); }
  int total() const {
    int n = 0;
    for (const auto& [size, count] : points) n += count;
    return n;
  }
};

ChoiceRun PaintChoice(Choice& c, int points, int32_t count, const ChoiceMachine& machine,
                      int32_t most = 8) {
  ChoiceRun run;
  int k = 0;
  for (int i = 0; i < points; ++i) {
    const int32_t size = c.team_size(count, most);
    int64_t ns = 100 * int64_t(count);
    if (size > 1) {
      ns = machine(size, k++);
      c.note_team(count, size, ns);
    } else {
      c.note_alone(count, ns);
    }
    ++run.points[size];
    run.ns += ns;
  }
  return run;
}

ChoiceMachine FlatMachine(int64_t ns) {
  return [ns](int32_t, int) { return ns; };
}

TEST(BristleTeamChoice, SmallPointsSingleThreadsAndUnmeasuredMachinesPaintAlone) {
  Choice c;
  EXPECT_EQ(c.team_size(500, 8), 1);  // nothing measured yet
  c.note_alone(500, 50'000);
  EXPECT_EQ(c.team_size(Choice::kMinTeamSegments - 1, 8), 1);
  EXPECT_EQ(c.team_size(500, 1), 1);
  EXPECT_EQ(c.team_size(500, 8), 2);  // an untried size starts with two threads
}

// Points that give every thread many segments start their trial with that
// many threads (a rung of 2, 4, 8, ... or the most there are), and a trial
// that loses steps down from there.
TEST(BristleTeamChoice, LargePointsStartHigher) {
  constexpr int32_t kEach = Choice::kTrialSegmentsPerThread;
  struct Case {
    int32_t count, most, first;
  };
  for (const Case k : {Case{2 * kEach, 8, 2}, Case{4 * kEach, 8, 4}, Case{9 * kEach + 900, 8, 8},
                       Case{9 * kEach, 15, 8}, Case{20 * kEach, 15, 15}, Case{3 * kEach, 2, 2}}) {
    Choice c;
    c.note_alone(k.count, 100 * int64_t(k.count));
    EXPECT_EQ(c.team_size(k.count, k.most), k.first) << k.count << " of " << k.most;
  }
  Choice c;
  c.note_alone(10 * kEach, 1000 * kEach);
  ASSERT_EQ(c.team_size(10 * kEach, 8), 8);
  c.note_team(10 * kEach, 8, 1'000'000'000);  // stalled: far beyond a window alone
  EXPECT_EQ(c.team_size(10 * kEach, 8), 4);
}

// A team that wins keeps painting and climbs to every thread, although its
// first point (waking the workers) took ten times as long as painting alone.
TEST(BristleTeamChoice, AColdFirstTeamPointDoesNotCondemnAWinningTeam) {
  Choice c;
  c.note_alone(500, 50'000);
  const ChoiceRun run = PaintChoice(c, 1000, 500, [](int32_t size, int k) -> int64_t {
    return k == 0 ? 500'000 : 80'000 / size;
  });
  EXPECT_EQ(run.teams(), 1000);
  EXPECT_GT(run.points.at(8), 800);
}

// A team that always loses is tried again after gaps that double, so that
// over many points its losses stay a small share of the time; a machine
// that becomes fast brings the team back, up to every thread.
TEST(BristleTeamChoice, ALosingTeamIsTriedLessAndLessOften) {
  Choice c;
  c.note_alone(500, 50'000);
  const ChoiceMachine slow = FlatMachine(60'000);  // 1.2x the calling thread
  EXPECT_GT(PaintChoice(c, 2000, 500, slow).teams(), 0);
  EXPECT_LT(PaintChoice(c, 2000, 500, slow).teams(), 2000 / 20);
  EXPECT_LT(PaintChoice(c, 20000, 500, slow).teams(), 20000 / 100);
  PaintChoice(c, 70000, 500, FlatMachine(10'000));
  EXPECT_EQ(PaintChoice(c, 1000, 500, FlatMachine(10'000)).points.at(8), 1000);
}

// A machine that becomes loaded: a point held up for milliseconds costs more
// than a window of points alone and ends the team at once; the smaller teams
// are tried, and later trials wait long enough for their stalls to stay a
// small share of the time.
TEST(BristleTeamChoice, AStalledTeamIsGivenUpAtOnceAndRarelyTried) {
  Choice c;
  c.note_alone(500, 50'000);
  EXPECT_EQ(PaintChoice(c, 100, 500, FlatMachine(20'000)).teams(), 100);
  constexpr int kPoints = 100000;
  constexpr int64_t kStall = 10'000'000;
  const ChoiceRun run = PaintChoice(c, kPoints, 500, FlatMachine(kStall));
  EXPECT_GE(run.teams(), 1);
  EXPECT_LE(run.teams() * kStall, kPoints * int64_t(50'000) / 32);
}

// Stragglers: what the team gained pays for a rare one, but not for
// stragglers that outweigh the gain.
TEST(BristleTeamChoice, StragglersArePaidFromTheGainWhileItLasts) {
  Choice rare;
  rare.note_alone(500, 50'000);
  // 25 us against 50 us alone, every 64th point 1 ms: 40 us on average.
  const ChoiceRun kept = PaintChoice(
      rare, 4000, 500, [](int32_t, int k) -> int64_t { return k % 64 == 63 ? 1'000'000 : 25'000; });
  EXPECT_GT(kept.teams(), 3900);
  Choice often;
  often.note_alone(500, 50'000);
  // Every eighth point 400 us: 72 us on average.
  const ChoiceRun ended = PaintChoice(
      often, 4000, 500, [](int32_t, int k) -> int64_t { return k % 8 == 7 ? 400'000 : 25'000; });
  EXPECT_LT(ended.teams(), 400);
}

// Each size class learns for itself.
TEST(BristleTeamChoice, SizeClassesAreJudgedApart) {
  Choice c;
  c.note_alone(100, 10'000);
  PaintChoice(c, 500, 100, FlatMachine(30'000));   // 100 segments lose
  PaintChoice(c, 500, 1000, FlatMachine(30'000));  // 1000 win
  EXPECT_GT(c.team_size(1000, 8), 1);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(c.team_size(100, 8), 1);
}

// A busy machine where teams of four or more stall but two threads win:
// the choice settles on two, trying four now and then, and the whole run
// takes less than painting alone; once the machine is free it climbs to
// every thread.
TEST(BristleTeamChoice, ABusyMachineSettlesOnASmallTeamAndClimbsWhenFree) {
  Choice c;
  c.note_alone(500, 50'000);
  const ChoiceMachine busy = [](int32_t size, int) -> int64_t {
    return size > 2 ? 5'000'000 : 30'000;
  };
  const ChoiceRun settled = PaintChoice(c, 5000, 500, busy);
  EXPECT_GE(settled.points.at(2), 4500);
  EXPECT_LT(settled.ns, 5000 * int64_t(50'000) * 85 / 100);
  const ChoiceMachine free = [](int32_t size, int) -> int64_t { return 80'000 / size; };
  PaintChoice(c, 10000, 500, free);
  EXPECT_EQ(PaintChoice(c, 1000, 500, free).points.at(8), 1000);
  // A team size other than the most: the rungs end at the most threads.
  Choice six;
  six.note_alone(500, 50'000);
  PaintChoice(six, 3000, 500, free, 6);
  EXPECT_EQ(PaintChoice(six, 100, 500, free, 6).points.at(6), 100);
}

// A new thread count is judged afresh: what two threads learnt on a loaded
// machine (a lost trial, then points alone for a long gap) does not keep
// eight from their own trial at once; the same count again changes nothing.
TEST(BristleTeamChoice, ANewThreadCountStartsEveryClassAfresh) {
  constexpr int32_t kCount = 10 * Choice::kTrialSegmentsPerThread;
  Choice c;
  c.for_threads(2);
  c.note_alone(kCount, 100 * int64_t(kCount));
  const ChoiceRun two = PaintChoice(c, 16, kCount, FlatMachine(1'000'000'000), 2);
  ASSERT_EQ(two.points.at(1), 15) << "the stalled trial sends the class alone";
  c.for_threads(2);
  EXPECT_EQ(c.team_size(kCount, 2), 1);
  c.for_threads(8);
  EXPECT_EQ(c.team_size(kCount, 8), 8);
  EXPECT_GT(c.alone_ns_per_segment(), 0.0) << "the calling thread's cost is kept";
}

// The helpers' pace, driven without a clock: points of 100 units in 2 bands,
// each job 2,500 ns on the calling thread (10,000 ns a point alone).
using Pace = bristle_team::HelperPace;
constexpr int64_t kPaceWork = 100;
constexpr int64_t kPaceAlone = 10'000;

// Runs `points` points; a point with the helpers costs `team(k)` for its
// k-th (from 0), the calling thread having run one job of each kind.
// Returns the points run alone.
int PacePoints(Pace& pace, int points, const std::function<int64_t(int)>& team) {
  int alone = 0, k = 0;
  for (int i = 0; i < points; ++i) {
    if (pace.alone()) {
      for (int job = 0; job < 4; ++job)
        pace.note_job(job < 2 ? Pace::kPaint : Pace::kApply, kPaceWork / 2.0, 2'500);
      ++alone;
      continue;
    }
    const int64_t own = pace.note_job(Pace::kPaint, kPaceWork / 2.0, 2'500) +
                        pace.note_job(Pace::kApply, kPaceWork / 2.0, 2'500);
    pace.note_team_point(kPaceWork, own, team(k++) - 5'000);
  }
  return alone;
}

TEST(HelperPace, AWinningTeamKeepsItsHelpersAndAStragglerIsPaidFromItsGains) {
  Pace pace;
  EXPECT_EQ(PacePoints(pace, 5000, [](int) { return 6'000; }), 0);
  // A straggler worth 20 points alone, once 300 points have banked gains.
  EXPECT_EQ(PacePoints(pace, 1000, [](int k) { return k == 300 ? 20 * kPaceAlone : 6'000; }), 0);
  EXPECT_DOUBLE_EQ(pace.ns_per_work(Pace::kPaint), 50.0);
}

// Runs points of `team` ns with the helpers (alone points between) until a
// pause starts, at most `points`; returns its length, 0 for none.
uint32_t NextPause(Pace& pace, int points, int64_t team) {
  for (int i = 0; i < points; ++i) {
    const uint32_t before = pace.alone_left();
    PacePoints(pace, 1, [team](int) { return team; });
    if (pace.alone_left() > before) return pace.alone_left();
  }
  return 0;
}

TEST(HelperPace, ALosingTeamRunsAloneForLongerAndLongerAndAWinResetsTheGap) {
  // A team 1 % slower than one thread: each lost window (the first point
  // after a pause excused) pauses twice as long as the last.
  Pace pace;
  uint32_t gap = NextPause(pace, 100, 10'100);
  EXPECT_EQ(gap, Pace::kFirstGap);
  for (int i = 0; i < 4; ++i) {
    const uint32_t next = NextPause(pace, 2 * int(gap) + 100, 10'100);
    EXPECT_EQ(next, 2 * gap);
    gap = next;
  }
  // A team 10 % slower costs next to nothing over one thread.
  Pace lose;
  const int n = 20'000;
  const int alone = PacePoints(lose, n, [](int) { return 11'000; });
  EXPECT_LT(int64_t(n - alone) * 1'000, int64_t(n) * kPaceAlone / 100);
  // Winning windows reset the gap: the next lost one pauses for the first
  // gap again, once the banked gains are spent.
  while (pace.alone()) {
  }
  EXPECT_EQ(PacePoints(pace, 1 + 4 * Pace::kWindowPoints, [](int) { return 6'000; }), 0);
  EXPECT_EQ(NextPause(pace, 10'000, 10'100), Pace::kFirstGap);
}

// A pause earned with two threads ends when the thread count changes: the
// helpers are asked again at once; the same count keeps it.
TEST(HelperPace, ANewThreadCountEndsAPause) {
  Pace pace;
  pace.for_threads(2);
  PacePoints(pace, 40, [](int) { return 6'000; });
  PacePoints(pace, 1, [](int) { return 4'000'000; });
  ASSERT_GT(pace.alone_left(), 0u);
  pace.for_threads(2);
  EXPECT_GT(pace.alone_left(), 0u);
  pace.for_threads(8);
  EXPECT_EQ(pace.alone_left(), 0u);
  EXPECT_FALSE(pace.alone());
  EXPECT_GT(pace.ns_per_work(Pace::kPaint), 0.0) << "the calling thread's cost is kept";
}

TEST(HelperPace, AStallPausesAtOnceForLongEnoughToPayItBack) {
  // The calling thread waited 4 ms for a helper taken off its processor:
  // 400 points' worth, more than a window's.
  Pace pace;
  PacePoints(pace, 40, [](int) { return 6'000; });
  PacePoints(pace, 1, [](int) { return 4'000'000; });
  // (the first point, which woke the helpers, banked nothing)
  const int64_t loss = 4'000'000 - kPaceAlone - 39 * 4'000;
  EXPECT_EQ(pace.alone_left(), uint32_t(loss * Pace::kLossShare / kPaceAlone));
  PacePoints(pace, 1'000'000, [](int) { return 6'000; });
  PacePoints(pace, 1, [](int) { return 100'000'000; });
  EXPECT_EQ(pace.alone_left(), Pace::kLastGap);
  // The point that wakes the helpers after the pause is not judged unless
  // it alone loses more than a window's worth.
  while (pace.alone()) {
  }
  PacePoints(pace, 1, [](int) { return 20 * kPaceAlone; });
  EXPECT_EQ(pace.alone_left(), 0u);
  PacePoints(pace, 1, [](int) { return 40 * kPaceAlone; });
  EXPECT_GT(pace.alone_left(), 0u);
}

TEST(HelperPace, ATeamIsJudgedAgainstPointsPaintedWithoutTheSplitWhenThereAreSome) {
  // Its own jobs say 10,000 ns a point alone; painted without the split, a
  // point took 5,000: a team taking 6,000 loses.
  Pace pace;
  pace.note_alone_point(double(kPaceWork), 5'000);
  EXPECT_GT(PacePoints(pace, 40, [](int) { return 6'000; }), 0);
}

TEST(HelperPace, TheCallingThreadsOwnSlowJobIsCountedAtTwiceTheUsual) {
  Pace pace;
  EXPECT_EQ(pace.note_job(Pace::kPaint, 10.0, 1'000), 1'000);  // the first sets the mean
  EXPECT_EQ(pace.note_job(Pace::kPaint, 10.0, 900'000), 2'000);
  EXPECT_DOUBLE_EQ(pace.ns_per_work(Pace::kPaint), 125.0);  // (3 x 100 + 200) / 4
  EXPECT_EQ(pace.ns_per_work(Pace::kApply), 0.0);
  // Unmeasured work judges nothing.
  Pace fresh;
  fresh.note_team_point(kPaceWork, 0, 100 * kPaceAlone);
  EXPECT_EQ(fresh.alone_left(), 0u);
}

// The helpers: over many points of every band count, each job runs once, on
// a member the point may use, and no band is applied before every band is
// painted; back-to-back points, and points after the helpers have gone to
// sleep, alike. A point of more bands than members runs on its members
// alone.
TEST(BristleTeam, EveryJobRunsOnceAndApplyingWaitsForEveryBand) {
  bristle_team::use_helpers_always_for_tests(true);
  struct Point {
    int32_t bands = 0;
    int32_t members = 0;
    std::array<std::atomic<int32_t>, 128> runs{};
    std::atomic<int32_t> painted{0}, early{0}, outside{0};
    std::atomic<uint32_t> sink{0};
  };
  auto job = [](void* user, int32_t job, int32_t member) {
    Point& p = *static_cast<Point*>(user);
    if (member < 0 || member >= p.members) p.outside.fetch_add(1);
    p.runs[size_t(job)].fetch_add(1);
    if (job < p.bands) {
      uint32_t h = uint32_t(job) * 2654435769u;  // a little work, more for some bands
      for (int i = 0; i < (job % 3) * 200; ++i) h = h * 1103515245u + 12345u;
      p.sink.fetch_add(h, std::memory_order_relaxed);
      p.painted.fetch_add(1);
    } else if (p.painted.load() < p.bands) {
      p.early.fetch_add(1);
    }
  };
  struct Shape {
    int32_t bands, members;  // members 0: one a band
  };
  for (const Shape shape : {Shape{1, 0}, Shape{2, 0}, Shape{3, 0}, Shape{8, 0}, Shape{17, 0},
                            Shape{64, 0}, Shape{8, 2}, Shape{32, 8}, Shape{60, 15}, Shape{5, 4}}) {
    const int32_t bands = shape.bands;
    for (int k = 0; k < 300; ++k) {
      if (k == 299) std::this_thread::sleep_for(std::chrono::milliseconds(2));  // helpers asleep
      Point p;
      p.bands = bands;
      p.members = shape.members > 0 ? shape.members : bands;
      bristle_team::run_point(bands, job, &p, 0, shape.members);
      for (int32_t j = 0; j < 2 * bands; ++j)
        ASSERT_EQ(p.runs[size_t(j)].load(), 1) << bands << " bands, " << shape.members;
      ASSERT_EQ(p.early.load(), 0) << bands << " bands, " << shape.members;
      ASSERT_EQ(p.outside.load(), 0) << bands << " bands, " << shape.members;
    }
  }
  // Paced (the helpers asked or not, as the pace decides): the same.
  bristle_team::reset_helpers_for_tests();
  for (int32_t bands : {2, 8}) {
    for (int k = 0; k < 300; ++k) {
      Point p;
      p.bands = p.members = bands;
      bristle_team::run_point(bands, job, &p, 100);
      for (int32_t j = 0; j < 2 * bands; ++j) ASSERT_EQ(p.runs[size_t(j)].load(), 1) << bands;
      ASSERT_EQ(p.early.load(), 0) << bands;
      ASSERT_EQ(p.outside.load(), 0) << bands;
    }
  }
}

// Helpers that watch, that sleep, and that are just giving up watching
// (idle gaps around the watch of a fifth of a millisecond) all take part in
// the next point: its first band waits on the calling thread until a
// helper has run a job, so a post that no helper saw would stall it.
TEST(BristleTeam, APostReachesHelpersWatchingSleepingOrFallingAsleep) {
  // On one processor a point wakes no helper (the bands go to those awake).
  if (omp_get_num_procs() < 2) GTEST_SKIP() << "one processor";
  bristle_team::use_helpers_always_for_tests(true);
  struct Point {
    std::atomic<bool> helped{false};
    bool stalled = false;
  };
  auto job = [](void* user, int32_t job, int32_t member) {
    Point& p = *static_cast<Point*>(user);
    if (member != 0) {
      p.helped.store(true);
    } else if (job == 0) {
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      while (!p.helped.load() && std::chrono::steady_clock::now() < give_up) {
      }
      p.stalled = !p.helped.load();
    }
  };
  for (int k = 0; k < 240; ++k) {
    std::this_thread::sleep_for(
        std::chrono::microseconds(k % 2 == 0 ? 20 * (k % 24) : 190 + k % 20));
    Point p;
    bristle_team::run_point(8, job, &p);
    if (bristle_team::helper_count() == 0) GTEST_SKIP() << "no helpers";
    ASSERT_FALSE(p.stalled) << "point " << k;
  }
  bristle_team::reset_helpers_for_tests();
}

// Posted points, with their applying half and painting alone, back to
// back: every job of each runs once, before finish_posted_jobs returns; a
// point that only paints runs no job to apply, and a helper still in the
// one before takes no job of the next. Every other point is finished only
// once its bands are painted, as a point left behind mostly is, so that
// the finish finds its painting over and its applying still going.
TEST(BristleTeam, PostedPointsThatOnlyPaintRunEachBandOnceAndNothingElse) {
  bristle_team::use_helpers_always_for_tests(true);
  struct Point {
    int32_t bands = 0;
    std::array<std::atomic<int32_t>, 128> runs{};
    std::atomic<int32_t> painted{0}, early{0};
  };
  auto job = [](void* user, int32_t job, int32_t) {
    Point& p = *static_cast<Point*>(user);
    p.runs[size_t(job)].fetch_add(1);
    if (job < p.bands)
      p.painted.fetch_add(1);
    else if (p.painted.load() < p.bands)
      p.early.fetch_add(1);
  };
  for (const int32_t bands : {1, 2, 7, 8, 64}) {
    for (int k = 0; k < 400; ++k) {
      const bool paint_only = k % 3 != 0;
      Point p;
      p.bands = bands;
      if (!bristle_team::post_judged_jobs(bands, job, &p, paint_only)) {
        GTEST_SKIP() << "no helpers";
      }
      // (A point of one band, or on one processor, wakes no helper: its
      // bands are painted at the finish, and not waited for past a second.)
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
      while (k % 2 == 1 && bands > 1 && p.painted.load() < bands &&
             std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
      bristle_team::finish_posted_jobs();
      for (int32_t j = 0; j < 2 * bands; ++j)
        ASSERT_EQ(p.runs[size_t(j)].load(), paint_only && j >= bands ? 0 : 1)
            << bands << " bands, job " << j << ", paint only " << paint_only;
      ASSERT_EQ(p.early.load(), 0) << bands;
    }
  }
  bristle_team::reset_helpers_for_tests();
}

// The calling thread loads tiles beside the helpers, in its own jobs of a
// point and while posted jobs run: while a helper's band holds every tile
// of a full budget for a moment, a row the calling thread reads from a tile
// in the file waits for a tile instead of coming back unread.
TEST(BristleTeam, TheCallingThreadsLoadsWaitForTilesTheHelpersHold) {
  ASSERT_TRUE(tiletest::StartFreshTileStore());
  GetTileManager()->max_tiles = 8;
  bristle_team::use_helpers_always_for_tests(true);
  struct Point {
    TilePicture* p = nullptr;
    bool posted = false;
    std::atomic<bool> held{false};
    bool waited_for = false, read = false, beside = false;
    std::vector<uint32_t> row = std::vector<uint32_t>(kTileSize, 0);
    // The calling thread's read, once a helper holds the tiles (or it gives
    // up waiting for one to).
    void read_beside_holder() {
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      while (!held.load() && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
      waited_for = held.load();
      beside = bw::rip::painting_beside_helpers();
      read = GetPictureRow(p, 17, int16_t(9 * kTileSize), kTileSize, row.data());
    }
  };
  auto job = [](void* user, int32_t job, int32_t member) {
    Point& w = *static_cast<Point*>(user);
    if (job == 1 && member != 0) {
      std::vector<Tile*> held;
      for (int c = 0; c < 8; ++c) held.push_back(FetchTile(w.p, int16_t(c), 0, false, false));
      w.held.store(true);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      for (Tile* t : held) UnlockTile(t);
    } else if (job == 0 && member == 0 && !w.posted) {
      w.read_beside_holder();
    }
  };
  for (const bool posted : {false, true}) {
    SCOPED_TRACE(posted);
    tiletest::PicturePtr p(tiletest::NewPlane(10 * kTileSize, kTileSize));
    tiletest::FillPattern(p, 10 * kTileSize, kTileSize, 3);
    for (int c = 0; c < 10; ++c) {
      if (Tile* t = p->slots[c].tile.load()) {
        ASSERT_TRUE(FlushTile(GetTileManager(), t, true));
      }
    }
    Point w;
    w.p = p;
    w.posted = posted;
    if (!posted) {
      bristle_team::run_judged_jobs(2, job, &w);
    } else {
      ASSERT_TRUE(bristle_team::post_judged_jobs(2, job, &w));
      w.read_beside_holder();
      bristle_team::finish_posted_jobs();
    }
    EXPECT_FALSE(bw::rip::painting_beside_helpers());
    if (!w.waited_for) continue;  // no helper took the holding band in time
    EXPECT_TRUE(w.beside);
    EXPECT_TRUE(w.read);
    for (int i = 0; i < kTileSize; ++i)
      ASSERT_EQ(w.row[size_t(i)], tiletest::Pattern(9 * kTileSize + i, 17, 3)) << i;
  }
  bristle_team::reset_helpers_for_tests();
  reset_tile_store_for_tests();
}

}  // namespace
