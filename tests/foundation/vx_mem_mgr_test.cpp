#include "foundation/VXMemMgr.h"
#include "foundation/VXStatus.h"
#include "platform/os/memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <numeric>
#include <sstream>
#include <thread>
#include <vector>

namespace {

class VXMemMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VXMemMgr::reset_for_tests();
    bw::platform::reset_memory_for_tests();
  }
  void TearDown() override {
    VXMemMgr::reset_for_tests();
    bw::platform::reset_memory_for_tests();
  }
};

uint8_t HeaderByte(const void* block, int i) {
  return static_cast<const uint8_t*>(block)[i - 4];
}

uint32_t TotalChunks() {
  uint32_t n = 0;
  for (int16_t c = 0; c < VXMemMgr::kClassCount; ++c) n += VXMemMgr::ChunkCount(c);
  return n;
}

std::string Summary() {
  std::ostringstream out;
  DumpPoolSummary(out);
  return out.str();
}

}  // namespace

TEST(VXStatus, OSErrMapping) {
  struct Case {
    int16_t err;
    VXStatus status;
  } cases[] = {
      {0, kVXNoErr},
      {-43, 0x8001002b},
      {-1, 0x80010001},
      {-17, 0x80010022},
      {-24, 0x80010022},
      {-50, 0x80010022},
      {-128, 0x80010022},
      {-36, 0x80010026},
      {-39, 0x80010027},
      {-51, 0x80010024},
      {-108, 0x8001006c},
      {-151, 0x8001006c},
      {-121, 0x8001002a},
      {-124, 0x8001002b},
      {-44, 0x8001002e},
      {-45, 0x8001002d},
      {-47, 0x8001002f},
      {-49, 0x80010031},
      {-53, 0x80010035},
      {-61, 0x80010036},
      {-65, 0x80010041},
      {-99, 0x80010002},
      {-109, 0x80010002},
      {-117, 0x80010002},
      {-118, 0x80010001},
      {-102, 0x80010066},
      {-192, 0x800100c0},
      {-25, 0x80010001},
      {1, 0x80010001},
      // A refused move is an input/output error in the status form, never the
      // bare system code.
      {-122, 0x80010026},
  };
  for (const Case& c : cases) EXPECT_EQ(StatusFromOSErr(c.err), c.status) << c.err;
}

TEST_F(VXMemMgrTest, RequestsLandInTheSmallestClassThatHoldsThem) {
  struct Case {
    uint32_t size;
    uint8_t cls;
    uint32_t usable;
  } cases[] = {{1, 1, 4},        {4, 1, 4},       {5, 2, 8},        {32, 8, 32},
               {33, 12, 40},     {41, 13, 48},    {64, 15, 64},     {65, 16, 80},
               {100, 18, 112},   {129, 20, 160},  {1000, 31, 1024}, {2049, 36, 2560},
               {4095, 39, 4096}, {4096, 39, 4096}};
  for (const Case& c : cases) {
    void* p = VXMemMgr::NewPtr(c.size);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(HeaderByte(p, 0), VXMemMgr::kTagPoolInUse) << c.size;
    EXPECT_EQ(HeaderByte(p, 1), c.cls) << c.size;
    EXPECT_EQ(VXMemMgr::GetBlockSize(p), c.usable) << c.size;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 4, 0u);
    std::memset(p, 0x5A, c.usable);  // the whole usable size is ours
    VXMemMgr::DisposePtr(p);
  }
  EXPECT_TRUE(VXMemMgr::CheckPools());
  EXPECT_EQ(VXMemMgr::GetLastError(), kVXNoErr);
}

TEST_F(VXMemMgrTest, LargeRequestsAreSystemBlocks) {
  void* p = VXMemMgr::NewPtr(4097);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(HeaderByte(p, 0), VXMemMgr::kTagSystemInUse);
  EXPECT_EQ(HeaderByte(p, 1), 0);
  EXPECT_EQ(VXMemMgr::GetBlockSize(p), 4097u);
  std::memset(p, 1, 4097);
  VXMemMgr::DisposePtr(p);
  EXPECT_EQ(VXMemMgr::GetLastError(), kVXNoErr);
}

