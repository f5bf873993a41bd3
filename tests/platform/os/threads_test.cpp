#include "platform/os/threads.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <vector>

namespace {

TEST(TeamSlot, EachThreadOfATeamHasItsOwnSlotAndNestedRegionsKeepIt) {
  EXPECT_EQ(bw::platform::team_slot(), 0);  // outside any region
  omp_set_max_active_levels(1);             // nesting off, as in the application
  std::vector<int> outer(4, -2), inner(4, -2);
#pragma omp parallel num_threads(4)
  {
    const int t = omp_get_thread_num();
    outer[size_t(t)] = bw::platform::team_slot();
    // An inner region runs with one thread numbered 0; its slot must stay the
    // outer thread's, or two threads would share one.
#pragma omp parallel num_threads(2)
    { inner[size_t(t)] = bw::platform::team_slot(); }
  }
  for (int t = 0; t < 4; ++t) {
    if (outer[size_t(t)] == -2) continue;  // a thread the runtime did not start
    EXPECT_EQ(outer[size_t(t)], t);
    EXPECT_EQ(inner[size_t(t)], t);
  }
}

}  // namespace
