#include "platform/os/memory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace bp = bw::platform;

namespace {

class PlatformMemory : public ::testing::Test {
 protected:
  void SetUp() override { bp::reset_memory_for_tests(); }
  void TearDown() override { bp::reset_memory_for_tests(); }
};

int gGrowCalls = 0;
bp::Size gGrowNeeded = 0;
int32_t gGrowAnswer = 0;
int32_t CountingGrowZone(bp::Size needed) {
  ++gGrowCalls;
  gGrowNeeded = needed;
  return gGrowAnswer;
}

int gRefusals = 0;
void* RefuseOnce(size_t bytes) {
  if (gRefusals-- > 0) return nullptr;
  return std::malloc(bytes);
}

}  // namespace

TEST_F(PlatformMemory, PointersKnowTheirSize) {
  bp::Ptr p = bp::NewPtrClear(37);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(bp::GetPtrSize(p), 37);
  for (int i = 0; i < 37; ++i) EXPECT_EQ(p[i], 0);
  bp::DisposePtr(p);
  EXPECT_EQ(bp::MemError(), bp::noErr);

  bp::Ptr empty = bp::NewPtr(0);
  EXPECT_NE(empty, nullptr);
  EXPECT_EQ(bp::GetPtrSize(empty), 0);
  bp::DisposePtr(empty);

  EXPECT_EQ(bp::NewPtr(-1), nullptr);
  EXPECT_EQ(bp::MemError(), bp::paramErr);
}

TEST_F(PlatformMemory, ForeignPointersAreRefused) {
  char local[8];
  EXPECT_EQ(bp::GetPtrSize(local), 0);
  EXPECT_EQ(bp::MemError(), bp::memWZErr);
  bp::DisposePtr(local);
  EXPECT_EQ(bp::MemError(), bp::memWZErr);
  bp::Ptr p = bp::NewPtr(4);
  bp::DisposePtr(p);
  bp::DisposePtr(p);  // already gone
  EXPECT_EQ(bp::MemError(), bp::memWZErr);
}

TEST_F(PlatformMemory, HandlesResizeRecoverAndEmpty) {
  bp::Handle h = bp::NewHandle(10);
  ASSERT_NE(h, nullptr);
  ASSERT_NE(*h, nullptr);
  std::memcpy(*h, "0123456789", 10);
  EXPECT_EQ(bp::RecoverHandle(*h), h);
  EXPECT_EQ(bp::GetHandleSize(h), 10);

  bp::SetHandleSize(h, 20);
  EXPECT_EQ(bp::GetHandleSize(h), 20);
  EXPECT_EQ(std::memcmp(*h, "0123456789", 10), 0);
  EXPECT_EQ(bp::RecoverHandle(*h), h);

  bp::HLock(h);
  bp::HPurge(h);
  int8_t state = bp::HGetState(h);
  EXPECT_EQ(state & bp::kHandleLockedBit, bp::kHandleLockedBit);
  EXPECT_EQ(state & bp::kHandlePurgeableBit, bp::kHandlePurgeableBit);
  bp::EmptyHandle(h);  // a locked handle keeps its data
  EXPECT_EQ(bp::MemError(), bp::memPurErr);
  EXPECT_NE(*h, nullptr);
  bp::HSetState(h, 0);
  EXPECT_EQ(bp::HGetState(h), 0);

  bp::Ptr data = *h;
  bp::EmptyHandle(h);
  EXPECT_EQ(*h, nullptr);
  EXPECT_EQ(bp::GetHandleSize(h), 0);
  EXPECT_EQ(bp::RecoverHandle(data), nullptr);
  bp::DisposeHandle(h);

  bp::DisposeHandle(nullptr);
  EXPECT_EQ(bp::MemError(), bp::nilHandleErr);
}

TEST_F(PlatformMemory, TemporaryMemoryAndFreeMemory) {
  bp::OSErr err = 1;
  bp::Handle h = bp::TempNewHandle(100, &err);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(err, bp::noErr);
  bp::MoveHHi(h);
  bp::DisposeHandle(h);

  EXPECT_GT(bp::FreeMem(), 0);
  EXPECT_GT(bp::TempFreeMem(), 0);
  bp::Size grow = -1;
  EXPECT_GT(bp::MaxMem(&grow), 0);
  EXPECT_EQ(grow, 0);
}

TEST_F(PlatformMemory, GrowZoneRunsOnceWhenTheHeapRefuses) {
  gGrowCalls = 0;
  bp::SetGrowZone(&CountingGrowZone);
  EXPECT_EQ(bp::GetGrowZone(), &CountingGrowZone);

  // Refused once; the procedure freed something, so the retry succeeds.
  gRefusals = 1;
  gGrowAnswer = 1;
  bp::SetRawAllocator(&RefuseOnce);
  bp::Ptr p = bp::NewPtr(300);
  EXPECT_NE(p, nullptr);
  EXPECT_EQ(gGrowCalls, 1);
  EXPECT_EQ(gGrowNeeded, 300);
  bp::DisposePtr(p);

  // The procedure had nothing to give: no retry, memFullErr.
  gGrowCalls = 0;
  gRefusals = 1;
  gGrowAnswer = 0;
  EXPECT_EQ(bp::NewHandle(64), nullptr);
  EXPECT_EQ(bp::MemError(), bp::memFullErr);
  EXPECT_EQ(gGrowCalls, 1);
}
