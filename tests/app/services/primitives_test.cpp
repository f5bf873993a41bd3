#include "app/services/Primitives.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rip/Random.h"

namespace {

std::basic_string<uint8_t> pstring(size_t length, uint8_t fill) {
  std::basic_string<uint8_t> s(256, 0);
  s[0] = uint8_t(length);
  for (size_t i = 1; i <= length; ++i) s[i] = fill;
  return s;
}

TEST(Primitives, ByteSwaps) {
  uint8_t three[] = {1, 2, 3};
  swap_bytes_in_place(3, three);
  EXPECT_EQ(std::memcmp(three, "\3\2\1", 3), 0);
  uint8_t one[] = {7};
  swap_bytes_in_place(1, one);
  EXPECT_EQ(one[0], 7);
  uint8_t four[] = {1, 2, 3, 4};
  EXPECT_EQ(swap_bytes_in_place(4, four), four);
  EXPECT_EQ(std::memcmp(four, "\4\3\2\1", 4), 0);
  uint8_t eight[] = {1, 2, 3, 4, 5, 6, 7, 8};
  swap64_in_place(eight);
  EXPECT_EQ(eight[0], 8);
  EXPECT_EQ(eight[7], 1);
}

TEST(Primitives, InclusiveRectangles) {
  const IntRect a{10, 20, 30, 40};  // left, top, right, bottom
  EXPECT_TRUE(long_rect_within(a, a));
  EXPECT_FALSE(long_rect_within(IntRect{9, 20, 30, 40}, a));
  // Sharing an edge is overlapping.
  EXPECT_FALSE(rect32_no_overlap(a, IntRect{30, 20, 50, 40}));
  EXPECT_TRUE(rect32_no_overlap(a, IntRect{31, 20, 50, 40}));
  EXPECT_TRUE(long_rect_contains_point({40, 30}, a));
  EXPECT_FALSE(long_rect_contains_point({41, 30}, a));
  IntRect grow;
  long_rect_set_empty_bounds(&grow);
  long_rect_extend_by_point({5, -7}, &grow);
  EXPECT_EQ(grow.top, grow.bottom);
  EXPECT_EQ(grow.left, grow.right);
  long_rect_union_into(a, &grow);
  EXPECT_EQ(grow.left, -7);
  EXPECT_EQ(grow.bottom, 40);
}

TEST(Primitives, ColoursFromIntegers) {
  set_fore_color_rgb(0x804020);
  EXPECT_EQ(port_fore_color(), (bw::platform::RGBColor16{0x8080, 0x4040, 0x2020}));
  set_back_color_rgb(0xFF00AB);
  EXPECT_EQ(port_back_color(), (bw::platform::RGBColor16{0xFFFF, 0, 0xABAB}));
}

TEST(Primitives, OtherHelpers) {
  EXPECT_TRUE(detect_modern_system());
  EXPECT_TRUE(modern_system());
  for (int i = 0; i < 1000; ++i) {
    const int32_t m = random_triangular_magnitude();
    ASSERT_GE(m, 0);
    ASSERT_LE(m, 65536);
  }
  uint16_t values[4] = {1, 1, 1, 1};
  fill_uint16(values, 3, 9);
  EXPECT_EQ(values[2], 9);
  EXPECT_EQ(values[3], 1);
  EXPECT_EQ(tool_group_kind("Mixer Tool"), 1);
  EXPECT_EQ(tool_group_kind("Tool"), 0);
  EXPECT_EQ(tool_group_kind("tool"), -1);
}

TEST(Primitives, PascalStringsNeverOverflow) {
  auto dest = pstring(200, 'a');
  append_pstring_capped(dest.data(), pstring(55, 'b').data());
  EXPECT_EQ(dest[0], 254);
  // Plain appends stop at 255 characters instead of wrapping the length.
  dest = pstring(200, 'a');
  append_pstring(dest.data(), pstring(100, 'b').data());
  EXPECT_EQ(dest[0], 255);
  EXPECT_EQ(dest[255], 'b');
  dest = pstring(3, 'a');
  append_pstring(dest.data(), pstring(2, 'b').data());
  EXPECT_TRUE(pstring_equal(dest.data(), (const uint8_t*)"\5aaabb"));
  // 32 of 40 characters.
  uint8_t short_copy[33];
  copy_pstring_max32(short_copy, pstring(40, 'c').data());
  EXPECT_EQ(short_copy[0], 32);
  std::basic_string<uint8_t> full(256, 0);
  EXPECT_EQ(copy_pstring(full.data(), pstring(40, 'c').data()), 41);
  char text[8] = "abc";
  append_cstring(text, sizeof text, "defghij");
  EXPECT_STREQ(text, "abcdefg");
}

}  // namespace