TEST_F(VXMemMgrTest, ZeroAndNullAreQuiet) {
  VXMemMgr::DisposePtr(nullptr);
  int local = 0;
  VXMemMgr::DisposePtr(&local);  // a foreign address sets an error first
  ASSERT_EQ(VXMemMgr::GetLastError(), kVXErrNoMemory);
  EXPECT_EQ(VXMemMgr::NewPtr(0), nullptr);
  void* p = VXMemMgr::NewPtr(12);
  ASSERT_NE(p, nullptr);
  // Neither the empty request nor a success clears the last error.
  EXPECT_EQ(VXMemMgr::GetLastError(), kVXErrNoMemory);
  VXMemMgr::DisposePtr(p);
}

TEST_F(VXMemMgrTest, SecondChunkComesAndGoesWithItsBlocks) {
  // Class 1 (4 bytes) holds 2043 blocks per chunk.
  ASSERT_LE(VXMemMgr::ChunkCount(1), 1u) << "class 1 already in use in this process";
  std::vector<void*> blocks;
  for (int i = 0; i < 2043; ++i) blocks.push_back(VXMemMgr::NewPtr(4));
  EXPECT_EQ(VXMemMgr::ChunkCount(1), 1u);
  blocks.push_back(VXMemMgr::NewPtr(4));
  ASSERT_NE(blocks.back(), nullptr);
  EXPECT_EQ(VXMemMgr::ChunkCount(1), 2u);

  VXMemMgr::DisposePtr(blocks.back());
  blocks.pop_back();
  EXPECT_EQ(VXMemMgr::ChunkCount(1), 1u);

  for (void* p : blocks) VXMemMgr::DisposePtr(p);
  EXPECT_EQ(VXMemMgr::ChunkCount(1), 1u);  // the first chunk of a class stays
  EXPECT_EQ(VXMemMgr::GetLastError(), kVXNoErr);
  EXPECT_TRUE(VXMemMgr::CheckPools());
}

TEST_F(VXMemMgrTest, SecondReleaseOfAPoolBlockIsRefused) {
  void* a = VXMemMgr::NewPtr(20);
  void* b = VXMemMgr::NewPtr(20);
  VXMemMgr::DisposePtr(a);
  EXPECT_EQ(VXMemMgr::GetLastError(), kVXNoErr);
  VXMemMgr::DisposePtr(a);
  EXPECT_EQ(VXMemMgr::GetLastError(), kVXErrReleasedTwice);
  EXPECT_EQ(VXMemMgr::GetBlockSize(a), 0u);
  // Had the second release gone through, the free list would hand the same
  // block out twice.
  void* c = VXMemMgr::NewPtr(20);
  void* d = VXMemMgr::NewPtr(20);
  EXPECT_NE(c, d);
  for (void* p : {b, c, d}) VXMemMgr::DisposePtr(p);
}

TEST_F(VXMemMgrTest, SecondReleaseOfASystemBlockIsRefusedWithoutTouchingIt) {
  void* p = VXMemMgr::NewPtr(10000);
  VXMemMgr::DisposePtr(p);
  ASSERT_EQ(VXMemMgr::GetLastError(), kVXNoErr);
  // The block's memory is gone: the refusal must come from our own records
  // (the sanitizer fails the test on any read of it).
  VXMemMgr::DisposePtr(p);
  EXPECT_EQ(VXMemMgr::GetLastError(), kVXErrReleasedTwice);
  EXPECT_EQ(VXMemMgr::GetBlockSize(p), 0u);
}

