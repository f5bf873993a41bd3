#include "platform/os/zeroed_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace zeroed_buffer_test {

using bw::platform::ZeroedBuffer;

struct Record {
  float a, b;
  int32_t c;
};

TEST(ZeroedBufferTest, EveryAssignReadsAllZeroAndMovesHandOverTheStorage) {
  ZeroedBuffer<Record> buffer;
  EXPECT_TRUE(buffer.empty());
  EXPECT_EQ(buffer.data(), nullptr);
  // Sizes below and above the one glibc maps on its own and around the one
  // the buffer maps from, assigned over written contents.
  constexpr size_t kMapped = bw::platform::kZeroedMapBytes / sizeof(Record);
  for (const size_t count :
       {size_t(1), size_t(1000), size_t(40000), kMapped - 1, kMapped, kMapped + 1, size_t(3)}) {
    ASSERT_TRUE(buffer.assign_zeroed(count));
    ASSERT_EQ(buffer.size(), count);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](const Record& r) {
      return r.a == 0 && r.b == 0 && r.c == 0;
    })) << count;
    for (Record& r : buffer) r = Record{1.5f, -2.0f, 7};
  }
  ZeroedBuffer<Record> moved(std::move(buffer));
  EXPECT_TRUE(buffer.empty());
  ASSERT_EQ(moved.size(), 3u);
  EXPECT_EQ(moved[2].c, 7);
  buffer = std::move(moved);
  EXPECT_EQ(buffer.size(), 3u);
  EXPECT_TRUE(moved.empty());
  ASSERT_TRUE(buffer.assign_zeroed(0));
  EXPECT_TRUE(buffer.empty());
  EXPECT_EQ(buffer.data(), nullptr);
}

}  // namespace zeroed_buffer_test
