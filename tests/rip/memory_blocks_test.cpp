#include "rip/MemoryBlocks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/os/memory.h"
#include "rip/Tiles.h"

namespace {

int g_refusals = 0;  // how many more requests the heap refuses

void* RefusingAllocator(size_t bytes) {
  if (g_refusals > 0) {
    --g_refusals;
    return nullptr;
  }
  return std::malloc(bytes);
}

class MemoryBlocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GetTileManager();  // made before the heap starts refusing
    g_refusals = 0;
    bw::platform::SetRawAllocator(RefusingAllocator);
  }
  void TearDown() override { bw::platform::reset_memory_for_tests(); }
};

}  // namespace

TEST_F(MemoryBlocksTest, CountedBlockKeepsItsSize) {
  void* p = new_counted_ptr(100);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(counted_ptr_size(p), 100);
  int32_t stored;
  std::memcpy(&stored, static_cast<char*>(p) - 4, 4);
  EXPECT_EQ(stored, 100);  // the count sits in the 4 bytes before the data
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
  std::memset(p, 0xAB, 100);
  dispose_offset_ptr(p);

  void* z = new_counted_ptr_clear(64);
  ASSERT_NE(z, nullptr);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(static_cast<uint8_t*>(z)[i], 0);
  dispose_offset_ptr(z);

  void* empty = new_counted_ptr(0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(counted_ptr_size(empty), 0);
  dispose_offset_ptr(empty);
  EXPECT_EQ(new_counted_ptr(-1), nullptr);
  EXPECT_EQ(new_counted_ptr(INT32_MAX), nullptr);
}

TEST_F(MemoryBlocksTest, ResizeKeepsTheLeadingBytes) {
  auto* p = static_cast<uint8_t*>(new_counted_ptr(8));
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(i + 1);
  auto* smaller = static_cast<uint8_t*>(resize_counted_ptr(p, 3));
  ASSERT_NE(smaller, nullptr);
  EXPECT_EQ(counted_ptr_size(smaller), 3);
  EXPECT_EQ(smaller[0], 1);
  EXPECT_EQ(smaller[2], 3);
  auto* larger = static_cast<uint8_t*>(resize_counted_ptr(smaller, 20));
  ASSERT_NE(larger, nullptr);
  EXPECT_EQ(counted_ptr_size(larger), 20);
  EXPECT_EQ(larger[2], 3);
  dispose_offset_ptr(larger);
}

TEST_F(MemoryBlocksTest, FailedResizeLeavesTheOldBlock) {
  auto* p = static_cast<uint8_t*>(new_counted_ptr(4));
  p[0] = 42;
  g_refusals = 1000;
  EXPECT_EQ(resize_counted_ptr(p, 1000), nullptr);
  g_refusals = 0;
  EXPECT_EQ(counted_ptr_size(p), 4);
  EXPECT_EQ(p[0], 42);
  dispose_offset_ptr(p);
  g_refusals = 1000;
  EXPECT_EQ(new_counted_ptr(10), nullptr);
  EXPECT_EQ(new_counted_ptr_clear(10), nullptr);
}

TEST_F(MemoryBlocksTest, PointerWithReserveTriesTwice) {
  bw::platform::Ptr p = new_ptr_with_reserve(256);
  ASSERT_NE(p, nullptr);
  bw::platform::DisposePtr(p);

  g_refusals = 1;  // the first attempt fails, the second succeeds
  p = new_ptr_with_reserve(256);
  EXPECT_NE(p, nullptr);
  EXPECT_EQ(g_refusals, 0);
  bw::platform::DisposePtr(p);

  g_refusals = 1000;
  EXPECT_EQ(new_ptr_with_reserve(256), nullptr);
}

TEST_F(MemoryBlocksTest, HandleWithReserve) {
  bw::platform::Handle h = new_handle_with_reserve(32);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(bw::platform::GetHandleSize(h), 32);
  bw::platform::DisposeHandle(h);
}
