#include "BrushEngine/merge/WetLookupTables.h"

#include <gtest/gtest.h>

#include <cstdlib>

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

}  // namespace
