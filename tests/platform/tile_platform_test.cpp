// The tile store's platform pieces: physical memory, the named sections and
// the scratch file.
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include "platform/locks.h"
#include "platform/scratch_file.h"
#include "platform/sysinfo.h"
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

TEST(TileSections, OrderTable) {
  auto bit = [](TileSection s) { return 1u << int(s); };
  struct Case {
    uint32_t held;
    TileSection next;
    bool allowed;
  } cases[] = {
      {0, TileSection::File, true},
      {bit(TileSection::Load), TileSection::Slot, true},
      {bit(TileSection::Load), TileSection::Attach, true},
      {bit(TileSection::Load) | bit(TileSection::Slot), TileSection::List, true},
      {bit(TileSection::Load) | bit(TileSection::Slot) | bit(TileSection::List), TileSection::File,
       true},
      {bit(TileSection::Attach), TileSection::File, true},
      {bit(TileSection::Slot), TileSection::Attach, false},
      {bit(TileSection::List), TileSection::Load, false},
      {bit(TileSection::File), TileSection::List, false},
      {bit(TileSection::List), TileSection::List, false},  // not reentrant
  };
  for (const Case& c : cases)
    EXPECT_EQ(SectionOrderAllows(c.held, c.next), c.allowed)
        << c.held << " then " << TileSectionName(c.next);
}

TEST(TileSections, HeldSectionsAreTracked) {
  EXPECT_EQ(HeldSections(), 0u);
  {
    SectionLock load(TileSection::Load);
    SectionLock slot(TileSection::Slot);
    EXPECT_TRUE(HoldsSection(TileSection::Load));
    EXPECT_TRUE(HoldsSection(TileSection::Slot));
    slot.Unlock();
    EXPECT_FALSE(HoldsSection(TileSection::Slot));
  }
  EXPECT_EQ(HeldSections(), 0u);
}

#ifndef NDEBUG
TEST(TileSectionsDeathTest, WrongOrderAborts) {
  EXPECT_DEATH(
      {
        SectionLock file(TileSection::File);
        SectionLock list(TileSection::List);
      },
      "\"list\" taken while \"file\" is held");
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
