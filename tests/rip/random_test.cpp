#include "rip/Random.h"
#include "platform/os/threads.h"
#include "rip/RandomData.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <set>
#include <vector>

namespace {

// The state whose successor is s (16807^-1 mod 2^31 - 1 is 1407677000).
int32_t Predecessor(int32_t s) {
  return int32_t((int64_t(s) * 1407677000) % 2147483647);
}

class RandomTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetRandomGenerators(); }
  void TearDown() override {
    ReleaseRandomData();
    ResetRandomGenerators();
  }
};

TEST_F(RandomTest, ParkMillerStepMatchesTheMinimalStandard) {
  EXPECT_EQ(park_miller_step(1), 16807);
  EXPECT_EQ(park_miller_step(16807), 282475249);
  EXPECT_EQ(park_miller_step(282475249), 1622650073);
  EXPECT_EQ(park_miller_step(0x1234567), 849440198);
  EXPECT_EQ(park_miller_step(0), 2147483647);
  EXPECT_EQ(park_miller_step(Predecessor(123456789)), 123456789);
  // The classic check value: 10,000 steps from 1.
  int32_t s = 1;
  for (int i = 0; i < 10000; ++i) s = park_miller_step(s);
  EXPECT_EQ(s, 1043618065);
  // Negative states come back into range.
  EXPECT_GT(park_miller_step(-5), 0);
  EXPECT_GT(park_miller_step(INT32_MIN), 0);
}

TEST_F(RandomTest, CRandomSeeding) {
  CRandom r;
  EXPECT_GT(r.GetSeed(), 0);
  r.SetSeed(0);
  EXPECT_EQ(r.GetSeed(), kRandomFallbackSeed);
  r.SetSeed(-5);
  EXPECT_EQ(r.GetSeed(), kRandomFallbackSeed);
  r.SetSeed(1);
  EXPECT_EQ(r.NextInt(), 16807);
  EXPECT_EQ(r.NextInt(), 282475249);

  // Reseed keeps 0; the table fill starts from it and takes 191 steps.
  r.Reseed(0);
  int32_t s = 2147483647;
  for (int i = 1; i < CRandom::kTableSize; ++i) s = park_miller_step(s);
  EXPECT_EQ(r.GetSeed(), s);
  EXPECT_EQ(r.TablePosition(), 0);

  // Reseed(1): the sequence after the table is step 192 from 1.
  r.Reseed(1);
  s = 1;
  for (int i = 0; i < CRandom::kTableSize + 1; ++i) s = park_miller_step(s);
  EXPECT_EQ(r.NextInt(), s);
}

TEST_F(RandomTest, CRandomTableAndFloats) {
  CRandom r;
  r.Reseed(12345);
  for (int i = 0; i < CRandom::kTableSize; ++i) {
    EXPECT_GE(r.TableEntry(i), -0.3333333f);
    EXPECT_LE(r.TableEntry(i), 0.3333334f);
  }
  // First entry from state 12345: recomputed with the defined constants.
  const float v = float(park_miller_step(12345)) * (1.0f / 2147483648.0f);
  EXPECT_EQ(r.TableEntry(0), float(double(v) * 0.6666667 - 0.3333333));

  // NextFloat never gives 0 and gives exactly 1.0 from 2147483584 up.
  r.SetSeed(1);
  EXPECT_EQ(r.NextFloat(), 16807.0f / 2147483648.0f);
  r.SetSeed(Predecessor(2147483584));
  EXPECT_EQ(r.NextFloat(), 1.0f);
  r.SetSeed(Predecessor(2147483583));
  EXPECT_LT(r.NextFloat(), 1.0f);
}

TEST_F(RandomTest, GeneratorASeedsOnceAndExposesItsState) {
  EXPECT_EQ(random_state_a.seeded, 0);
  const int32_t seed = random_seed();
  EXPECT_EQ(random_state_a.seeded, 1);
  EXPECT_NE(seed, 0);
  EXPECT_EQ(random_seed(), seed);  // seeded only once

  // Playback writes the state directly.
  random_state_a.state = 1;
  EXPECT_EQ(random_next(), 16807);
  EXPECT_EQ(random_state_a.state, 16807);

  // random16 is bits 15..30 of the new state.
  random_state_a.state = 1;
  EXPECT_EQ(random16(), 0);  // 16807 < 32768
  random_state_a.state = Predecessor(2147483646);
  EXPECT_EQ(random16(), 65535);
  EXPECT_EQ(random_state_a.state, 2147483646);
}

