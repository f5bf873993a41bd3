#include "foundation/VXVolume.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "foundation/VXFile.h"
#include "platform/os/volumes.h"
#include "support/test_env.h"

namespace {

// Two volumes: "Work" (modern, 64-bit counts) and "Floppy" (classic
// allocation-block information only).
class FakeVolumeTable : public IVXVolumeTable {
 public:
  std::map<int16_t, TVXVolumeParameters> volumes;
  std::map<int16_t, std::string> mounts;

  FakeVolumeTable() {
    TVXVolumeParameters work;
    work.hasByteCounts = true;
    work.totalBytes = 1ull << 40;
    work.freeBytes = 1ull << 38;
    work.name = "Work";
    volumes[-1] = work;
    mounts[-1] = "/";
    TVXVolumeParameters floppy;
    floppy.allocationBlockSize = 512;
    floppy.allocationBlocks = 1000;
    floppy.freeAllocationBlocks = 200;
    floppy.name = "Floppy";
    volumes[-2] = floppy;
    mounts[-2] = "/media/floppy";
  }
  int16_t RefNumOfIndex(int16_t index, int16_t* vRefNum) override {
    if (!volumes.count(int16_t(-index))) return kVXNoSuchVolumeErr;
    *vRefNum = int16_t(-index);
    return 0;
  }
  int16_t RefNumOfName(const TVXStringUTF8& name, int16_t* vRefNum) override {
    for (auto& [ref, p] : volumes) {
      TVXStringUTF8 candidate;
      candidate.SetUTF8((p.name + ":").c_str());
      if (candidate.EqualsIgnoreCase(name)) {
        *vRefNum = ref;
        return 0;
      }
    }
    return kVXNoSuchVolumeErr;
  }
  int16_t RefNumOfPath(const std::string& path, int16_t* vRefNum) override {
    *vRefNum = path.rfind("/media/floppy", 0) == 0 ? -2 : -1;
    return 0;
  }
  int16_t GetParameters(int16_t vRefNum, TVXVolumeParameters* out) override {
    if (!volumes.count(vRefNum)) return kVXNoSuchVolumeErr;
    *out = volumes[vRefNum];
    return 0;
  }
  int16_t GetMountPoint(int16_t vRefNum, std::string* out) override {
    if (!mounts.count(vRefNum)) return kVXNoSuchVolumeErr;
    *out = mounts[vRefNum];
    return 0;
  }
};

class FakeVolumes : public ::testing::Test {
 protected:
  FakeVolumeTable table;
  void SetUp() override { set_volume_table_for_tests(&table); }
  void TearDown() override { set_volume_table_for_tests(nullptr); }
};

TEST_F(FakeVolumes, ClassicAllocationBlocksGiveByteCounts) {
  auto v = NewVolume();
  ASSERT_EQ(FillVolumeInfo(*v, -2), kVXNoErr);
  EXPECT_EQ(v->GetTotalBytes(), 512000u);
  EXPECT_EQ(v->GetFreeBytes(), 102400u);
  EXPECT_EQ(v->GetUsedBytes(), 409600u);
  EXPECT_TRUE(v->GetName() == TVXStringUTF8("Floppy"));
}

TEST_F(FakeVolumes, AttributeBits) {
  struct {
    uint32_t attributes;
    bool locked, hardware, foreign;
  } cases[] = {
      {0, false, false, false},
      {kVXVolumeSoftwareLockBit, true, false, false},
      {kVXVolumeHardwareLockBit, true, true, false},
      {kVXVolumeForeignBit, false, false, true},
  };
  for (const auto& c : cases) {
    table.volumes[-1].attributes = c.attributes;
    auto v = NewVolume();
    ASSERT_EQ(FillVolumeInfo(*v, -1), kVXNoErr);
    EXPECT_EQ(v->IsLocked(), c.locked) << c.attributes;
    EXPECT_EQ(v->IsHardwareLocked(), c.hardware) << c.attributes;
    EXPECT_EQ(v->IsForeignFileSystem(), c.foreign) << c.attributes;
    EXPECT_EQ(v->GetFlag(), 0);
  }
}

TEST_F(FakeVolumes, FailedLookupLeavesTheVolumeCleared) {
  auto v = NewVolume();
  ASSERT_EQ(FillVolumeInfo(*v, -1), kVXNoErr);
  EXPECT_NE(FillVolumeInfo(*v, -9), kVXNoErr);
  EXPECT_EQ(v->GetTotalBytes(), 0u);
  EXPECT_EQ(v->GetName().Length(), 0u);
}

TEST_F(FakeVolumes, InitFromNameWithOrWithoutColon) {
  auto a = NewVolume();
  auto b = NewVolume();
  ASSERT_EQ(a->InitFromName(TVXStringUTF8("Floppy")), kVXNoErr);
  ASSERT_EQ(b->InitFromName(TVXStringUTF8("floppy:")), kVXNoErr);
  EXPECT_EQ(a->GetTotalBytes(), 512000u);
  EXPECT_EQ(b->GetTotalBytes(), 512000u);
  EXPECT_NE(NewVolume()->InitFromName(TVXStringUTF8("Nope")), kVXNoErr);
}

TEST_F(FakeVolumes, IteratorVisitsEachVolumeThenStops) {
  auto it = NewVolumeIterator();
  auto v = NewVolume();
  EXPECT_TRUE(it->HasCurrent());
  ASSERT_EQ(it->First(*v), kVXNoErr);
  EXPECT_TRUE(v->GetName() == TVXStringUTF8("Work"));
  ASSERT_EQ(it->Next(*v), kVXNoErr);
  EXPECT_TRUE(v->GetName() == TVXStringUTF8("Floppy"));
  EXPECT_TRUE(it->HasCurrent());
  EXPECT_NE(it->Next(*v), kVXNoErr);
  EXPECT_FALSE(it->HasCurrent());
  ASSERT_EQ(it->First(*v), kVXNoErr) << "First starts over";
  EXPECT_TRUE(v->GetName() == TVXStringUTF8("Work"));
}

TEST(Volumes, MountTableIteratorReturnsEveryMount) {
  const size_t mounts = bw::platform::ListMountedVolumes().size();
  ASSERT_GT(mounts, 0u);
  auto it = NewVolumeIterator();
  auto v = NewVolume();
  size_t seen = 0;
  for (VXStatus s = it->First(*v); s == kVXNoErr; s = it->Next(*v)) ++seen;
  EXPECT_EQ(seen, mounts);
  EXPECT_FALSE(it->HasCurrent());
}

TEST(Volumes, VolumeOfAFileHasSpaceAndAName) {
  const auto dir = bwtest::FreshDir("volume");
  std::ofstream(dir / "f.txt") << "x";
  TVXFileHolder file;
  CreateVXFile(&file);
  TVXStringUTF8 path;
  path.SetUTF8((dir / "f.txt").c_str());
  ASSERT_EQ(file->SetFullPath(path, false), kVXNoErr);
  auto v = NewVolume();
  ASSERT_EQ(v->InitFromFile(*file), kVXNoErr);
  EXPECT_GT(v->GetTotalBytes(), 0u);
  EXPECT_EQ(v->GetUsedBytes(), v->GetTotalBytes() - v->GetFreeBytes());
  EXPECT_GT(v->GetName().Length(), 0u);

  uint64_t free = 0;
  EXPECT_EQ(GetVolumeFreeSpaceOfPath(dir.string(), free), kVXNoErr);
  EXPECT_NE(GetVolumeFreeSpaceOfPath((dir / "missing").string(), free), kVXNoErr);
}

TEST(Volumes, MountInfoPointsAreUnescapedAndNativeTypesKnown) {
  for (const auto& v : bw::platform::ListMountedVolumes()) {
    EXPECT_EQ(v.mountPoint.find("\\040"), std::string::npos);
    EXPECT_FALSE(v.mountPoint.empty());
  }
  EXPECT_TRUE(bw::platform::IsNativeFileSystem("ext4"));
  EXPECT_TRUE(bw::platform::IsNativeFileSystem("tmpfs"));
  EXPECT_FALSE(bw::platform::IsNativeFileSystem("nfs"));
  EXPECT_FALSE(bw::platform::IsNativeFileSystem("vfat"));
}

TEST(Volumes, MountPointOfAPathIsThatOfItsVolume) {
  // From one reading of the mounts, the answer of the two calls it replaces:
  // every mount point (each its own volume's root), folders below them and
  // an item that does not exist.
  IVXVolumeTable& table = GetVolumeTable();
  std::vector<std::string> paths{"/", bwtest::FreshDir("mount-point").string(), "/no/such/item"};
  for (const auto& v : bw::platform::ListMountedVolumes()) paths.push_back(v.mountPoint);
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    int16_t vRefNum = 0;
    std::string expected;
    int16_t expected_err = table.RefNumOfPath(path, &vRefNum);
    if (expected_err == 0) expected_err = table.GetMountPoint(vRefNum, &expected);
    std::string got;
    EXPECT_EQ(table.MountPointOfPath(path, &got), expected_err);
    EXPECT_EQ(got, expected);
  }
}

}  // namespace
