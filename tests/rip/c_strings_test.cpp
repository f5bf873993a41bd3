#include "rip/CStrings.h"

#include <gtest/gtest.h>

#include <string>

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