TEST_F(RandomTest, GeneratorBSeedsAndScales) {
  EXPECT_EQ(random_state_b.seeded, 0);
  random_next_b();
  EXPECT_EQ(random_state_b.seeded, 1);
  EXPECT_EQ(random_state_b.scale, 1.0f / 2147483648.0f);
  random_state_b.state = 1;
  EXPECT_EQ(random_next_b(), 16807);
  random_state_b.state = 1;
  EXPECT_EQ(random_unit(), float(16807) * (1.0f / 2147483648.0f));
  for (int i = 0; i < 1000; ++i) {
    const float u = random_unit();
    EXPECT_GT(u, 0.0f);
    EXPECT_LE(u, 1.0f);
  }
}

// A skip is the steps it stands for, from states inside the generator's
// range and from the ones outside it that Schrage's steps treat their own way.
TEST_F(RandomTest, SkipIsTheStepsItReplaces) {
  for (const int32_t start :
       {1, 16807, 0x1234567, 2147483646, 0, 2147483647, -5, INT32_MIN, INT32_MAX - 1}) {
    for (const int32_t n : {0, 1, 2, 191, 10000}) {
      int32_t s = start;
      for (int32_t i = 0; i < n; ++i) s = park_miller_step(s);
      EXPECT_EQ(park_miller_skip(start, n), s) << start << " " << n;
    }
  }
  EXPECT_EQ(park_miller_skip(1, 10000), 1043618065);
}

// Values made later from a skip's record are the ones the calls it skipped
// would have given, and the generator ends where those calls leave it; an
// unseeded generator is seeded first, as the first call would seed it.
TEST_F(RandomTest, SkippedValuesOfGeneratorBAreTheDrawsTheyStandFor) {
  for (const bool seeded : {true, false}) {
    ResetRandomGenerators();
    if (seeded) {
      random_next_b();
      random_state_b.state = 424242;
    }
    const RandomStateB start = skip_random_b(500);
    EXPECT_EQ(random_state_b.seeded, 1);
    const int32_t after_skip = random_state_b.state;
    random_state_b = start;
    std::vector<float> drawn(500);
    for (float& v : drawn) v = random_unit();
    EXPECT_EQ(random_state_b.state, after_skip);
    std::vector<float> made(500);
    random_b_values(start, made.data(), 500);
    EXPECT_EQ(made, drawn);
    EXPECT_EQ(random_state_b.state, after_skip);
  }
}

class RandomDataTest : public RandomTest {
 protected:
  void TearDown() override {
    omp_set_num_threads(saved_threads_);
    RandomTest::TearDown();
  }
  int saved_threads_ = omp_get_max_threads();
};

TEST_F(RandomDataTest, OneThreadWrapsAfterTheTable) {
  omp_set_num_threads(1);
  RIP::RRandomData d;
  d.Reseed(777);
  ASSERT_TRUE(d.HasTable());
  ASSERT_EQ(d.ThreadCount(), 1);
  std::vector<int32_t> first;
  for (int i = 0; i < RIP::RRandomData::kTableSize; ++i) {
    const int32_t v = d.NextValue();
    EXPECT_EQ(v, d.TableValue(i));
    EXPECT_GE(v, 5461);
    EXPECT_LE(v, 27306);
    first.push_back(v);
  }
  EXPECT_EQ(d.NextValue(), first[0]);
}

TEST_F(RandomDataTest, RunsFromAnyEntryGoRoundTheTable) {
  RIP::RRandomData d;
  for (int32_t seed : {777, 4243}) {
    d.Reseed(seed);
    ASSERT_TRUE(d.HasTable());
    for (int start : {0, 1, 190}) {
      const int32_t* run = d.TableRun(start);
      for (int j = 0; j < RIP::RRandomData::kRunLength; ++j)
        ASSERT_EQ(run[j], d.TableValue((start + j) % RIP::RRandomData::kTableSize))
            << "seed " << seed << ", start " << start << ", entry " << j;
    }
  }
}

TEST_F(RandomDataTest, FourThreadsStartAtEvenSteps) {
  omp_set_num_threads(4);
  RIP::RRandomData d;
  ASSERT_EQ(d.ThreadCount(), 4);
  EXPECT_EQ(d.CursorIndex(0), 0);
  EXPECT_EQ(d.CursorIndex(1), 47);
  EXPECT_EQ(d.CursorIndex(2), 94);
  EXPECT_EQ(d.CursorIndex(3), 141);
  EXPECT_EQ(d.CursorIndex(4), 188);  // past the team: where the spread wraps to
  EXPECT_EQ(d.CursorIndex(bw::platform::kMaxTeamThreads), -1);

  // Each thread reads its own stretch of the table.
  int32_t got[4] = {};
#pragma omp parallel num_threads(4)
  { got[omp_get_thread_num()] = d.NextValue(); }
  for (int t = 0; t < 4; ++t) {
    if (got[t] != 0) {
      EXPECT_EQ(got[t], d.TableValue(t * 47));
    }
  }
}