TEST_F(VXMemMgrTest, ReleaseIntoAReleasedChunkIsRefusedWithoutTouchingIt) {
  // Fill the first chunk of the 4096-byte class, so that the next block opens
  // a second chunk, then release that chunk with its only block.
  std::vector<void*> first;
  while (VXMemMgr::ChunkCount(39) < 2) first.push_back(VXMemMgr::NewPtr(4096));
  void* last = first.back();
  first.pop_back();
  VXMemMgr::DisposePtr(last);
  ASSERT_EQ(VXMemMgr::ChunkCount(39), 1u);
  VXMemMgr::DisposePtr(last);
  EXPECT_EQ(VXMemMgr::GetLastError(), kVXErrReleasedTwice);
  for (void* p : first) VXMemMgr::DisposePtr(p);
}

TEST_F(VXMemMgrTest, ForeignAddressesAreRefusedWithoutReadingBeforeThem) {
  auto* foreign = static_cast<char*>(std::malloc(64));
  void* pool = VXMemMgr::NewPtr(64);
  const void* addresses[] = {foreign, static_cast<char*>(pool) + 4, static_cast<char*>(pool) + 1};
  for (const void* a : addresses) {
    VXMemMgr::reset_for_tests();
    VXMemMgr::DisposePtr(const_cast<void*>(a));
    EXPECT_EQ(VXMemMgr::GetLastError(), kVXErrNoMemory);
    VXMemMgr::reset_for_tests();
    EXPECT_EQ(VXMemMgr::GetBlockSize(a), 0u);
    EXPECT_EQ(VXMemMgr::GetLastError(), kVXErrNoMemory);
  }
  EXPECT_EQ(VXMemMgr::GetBlockSize(pool), 64u);  // still live
  VXMemMgr::DisposePtr(pool);
  std::free(foreign);
}

TEST_F(VXMemMgrTest, ResizeKeepsTheContentsUpToTheSmallerSize) {
  auto fill = [](void* p, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) static_cast<uint8_t*>(p)[i] = uint8_t(i + 1);
  };
  auto* small = static_cast<uint8_t*>(VXMemMgr::NewPtr(10));  // class 3: 12 bytes
  fill(small, 12);
  auto* grown = static_cast<uint8_t*>(VXMemMgr::ResizePtr(small, 100));
  ASSERT_NE(grown, nullptr);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(grown[i], i + 1);
  VXMemMgr::DisposePtr(small);
  EXPECT_EQ(VXMemMgr::GetLastError(), kVXErrReleasedTwice);  // the old block went

  auto* shrunk = static_cast<uint8_t*>(VXMemMgr::ResizePtr(grown, 8));
  ASSERT_NE(shrunk, nullptr);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(shrunk[i], i + 1);

  auto* large = static_cast<uint8_t*>(VXMemMgr::ResizePtr(shrunk, 9000));
  ASSERT_NE(large, nullptr);
  fill(large, 9000);
  auto* back = static_cast<uint8_t*>(VXMemMgr::ResizePtr(large, 5));
  ASSERT_NE(back, nullptr);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(back[i], i + 1);

  EXPECT_EQ(VXMemMgr::ResizePtr(back, 0), nullptr);
  VXMemMgr::reset_for_tests();
  VXMemMgr::DisposePtr(back);
  EXPECT_EQ(VXMemMgr::GetLastError(), kVXErrReleasedTwice);

  void* fresh = VXMemMgr::ResizePtr(nullptr, 30);
  EXPECT_EQ(VXMemMgr::GetBlockSize(fresh), 32u);
  VXMemMgr::DisposePtr(fresh);
}

TEST_F(VXMemMgrTest, ResizeOfAForeignBlockLeavesItAlone) {
  char foreign[16] = "untouched";
  EXPECT_EQ(VXMemMgr::ResizePtr(foreign + 4, 40), nullptr);
  EXPECT_EQ(VXMemMgr::GetLastError(), kVXErrNoMemory);
  EXPECT_STREQ(foreign, "untouched");
}

