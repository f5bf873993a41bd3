#include "rip/StreamedWords.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cstdint>
#include <vector>

namespace {

struct StreamCase {
  int32_t offset;  // words past a 64-byte boundary
  int32_t count;
  uint32_t keep, set;
};

// Every vector form this binary carries that the processor runs, against the
// plain loop: starts at every word of a line, counts below, at and around a
// line and across many lines, plain copies and masked ones. The words either
// side stay as they were and the source is not written.
TEST(StreamedWords, EveryTargetWritesThePlainLoopsWords) {
  const StreamCase cases[] = {
      {0, 0, ~0u, 0u},           {3, -4, ~0u, 0u},          {0, 1, ~0u, 0u},
      {0, 15, ~0u, 0u},          {0, 16, ~0u, 0u},          {1, 16, ~0u, 0u},
      {15, 17, ~0u, 0u},         {1, 31, ~0u, 0u},          {7, 32, ~0u, 0u},
      {0, 960, ~0u, 0u},         {5, 963, ~0u, 0u},         {0, 64, 0x00FFFFFFu, 0xFF000000u},
      {9, 200, 0xFF00FF00u, 0u}, {12, 47, 0u, 0x12345678u}, {4, 1000, 0x00FFFFFFu, 0x80000000u},
  };
  constexpr uint32_t kGuard = 0xDEADBEEFu;
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    SCOPED_TRACE(hwy::TargetName(target));
    for (const StreamCase& c : cases) {
      SCOPED_TRACE(testing::Message() << "offset " << c.offset << " count " << c.count << " keep "
                                      << std::hex << c.keep << " set " << c.set);
      const int32_t n = c.count > 0 ? c.count : 0;
      // 16 words of slack on either side; the vector's data is 64-byte
      // aligned at index 16 after the adjustment below.
      std::vector<uint32_t> store(size_t(n) + 64 + 16, kGuard);
      const auto base = reinterpret_cast<uintptr_t>(store.data());
      const size_t skew = ((64 - (base & 63)) & 63) / 4;
      uint32_t* line = store.data() + skew + 16;
      std::vector<uint32_t> from(size_t(n) + 1);
      for (size_t i = 0; i < from.size(); ++i) from[i] = uint32_t(i * 2654435761u) ^ 0xA5A5A5A5u;
      const std::vector<uint32_t> from_before = from;
      bw::rip::stream_words(line + c.offset, from.data() + 1, c.count, c.keep, c.set);
      bw::rip::end_streamed_stores();
      for (ptrdiff_t i = -16; i < n + 16; ++i) {
        const uint32_t want = i >= 0 && i < n ? (from[size_t(i) + 1] & c.keep) | c.set : kGuard;
        ASSERT_EQ(line[c.offset + i], want) << "word " << i;
      }
      ASSERT_EQ(from, from_before);
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

// A block of rows in one call writes what a call a row writes: rows at every
// start within a line, strides wider than the rows, and the gap words
// between rows left alone.
TEST(StreamedWords, RowBlocksWriteEachRowAsOneCallWould) {
  struct RowsCase {
    int32_t offset, count, rows, gap;  // gap: words between one row's end and the next row
  };
  const RowsCase cases[] = {{0, 64, 4, 0},   {3, 61, 5, 7}, {0, 10, 3, 6},
                            {9, 200, 6, 13}, {0, 0, 3, 4},  {5, 40, 0, 2}};
  constexpr uint32_t kGuard = 0xC0FFEE11u;
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    SCOPED_TRACE(hwy::TargetName(target));
    for (const RowsCase& c : cases) {
      SCOPED_TRACE(testing::Message() << "offset " << c.offset << " count " << c.count << " rows "
                                      << c.rows << " gap " << c.gap);
      const int64_t stride = c.count + c.gap;
      const size_t words = size_t(stride) * size_t(c.rows) + size_t(c.offset) + 64;
      std::vector<uint32_t> got(words, kGuard), want(words, kGuard);
      std::vector<uint32_t> from(size_t(c.count) * size_t(c.rows) + 1);
      for (size_t i = 0; i < from.size(); ++i) from[i] = uint32_t(i * 2246822519u) ^ 0x5A5A5A5Au;
      bw::rip::stream_word_rows(got.data() + c.offset, stride, from.data(), c.count, c.count,
                                c.rows);
      bw::rip::end_streamed_stores();
      for (int32_t r = 0; r < c.rows; ++r)
        for (int32_t x = 0; x < c.count; ++x)
          want[size_t(c.offset + r * stride + x)] = from[size_t(r * c.count + x)];
      ASSERT_EQ(got, want);
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

}  // namespace
