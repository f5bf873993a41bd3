// The tile store's platform pieces: physical memory, ordered sections and the
// scratch file.
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include "platform/os/locks.h"
#include "platform/os/scratch_file.h"
#include "platform/os/sysinfo.h"
#include "support/test_env.h"

using namespace bw::platform;

TEST(SysInfo, PhysicalMemoryIsRealUnlessOverridden) {
  uint64_t real = PhysicalMemoryBytes();
  EXPECT_GT(real, uint64_t(64) << 20);
  SetPhysicalMemoryOverride(uint64_t(1) << 30);
  EXPECT_EQ(PhysicalMemoryBytes(), uint64_t(1) << 30);
  SetPhysicalMemoryOverride(std::nullopt);
  EXPECT_EQ(PhysicalMemoryBytes(), real);
}

// A set of three sections, a -> b -> c, made for this test.
OrderedSections& TestSections() {
  static const char* const kNames[3] = {"a", "b", "c"};
  static const uint32_t kMayFollow[3] = {0b110, 0b100, 0};
  static OrderedSections s(SectionOrder{"test", 3, kNames, kMayFollow});
  return s;
}

TEST(OrderedSections, OrderAndHeldSections) {
  OrderedSections& s = TestSections();
  EXPECT_TRUE(s.OrderAllows(0, 2));
  EXPECT_TRUE(s.OrderAllows(0b011, 2));
  EXPECT_FALSE(s.OrderAllows(0b100, 0));
  EXPECT_FALSE(s.OrderAllows(0b010, 1));  // not reentrant
  EXPECT_EQ(s.Held(), 0u);
  s.Enter(0);
  s.Enter(2);
  EXPECT_EQ(s.Held(), 0b101u);
  s.Leave(2);
  s.Leave(0);
  EXPECT_EQ(s.Held(), 0u);
}

// Waiters that find a section taken spin a while and then sleep: holds far
// shorter than the spin and far longer than it both keep one holder at a
// time, and every waiter gets in.
TEST(OrderedSections, OneHolderAtATimeForShortAndLongHolds) {
  OrderedSections& s = TestSections();
  for (const auto hold : {std::chrono::microseconds(0), std::chrono::microseconds(300)}) {
    constexpr int kThreads = 6, kRounds = 40;
    std::atomic<int> inside{0}, overlaps{0};
    int entries = 0;  // written only under the section
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&] {
        for (int i = 0; i < kRounds; ++i) {
          s.Enter(1);
          if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
          ++entries;
          if (hold.count() > 0) std::this_thread::sleep_for(hold);
          inside.fetch_sub(1);
          s.Leave(1);
        }
      });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(overlaps.load(), 0) << hold.count() << " us holds";
    EXPECT_EQ(entries, kThreads * kRounds) << hold.count() << " us holds";
    EXPECT_EQ(s.Held(), 0u);
  }
}

#ifndef NDEBUG
TEST(OrderedSectionsDeathTest, WrongOrderAborts) {
  EXPECT_DEATH(
      {
        TestSections().Enter(2);
        TestSections().Enter(1);
      },
      "test lock order violated: \"b\" taken while \"c\" is held");
}
#endif

TEST(ScratchFile, CreateWriteReadReserveDelete) {
  std::string folder = PrivateScratchFolder(bwtest::FreshDir("scratch"));
  ASSERT_FALSE(folder.empty());
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  auto a = ScratchFile::Create(folder, "Temp");
  auto b = ScratchFile::Create(folder, "Temp");
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->path(), b->path());
  EXPECT_EQ(a->Reserve(4096, 1 << 20), 1 << 20);
  std::vector<uint8_t> out(5000, 0x5A), in(5000, 0);
  ASSERT_TRUE(a->WriteAt(out.data(), out.size(), 12345));
  ASSERT_TRUE(a->ReadAt(in.data(), in.size(), 12345));
  EXPECT_EQ(in, out);
  EXPECT_FALSE(a->ReadAt(in.data(), in.size(), 1 << 30));  // beyond the end: short
  std::string pa = a->path();
  EXPECT_TRUE(a->CloseAndDelete());
  EXPECT_FALSE(std::filesystem::exists(pa));
  std::string pb = b->path();
  b.reset();  // the destructor deletes too
  EXPECT_FALSE(std::filesystem::exists(pb));
}

TEST(ScratchFile, FolderFallbacksAndRefusals) {
  // Not a folder: the default scratch folder.
  EXPECT_EQ(PrivateScratchFolder("/no/such/folder"), PrivateScratchFolder(""));
  // A folder of ours that others may enter is refused.
  auto base = bwtest::FreshDir("open");
  std::string uid = std::to_string(getuid());
  std::filesystem::create_directory(base / ("brushwerk-" + uid));
  chmod((base / ("brushwerk-" + uid)).c_str(), 0755);
  EXPECT_EQ(PrivateScratchFolder(base), "");
}

TEST(ScratchFile, InjectedFaults) {
  std::string folder = PrivateScratchFolder(bwtest::FreshDir("faults"));
  ScratchFaults f;
  f.create_errno = ENOSPC;
  SetScratchFaults(f);
  errno = 0;
  EXPECT_EQ(ScratchFile::Create(folder, "Temp"), nullptr);
  EXPECT_EQ(errno, ENOSPC);
  f = ScratchFaults{};
  f.reserve_limit = 1000;
  f.write_errno = EIO;
  SetScratchFaults(f);
  auto file = ScratchFile::Create(folder, "Temp");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Reserve(0, 800), 800);
  EXPECT_EQ(file->Reserve(800, 800), 0);
  char byte = 1;
  EXPECT_FALSE(file->WriteAt(&byte, 1, 0));
  ClearScratchFaults();
  EXPECT_TRUE(file->WriteAt(&byte, 1, 0));
}