TEST_F(VXMemMgrTest, UserSizeClassesRunOutAt99) {
  int16_t index = VXMemMgr::AddSizeClass(24);
  ASSERT_GE(index, 50);
  if (index <= 99) {  // not yet used up by an earlier test of this process
    void* p = VXMemMgr::NewPtrInClass(index);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(HeaderByte(p, 1), index);
    EXPECT_EQ(VXMemMgr::GetBlockSize(p), 24u);
    VXMemMgr::DisposePtr(p);
    int16_t previous = index;
    while ((index = VXMemMgr::AddSizeClass(8)) < 100) {
      EXPECT_EQ(index, previous + 1);
      previous = index;
    }
    EXPECT_EQ(previous, 99);
  }
  EXPECT_EQ(VXMemMgr::GetLastError(), kVXErrGeneral);
  EXPECT_GE(VXMemMgr::AddSizeClass(8), 100);

  // An index that names no class is refused rather than used.
  VXMemMgr::reset_for_tests();
  EXPECT_EQ(VXMemMgr::NewPtrInClass(100), nullptr);
  EXPECT_EQ(VXMemMgr::NewPtrInClass(10), nullptr);
  EXPECT_EQ(VXMemMgr::GetLastError(), kVXErrNoMemory);
}

TEST_F(VXMemMgrTest, RandomFailuresFollowTheWindow) {
  VXMemMgr::ToggleRandomFailures(0xFFFFFFFEu);
  int failures = 0;
  for (int i = 0; i < 100; ++i) {
    void* p = VXMemMgr::NewPtr(16);
    if (p == nullptr) ++failures;
    VXMemMgr::DisposePtr(p);
  }
  EXPECT_GE(failures, 95);
  EXPECT_EQ(VXMemMgr::GetLastError(), kVXErrNoMemory);
  VXMemMgr::ToggleRandomFailures(0xFFFFFFFEu);  // back off
  for (int i = 0; i < 100; ++i) {
    void* p = VXMemMgr::NewPtr(16);
    ASSERT_NE(p, nullptr);
    VXMemMgr::DisposePtr(p);
  }
}

TEST_F(VXMemMgrTest, CheckPoolsFindsDamageAndTheDamageDoesNotSpread) {
  // Take the first free sub-block of the 4096-byte class, then overwrite the
  // header of the next one (past the end of the block we own).
  std::vector<void*> held;
  void* p = nullptr;
  for (;;) {
    p = VXMemMgr::NewPtr(4096);
    held.push_back(p);
    auto* c = static_cast<uint8_t*>(p);
    // The following sub-block lies in the same chunk when this is not the
    // last of its chunk (3 per chunk) and is free when the next request gets it.
    void* probe = VXMemMgr::NewPtr(4096);
    bool adjacent = probe == c + 4100;
    VXMemMgr::DisposePtr(probe);
    if (adjacent) break;
  }
  auto* next = static_cast<uint8_t*>(p) + 4096;
  uint8_t saved[4];
  std::memcpy(saved, next, 4);
  next[0] = 0x00;
  EXPECT_FALSE(VXMemMgr::CheckPools());
  EXPECT_EQ(VXMemMgr::GetLastError(), kVXErrNoMemory);

  VXMemMgr::reset_for_tests();
  void* q = VXMemMgr::NewPtr(4096);  // served elsewhere, the damaged list is cut
  ASSERT_NE(q, nullptr);
  EXPECT_NE(q, next + 4);
  EXPECT_EQ(VXMemMgr::GetLastError(), kVXErrNoMemory);

  std::memcpy(next, saved, 4);
  EXPECT_TRUE(VXMemMgr::CheckPools());
  VXMemMgr::DisposePtr(q);
  for (void* h : held) VXMemMgr::DisposePtr(h);
}

