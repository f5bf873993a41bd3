#include "app/brushes/Base64.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::string encode(const std::vector<uint8_t>& bytes, int32_t flags) {
  std::string out(Base64EncodedLength(bytes.size(), flags), '\0');
  size_t cap = out.size();
  EXPECT_TRUE(Base64Encode(bytes.data(), bytes.size(), out.data(), &cap, flags));
  out.resize(cap);
  return out;
}

std::vector<uint8_t> decode(const std::string& text) {
  size_t cap = 0;
  Base64DecodeInto(text.data(), text.size(), nullptr, &cap);
  std::vector<uint8_t> out(cap);
  EXPECT_TRUE(Base64DecodeInto(text.data(), text.size(), out.data(), &cap));
  return out;
}

std::vector<uint8_t> bytes_of(const std::string& s) {
  return {s.begin(), s.end()};
}

TEST(Base64, EncodedLengthAllowsForPaddingAndLineBreaks) {
  const struct {
    size_t length;
    int32_t flags;
    size_t expected;
  } cases[] = {{3, 0, 6}, {3, 3, 4}, {1, 0, 6}, {57, 0, 80}, {0, 0, 2}, {0, 2, 0}, {58, 2, 80}};
  for (const auto& c : cases)
    EXPECT_EQ(Base64EncodedLength(c.length, c.flags), c.expected) << c.length << "/" << c.flags;
}

TEST(Base64, EncodesWithTheStandardAlphabetPaddingAndLines) {
  EXPECT_EQ(encode(bytes_of("abc"), 0), "YWJj");
  EXPECT_EQ(encode({0}, kBase64NoLineBreaks), "AA==");
  EXPECT_EQ(encode({0}, kBase64NoLineBreaks | kBase64NoPadding), "AA");
  EXPECT_EQ(encode({0xFB, 0xFF}, 0), "+/8=");
  const std::string line57 = encode(std::vector<uint8_t>(57, 7), 0);
  ASSERT_EQ(line57.size(), 78u);
  EXPECT_EQ(line57.substr(76), "\r\n");
  const std::string line58 = encode(std::vector<uint8_t>(58, 7), 0);
  ASSERT_EQ(line58.size(), 82u);
  EXPECT_EQ(line58.substr(76, 2), "\r\n");
  EXPECT_EQ(line58.substr(78), "Bw==");
  EXPECT_EQ(encode(std::vector<uint8_t>(58, 7), kBase64NoLineBreaks).find('\r'), std::string::npos);
}

TEST(Base64, EncodeRefusesNullsAndShortCapacity) {
  const uint8_t b[3] = {1, 2, 3};
  char out[8];
  size_t cap = 5;
  EXPECT_FALSE(Base64Encode(b, 3, out, &cap, 0));
  EXPECT_EQ(cap, 5u);
  cap = 8;
  EXPECT_FALSE(Base64Encode(nullptr, 3, out, &cap, 0));
  EXPECT_FALSE(Base64Encode(b, 3, nullptr, &cap, 0));
  EXPECT_FALSE(Base64Encode(b, 3, out, nullptr, 0));
}

TEST(Base64, DecodeSkipsOtherCharactersAndReportsTheNeededCapacity) {
  uint8_t out[3] = {};
  size_t cap = 2;
  EXPECT_FALSE(Base64DecodeInto("YWJj", 4, out, &cap));
  EXPECT_EQ(cap, 3u);
  EXPECT_EQ(out[2], 0);  // nothing written past the capacity
  EXPECT_FALSE(Base64DecodeInto(nullptr, 4, out, &cap));
  EXPECT_FALSE(Base64DecodeInto("YWJj", 4, out, nullptr));
  EXPECT_EQ(decode("YW\r\nJ j"), bytes_of("abc"));
  EXPECT_EQ(decode("AA=="), std::vector<uint8_t>{0});
  EXPECT_EQ(decode("AA"), std::vector<uint8_t>{0});
  EXPECT_EQ(Base64CharValue('='), -1);
}

TEST(Base64, RoundTripsEveryLengthAndFlag) {
  std::vector<uint8_t> data = {0x5A};
  for (int n = 1; n < 300; ++n) {
    for (int32_t flags = 0; flags < 4; ++flags) EXPECT_EQ(decode(encode(data, flags)), data) << n;
    data.push_back(uint8_t(n * 37 + 11));
  }
}

}  // namespace
