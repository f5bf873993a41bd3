#include "BrushEngine/merge/WetLookupTables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace {

TEST(WetLookupTables, TablesTurnDensitiesBackIntoChannels) {
  const int16_t* density = wet_density_table();
  const uint8_t* absorption = wet_absorption_table();
  ASSERT_NE(density, nullptr);
  ASSERT_NE(absorption, nullptr);
  EXPECT_EQ(density[255], 0);
  EXPECT_EQ(density[1], 821);
  EXPECT_EQ(density[0], 1023);
  EXPECT_EQ(absorption[0], 255);
  EXPECT_EQ(absorption[821], 1);
  EXPECT_EQ(absorption[924], 1);
  for (int s = 925; s < kAbsorptionTableSize; ++s) ASSERT_EQ(absorption[s], 0) << s;
  int off = 0;
  for (int c = 0; c < 256; ++c) {
    EXPECT_LE(std::abs(absorption[density[c]] - c), 1) << c;
    off += absorption[density[c]] != c;
  }
  EXPECT_LE(off, 27);
}

TEST(WetLookupTables, ThreadsAskingFirstTogetherShareOneBuild) {
  // Nothing builds the tables at start, so the first to ask may be any of
  // the painting threads.
  reset_wet_lookup_tables_for_tests();
  std::vector<const int16_t*> density(6);
  std::vector<const uint8_t*> absorption(6);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < density.size(); ++i)
    threads.emplace_back([&, i] {
      absorption[i] = wet_absorption_table();
      density[i] = wet_density_table();
    });
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < density.size(); ++i) {
    EXPECT_EQ(density[i], wet_density_table()) << i;
    EXPECT_EQ(absorption[i], wet_absorption_table()) << i;
  }
  ASSERT_NE(density[0], nullptr);
  EXPECT_EQ(density[0][1], 821);
  EXPECT_EQ(absorption[0][821], 1);
}

}  // namespace