TEST_F(VXMemMgrTest, AlignedBlocks) {
  for (uint32_t k = 0; k <= 6; ++k) {
    auto* p = static_cast<uint8_t*>(VXMemMgr::NewAlignedPtr(100, k));
    ASSERT_NE(p, nullptr);
    uint32_t a = 2u << k;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % a, 0u) << k;
    EXPECT_GE(p[-1], 1);
    EXPECT_LE(p[-1], a);
    std::memset(p, 0xEE, 100);
    VXMemMgr::DisposeAlignedPtr(p);
  }
  EXPECT_EQ(VXMemMgr::GetLastError(), kVXNoErr);
  EXPECT_EQ(VXMemMgr::NewAlignedPtr(100, 7), nullptr);
  EXPECT_EQ(VXMemMgr::GetLastError(), kVXErrGeneral);

  VXMemMgr::reset_for_tests();
  char foreign[8] = {};
  VXMemMgr::DisposeAlignedPtr(foreign + 4);
  EXPECT_EQ(VXMemMgr::GetLastError(), kVXErrNoMemory);
}

TEST_F(VXMemMgrTest, ZeroedAndHandleBlocks) {
  auto* z = static_cast<uint8_t*>(VXMemMgr::NewZeroedPtr(7, 3));
  ASSERT_NE(z, nullptr);
  for (int i = 0; i < 21; ++i) EXPECT_EQ(z[i], 0);
  VXMemMgr::DisposePtr(z);
  EXPECT_EQ(VXMemMgr::NewZeroedPtr(0x10000, 0x10000), nullptr);
  EXPECT_EQ(VXMemMgr::GetLastError(), kVXErrNoMemory);

  auto* h = static_cast<char*>(VXMemMgr::NewHandlePtr(50));
  ASSERT_NE(h, nullptr);
  std::memset(h, 3, 50);
  bw::platform::Handle owner = bw::platform::RecoverHandle(h);
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(bw::platform::GetHandleSize(owner), 50);
  VXMemMgr::DisposeHandlePtr(h);
  EXPECT_EQ(bw::platform::RecoverHandle(h), nullptr);
}

namespace {
struct FilterLog {
  std::vector<uint8_t> verdicts;  // handed out in turn, the last one repeats
  int calls = 0;
};

uint8_t LoggingFilter(void* /*block*/, uint32_t size, uintptr_t userValue) {
  if (size != 6004) return 0;  // the pool table and chunks pass
  auto* log = reinterpret_cast<FilterLog*>(userValue);
  size_t i = size_t(log->calls++);
  return log->verdicts[std::min(i, log->verdicts.size() - 1)];
}
}  // namespace

TEST_F(VXMemMgrTest, AllocationFilterVerdicts) {
  FilterLog log;
  VXMemMgr::SetAllocationFilter(&LoggingFilter, reinterpret_cast<uintptr_t>(&log));

  log.verdicts = {1, 1, 0};  // two retries, then accepted
  void* p = VXMemMgr::NewPtr(6000);
  EXPECT_NE(p, nullptr);
  EXPECT_EQ(log.calls, 3);
  VXMemMgr::DisposePtr(p);

  log = {{1}, 0};  // four calls at most, then temporary memory
  VXMemMgr::SetTemporaryMemoryFallback(false);
  EXPECT_EQ(VXMemMgr::NewPtr(6000), nullptr);
  EXPECT_EQ(log.calls, 4);
  EXPECT_EQ(VXMemMgr::GetLastError(), kVXErrNoMemory);

  // Temporary memory stands in for a refused block and goes back through its
  // handle (the leak checker fails the test otherwise).
  log = {{2}, 0};
  VXMemMgr::SetTemporaryMemoryFallback(true);
  VXMemMgr::reset_for_tests();
  VXMemMgr::SetAllocationFilter(&LoggingFilter, reinterpret_cast<uintptr_t>(&log));
  void* t = VXMemMgr::NewPtr(6000);
  ASSERT_NE(t, nullptr) << "needs a megabyte of free memory";
  EXPECT_EQ(log.calls, 1);
  EXPECT_EQ(VXMemMgr::GetBlockSize(t), 6000u);
  std::memset(t, 9, 6000);
  VXMemMgr::DisposePtr(t);
  EXPECT_EQ(VXMemMgr::GetLastError(), kVXNoErr);
  VXMemMgr::DisposePtr(t);
  EXPECT_EQ(VXMemMgr::GetLastError(), kVXErrReleasedTwice);

  // A suspended filter is not asked.
  uint32_t saved = 7;
  VXMemMgr::SuspendAllocationFilter(&saved);
  EXPECT_EQ(saved, 0u);
  log = {{2}, 0};
  void* s = VXMemMgr::NewPtr(6000);
  EXPECT_NE(s, nullptr);
  EXPECT_EQ(log.calls, 0);
  VXMemMgr::DisposePtr(s);
  VXMemMgr::RestoreAllocationFilter(saved);

  VXAllocationFilter f = nullptr;
  uintptr_t user = 0;
  VXMemMgr::GetAllocationFilter(&f, &user);
  EXPECT_EQ(f, &LoggingFilter);
  EXPECT_EQ(user, reinterpret_cast<uintptr_t>(&log));
}