TEST_F(RandomDataTest, ReseedIsAFunctionOfTheSeedAlone) {
  omp_set_num_threads(2);
  RIP::RRandomData d;
  d.Reseed(4242);
  std::vector<int32_t> a(191);
  for (int i = 0; i < 191; ++i) a[i] = d.TableValue(i);
  random_state_a = {99, 0};  // whatever happened in between
  d.Reseed(4242);
  for (int i = 0; i < 191; ++i) EXPECT_EQ(d.TableValue(i), a[i]);
  EXPECT_EQ(random_state_a.seeded, 1);

  d.Reseed(4243);
  int same = 0;
  for (int i = 0; i < 191; ++i) same += d.TableValue(i) == a[i];
  EXPECT_LT(same, 20);
}

TEST_F(RandomDataTest, SeedsThatStallTheGeneratorStillBuildATable) {
  // State 0 steps to 2^31 - 1, which steps to itself: every draw would be
  // rejected. The table must still be built, in range and repeatable.
  omp_set_num_threads(1);
  RIP::RRandomData d;
  for (int32_t seed : {0, 0x7FFFFFFF}) {
    d.Reseed(seed);
    ASSERT_TRUE(d.HasTable());
    std::set<int32_t> distinct;
    for (int i = 0; i < 191; ++i) {
      EXPECT_GE(d.TableValue(i), 5461);
      EXPECT_LE(d.TableValue(i), 27306);
      distinct.insert(d.TableValue(i));
    }
    EXPECT_GT(distinct.size(), 100u);
  }
}

TEST_F(RandomDataTest, ThreadsBeyondTheBuiltCountStayInTheTable) {
  omp_set_num_threads(2);
  RIP::RRandomData d;
  ASSERT_EQ(d.ThreadCount(), 2);
  omp_set_num_threads(8);  // raised after the table was built
  std::vector<int32_t> values(8 * 500, 0);
#pragma omp parallel num_threads(8)
  {
    const int t = omp_get_thread_num();
    for (int i = 0; i < 500; ++i) values[size_t(t) * 500 + size_t(i)] = d.NextValue();
  }
  // Every thread has its own cursor, so what it draws does not depend on
  // the other threads: its stretch of the table from where the spread of the
  // built count puts it.
  for (int th = 0; th < 8; ++th) {
    if (values[size_t(th) * 500] == 0) continue;  // a thread the runtime did not start
    for (int i = 0; i < 500; ++i)
      EXPECT_EQ(values[size_t(th) * 500 + size_t(i)], d.TableValue((th * 95 + i) % 191))
          << th << " " << i;
  }
}

// A placed cursor draws the same values on whichever thread places it.
TEST_F(RandomDataTest, PlacedCursorsDrawTheSameValuesOnEveryThread) {
  omp_set_num_threads(4);
  RIP::RRandomData d;
  std::vector<int32_t> values(4 * 3, 0);
#pragma omp parallel num_threads(4)
  {
    const int t = omp_get_thread_num();
    d.SeekCursor(190 + 191 * 5);
    for (int i = 0; i < 3; ++i) values[size_t(t) * 3 + size_t(i)] = d.NextValue();
  }
  for (int t = 0; t < 4; ++t) {
    if (values[size_t(t) * 3] == 0) continue;  // a thread the runtime did not start
    EXPECT_EQ(values[size_t(t) * 3], d.TableValue(190));
    EXPECT_EQ(values[size_t(t) * 3 + 1], d.TableValue(0));
    EXPECT_EQ(values[size_t(t) * 3 + 2], d.TableValue(1));
  }
}

TEST_F(RandomDataTest, SingletonIsCreatedOnFirstUseAndReleased) {
  RIP::RRandomData* a = GetRandomData();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(GetRandomData(nullptr), a);
  const int32_t v = a->NextValue();
  EXPECT_GE(v, 5461);
  EXPECT_LE(v, 27306);
  ReleaseRandomData();
  RIP::RRandomData* b = GetRandomData();
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->HasTable());
}

}  // namespace
