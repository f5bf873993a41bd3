#include "rip/DTArray.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/VXMemMgr.h"

namespace {

struct Record32 {
  uint8_t bytes[32];
};

template <class T>
uint32_t StepAt(uint32_t count) {
  DTArray<T> a;
  // The step is a function of the count only: set the count without memory
  // by giving the array a fixed block it never touches.
  static T slot;
  a.init_fixed(&slot, UINT32_MAX, false);
  a.set_automatic_step();
  EXPECT_TRUE(a.set_count(count));
  return a.growth_step();
}

TEST(DTArrays, TheAutomaticStepIsAFifthOfTheCountUpTo128KBOfElements) {
  DTArray<Record32> a;
  EXPECT_EQ(a.growth_step(), 1u);
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(a.append(Record32{}));
  EXPECT_EQ(a.growth_step(), 21u);
  a.destroy();
  EXPECT_EQ(StepAt<Record32>(10'000'000), 4096u);
  EXPECT_EQ(StepAt<float>(10'000'000), 32768u);
}

TEST(DTArrays, AppendInsertAndRemoveKeepTheOrderAndClearVacatedSlots) {
  DTArray<int32_t> a;
  for (int32_t i = 0; i < 10; ++i) ASSERT_TRUE(a.append(i));
  a.remove(8, 5);  // only two remain to remove
  ASSERT_EQ(a.count(), 8u);
  EXPECT_EQ(a.data()[8], 0);  // zero-fill clears the vacated tail
  ASSERT_TRUE(a.insert(2, 99));
  ASSERT_TRUE(a.insert(12, 7));  // beyond the count: the gap is zeros
  const std::vector<int32_t> want{0, 1, 99, 2, 3, 4, 5, 6, 7, 0, 0, 0, 7};
  EXPECT_EQ(std::vector<int32_t>(a.begin(), a.end()), want);
  a.remove(0, 0);
  a.remove(1, 3);
  EXPECT_EQ(a.count(), 10u);
  EXPECT_EQ(a[1], 3);

  DTArray<int32_t> b;
  ASSERT_TRUE(b.append(5));
  ASSERT_TRUE(b.copy_from(a));
  EXPECT_EQ(std::vector<int32_t>(b.begin(), b.end()), std::vector<int32_t>(a.begin(), a.end()));
  EXPECT_TRUE(b.copy_from(b));
  EXPECT_EQ(b.count(), 10u);
}

TEST(DTArrays, InitRefusesACountAboveTheCapacityAndSetCountGrowsExactly) {
  DTArray<int16_t> a;
  EXPECT_FALSE(a.init(5, 4, 3, true));
  EXPECT_EQ(a.flags() & kDTArrayOwns, 0u);
  ASSERT_TRUE(a.init(2, 4, 3, true));
  EXPECT_EQ(a.capacity(), 4u);
  ASSERT_TRUE(a.set_count(9));
  EXPECT_EQ(a.capacity(), 9u);
  ASSERT_TRUE(a.set_count(9));
  // Insert reserves whole steps of 3 past the count.
  ASSERT_TRUE(a.insert(0, 1));
  EXPECT_EQ(a.capacity(), 12u);
  a.destroy();
  EXPECT_EQ(a.capacity(), 0u);
  EXPECT_EQ(a.data(), nullptr);
}

uint8_t RefuseAll(void*, uint32_t, uintptr_t) {
  return 2;
}

TEST(DTArrays, AFailedGrowthLeavesTheArrayAsItWas) {
  DTArray<Record32> a;
  ASSERT_TRUE(a.init(0, 0, 1000, true));  // each growth asks for 32,000 bytes
  Record32 r{};
  r.bytes[0] = 42;
  VXMemMgr::SetTemporaryMemoryFallback(false);
  VXMemMgr::SetAllocationFilter(&RefuseAll, 0);
  const bool appended = a.append(r);
  const bool counted = a.set_count(500);
  VXMemMgr::reset_for_tests();
  EXPECT_FALSE(appended);
  EXPECT_FALSE(counted);
  EXPECT_EQ(a.count(), 0u);
  EXPECT_EQ(a.capacity(), 0u);
  ASSERT_TRUE(a.append(r));
  EXPECT_EQ(a[0].bytes[0], 42);
}

TEST(DTArrays, FixedStorageNeverMoves) {
  int32_t block[4] = {9, 9, 9, 9};
  DTArray<int32_t> a;
  a.init_fixed(block, 4, true);
  for (int32_t i = 0; i < 4; ++i) ASSERT_TRUE(a.append(i));
  EXPECT_FALSE(a.append(4));
  EXPECT_FALSE(a.set_capacity(8));
  EXPECT_EQ(a.data(), block);
  a.destroy();
  EXPECT_EQ(a.count(), 0u);
  EXPECT_EQ(block[3], 3);
}

TEST(DTArrays, BlocksHoldPointersAligned) {
  DTArray<void*> a;
  ASSERT_TRUE(a.append(nullptr));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a.data()) % 16, 0u);
  void* big = dt_alloc(100000);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(big) % 16, 0u);
  dt_free(big);
  dt_free(nullptr);
}

}  // namespace
