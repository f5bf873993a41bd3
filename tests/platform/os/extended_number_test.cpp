// The in-memory 96-bit extended number: the second word is not read.
#include "platform/os/extended_number.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

TEST(Extended96, ConvertsExactlyAndIgnoresTheSecondWord) {
  struct Case {
    uint16_t words[6];
    double expected;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<Case> cases = {
      {{0x3FFF, 0x1234, 0x8000, 0, 0, 0}, 1.0},
      {{0xC000, 0xFFFF, 0xA000, 0, 0, 0}, -2.5},
      {{0x3BCD, 0x0000, 0x8000, 0, 0, 0}, std::bit_cast<double>(uint64_t{1})},  // 2^-1074
      {{0x7FFF, 0x7FFF, 0x8000, 0, 0, 0}, inf},
      {{0xFFFF, 0x0000, 0x8000, 0, 0, 0}, -inf},
      {{0x0000, 0x3FFF, 0, 0, 0, 0}, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    double out = 7.0;
    bw::platform::extended96_to_double(c.words, &out);
    EXPECT_EQ(std::bit_cast<uint64_t>(out), std::bit_cast<uint64_t>(c.expected));
  }
}

}  // namespace
