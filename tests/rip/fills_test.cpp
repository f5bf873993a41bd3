#include "rip/Fills.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Fills, WriteExactlyTheCount) {
  // Every start alignment and a range of counts, with guard words either side.
  for (size_t offset = 0; offset < 4; ++offset)
    for (int32_t count : {0, 1, 3, 4, 5, 7, 8, 9, 17, 64, 100}) {
      std::vector<uint32_t> buf(130, 0x11111111u);
      fill_longs(buf.data() + 1 + offset, count, 0xFF000000u);
      for (size_t i = 0; i < buf.size(); ++i) {
        const bool inside = i >= 1 + offset && i < 1 + offset + size_t(count);
        ASSERT_EQ(buf[i], inside ? 0xFF000000u : 0x11111111u) << offset << " " << count << " " << i;
      }
    }
  std::vector<uint32_t> buf(4, 7);
  fill_longs(buf.data(), -3, 0);
  EXPECT_EQ(buf[0], 7u);
}

TEST(Fills, ShortCountUsesLowSixteenBits) {
  std::vector<uint32_t> buf(8, 0);
  fill_longs_short_count(buf.data(), 0x10003, 5);  // low 16 bits: 3
  EXPECT_EQ(buf[2], 5u);
  EXPECT_EQ(buf[3], 0u);
  fill_longs_short_count(buf.data(), 0x10000, 9);  // low 16 bits: 0
  EXPECT_EQ(buf[0], 5u);
}

TEST(Fills, LongRowsFillCompletely) {
  // Rows above 65535 words end and stop at their count.
  std::vector<uint32_t> buf(70001, 0);
  fill_longs16(buf.data(), 70000, 0xFF000000u);
  EXPECT_EQ(buf[69999], 0xFF000000u);
  EXPECT_EQ(buf[70000], 0u);
  fill_longs16(buf.data(), 0, 1);
  EXPECT_EQ(buf[0], 0xFF000000u);
}