namespace {
std::vector<int32_t> gHookCalls;
uint32_t gHookAnswer = 0;
void RecordingHook(int32_t needed, uint32_t* handled) {
  gHookCalls.push_back(needed);
  // A nested call while the procedure runs answers 0 at once.
  EXPECT_EQ(GrowZoneProc(needed), 0);
  *handled = gHookAnswer;
}
void* NoMemory(size_t) {
  return nullptr;
}
}  // namespace

TEST_F(VXMemMgrTest, GrowZoneProcedureRunsOnceWhenTheHeapRefuses) {
  gHookCalls.clear();
  gHookAnswer = 0;
  void* warm = VXMemMgr::NewPtr(8);  // the pool table exists before the heap fails
  InstallGrowZone(&RecordingHook);
  bw::platform::SetRawAllocator(&NoMemory);
  EXPECT_EQ(VXMemMgr::NewPtr(5000), nullptr);
  bw::platform::SetRawAllocator(nullptr);
  ASSERT_EQ(gHookCalls.size(), 1u);
  EXPECT_EQ(gHookCalls[0], 5004);
  EXPECT_EQ(VXMemMgr::GetLastError(), kVXErrNoMemory);

  gHookAnswer = 1;
  EXPECT_EQ(GrowZoneProc(100), 0);  // the hook handled it
  gHookAnswer = 0;
  EXPECT_EQ(GrowZoneProc(100), 1);  // a hundred bytes are free
  VXMemMgr::DisposePtr(warm);
}

TEST_F(VXMemMgrTest, PoolSummary) {
  // Nothing is written before the pools exist (a fresh process).
  if (TotalChunks() == 0) {
    EXPECT_EQ(Summary(), "");
  }

  // Three 4096-byte blocks fill a chunk; free the middle one.
  std::vector<void*> held;
  while (VXMemMgr::ChunkCount(39) < 2) held.push_back(VXMemMgr::NewPtr(4096));
  void* a = held.back();  // first block of the second chunk
  void* b = VXMemMgr::NewPtr(4096);
  void* c = VXMemMgr::NewPtr(4096);
  VXMemMgr::DisposePtr(b);
  std::string s = Summary();
  EXPECT_NE(s.find("Pool: 39\n"), std::string::npos);
  EXPECT_NE(s.find("\t\tSub blocks: \n\t\t\tX_X\n\t\tUsage: 66%\n"), std::string::npos) << s;
  EXPECT_NE(s.find("Summary for pool: 39\nData Size:    4096\n"), std::string::npos);
  EXPECT_NE(s.find("Blocks Size:  16384\n\n\n"), std::string::npos);
  EXPECT_NE(s.find("\n" + std::string(90, '*') + "\nGlobal summary\nUsable mem in VXMemMgr: "),
            std::string::npos);
  EXPECT_NE(s.find("VXMemMgrBlock count:    "), std::string::npos);
  VXMemMgr::DisposePtr(a);
  VXMemMgr::DisposePtr(c);
  held.pop_back();
  for (void* p : held) VXMemMgr::DisposePtr(p);

  // A class whose only chunk has nothing in use.
  VXMemMgr::DisposePtr(VXMemMgr::NewPtr(3000));  // class 37
  s = Summary();
  EXPECT_NE(s.find("Pool: 37\nSummary for pool: 37\nUNUSED BLOCKS in pool:1\n\n"),
            std::string::npos)
      << s;
}

