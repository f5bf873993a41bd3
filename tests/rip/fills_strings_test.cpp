#include "rip/CStrings.h"
#include "rip/Fills.h"

#include <gtest/gtest.h>

#include <string>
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

TEST(CStrings, CopyAndIndex) {
  char buf[32];
  char* end = copy_cstring(buf, "");
  EXPECT_EQ(end, buf);
  EXPECT_EQ(buf[0], 0);
  end = copy_cstring(buf, "ab");
  end = copy_cstring(end, "cde");
  EXPECT_STREQ(buf, "abcde");
  EXPECT_EQ(end, buf + 5);
  EXPECT_EQ(cstring_index_of("abc", 'z'), 3);
  EXPECT_EQ(cstring_index_of("abc", 'b'), 1);
}

TEST(CStrings, ParseShort) {
  struct Case {
    const char* text;
    int16_t value;
  };
  const Case cases[] = {
      {"-1a2", -12}, {"", 0},          {"-", 0},          {"305", 305},    {"1 2 3", 123},
      {"--5", -5},   {"32767", 32767}, {"32768", -32768}, {"70000", 4464},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_short(c.text), c.value) << c.text;
}

TEST(CStrings, FormatShort) {
  struct Case {
    int16_t value;
    const char* text;
  };
  const Case cases[] = {
      {-305, "-305"}, {0, "0"},         {10000, "10000"},   {7, "7"},
      {1005, "1005"}, {32767, "32767"}, {-32768, "-32768"},
  };
  for (const Case& c : cases) {
    char buf[8];
    char* end = format_short(buf, c.value);
    EXPECT_STREQ(buf, c.text);
    EXPECT_EQ(end, buf + std::string(c.text).size());
    EXPECT_EQ(parse_short(buf), c.value);
  }
}

TEST(CStrings, BytesAndCase) {
  EXPECT_TRUE(bytes_equal("abc", "abd", 2));
  EXPECT_FALSE(bytes_equal("abc", "abd", 3));
  EXPECT_TRUE(bytes_equal("x", "y", 0));
  EXPECT_TRUE(bytes_equal("x", "y", -4));
  char buf[] = "aZ09\xE9z@[";
  upcase_ascii(buf, 8);
  EXPECT_STREQ(buf, "AZ09\xE9Z@[");
  downcase_ascii(buf, 3);
  EXPECT_STREQ(buf, "az09\xE9Z@[");
  upcase_ascii(buf, -1);
  EXPECT_STREQ(buf, "az09\xE9Z@[");
}

TEST(CStrings, RotateAndRefresh) {
  EXPECT_EQ(rotate16_left(0x1234, 0), 0x1234);
  EXPECT_EQ(rotate16_left(0x1234, 16), 0x1234);
  EXPECT_EQ(rotate16_left(0x1234, 4), 0x2341);
  EXPECT_EQ(rotate16_left(0x8001, 1), 0x0003);
  EXPECT_EQ(rotate16_left(0x4000, 1), -32768);  // sign-extended
  EXPECT_EQ(rotate16_left(0x0001, 17), 2);
  EXPECT_EQ(refresh_interval_ticks(), 32);
}