TEST(VXBlockMoves, OverlappingMovesAndFills) {
  for (int distance : {2, 3, 4, 7, 40, -1, -3, -4, -31, -40}) {
    std::vector<uint8_t> buf(100);
    std::iota(buf.begin(), buf.end(), 0);
    std::vector<uint8_t> expect = buf;
    std::memmove(&expect[50 + distance], &expect[50], 10);
    block_move(&buf[50 + distance], &buf[50], 10);
    EXPECT_EQ(buf, expect) << distance;
  }

  uint8_t bytes[11];
  std::memset(bytes, 0xFF, sizeof bytes);
  FillBytes(0, bytes, 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(bytes[i], 0);
  EXPECT_EQ(bytes[10], 0xFF);

  uint8_t copy[7];
  const uint8_t src[7] = {1, 2, 3, 4, 5, 6, 7};
  CopyBytes(copy, src, 7);
  EXPECT_EQ(std::memcmp(copy, src, 7), 0);

  // The pattern's bytes run on in memory order from an odd address.
  uint8_t pat[16] = {};
  uint32_t pattern;
  const uint8_t patternBytes[4] = {0x11, 0x22, 0x33, 0x44};
  std::memcpy(&pattern, patternBytes, 4);
  FillPattern(pattern, pat + 1, 3);
  EXPECT_EQ(pat[0], 0);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(pat[1 + i], patternBytes[i % 4]) << i;
  EXPECT_EQ(pat[13], 0);

  uint8_t shorts[9] = {};
  FillShortPattern(0xABCD, shorts + 1, 4);
  uint16_t v;
  std::memcpy(&v, shorts + 3, 2);
  EXPECT_EQ(v, 0xABCD);
  EXPECT_EQ(shorts[0], 0);

  uint8_t values[9] = {};
  FillByteValue(0x7E, values + 1, 7);
  EXPECT_EQ(values[0], 0);
  EXPECT_EQ(values[7], 0x7E);
  EXPECT_EQ(values[8], 0);

  uint32_t longs[3] = {};
  FillLongs(0xDEADBEEF, longs, 2);
  EXPECT_EQ(longs[1], 0xDEADBEEFu);
  EXPECT_EQ(longs[2], 0u);
}

TEST(VXMemMgrFree, CheckFreeMemoryReportsTheShortfall) {
  uint32_t a = 1, b = 2;
  EXPECT_TRUE(VXMemMgr::CheckFreeMemory(a, b));
  EXPECT_EQ(a, 1u);
  uint32_t big = 0xFFFFFFFF, small = 1;
  EXPECT_FALSE(VXMemMgr::CheckFreeMemory(small, big));
  EXPECT_EQ(small, big);
  EXPECT_LT(big, 0xFFFFFFFFu);
}

#ifndef NDEBUG
TEST(VXMemMgrDeathTest, UseOffTheMainThreadIsCaughtInDebugBuilds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        std::thread t([] { VXMemMgr::DisposePtr(VXMemMgr::NewPtr(8)); });
        t.join();
      },
      "main thread only");
}
#endif
