#include "app/services/ResourceFileHelpers.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/VXMemMgr.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/memory.h"
#include "platform/os/paths.h"
#include "platform/os/save_file.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
namespace bp = bw::platform;

namespace {

constexpr uint32_t kType = 0x54455354;  // 'TEST'

class ResourceFileHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::canonical(bwtest::FreshDir("resource_helpers"));
    path_ = (dir_ / "Library").string();
    ASSERT_TRUE(create_resource_file(TVXStringUTF8(path_.c_str()), 0x4B345344, 0x515A5043));
    file_ = open_resource_file(TVXStringUTF8(path_.c_str()), true);
    ASSERT_GT(file_, 0);
  }
  void TearDown() override {
    if (file_ > 0) CloseResFile(file_);
  }
  fs::path dir_;
  std::string path_;
  int16_t file_ = -1;
};

TEST_F(ResourceFileHelpers, OpeningTwiceGivesTheSameReference) {
  EXPECT_EQ(open_resource_file(TVXStringUTF8(path_.c_str()), true), file_);
  EXPECT_EQ(open_resource_file_at(TVXStringUTF8(path_.c_str()), kResourceReadOnly, true, false),
            file_);
  EXPECT_FALSE(create_resource_file(TVXStringUTF8(path_.c_str()), 0, 0));  // exists
  EXPECT_EQ(open_resource_file(TVXStringUTF8((dir_ / "missing").c_str()), false), -1);
}

TEST_F(ResourceFileHelpers, WritingPicksIdsRefusesOrReplacesAndKeepsTheCurrentFile) {
  const int16_t current = CurResFile();
  bp::Handle h = bp::NewHandle(4);
  std::memcpy(*h, "abcd", 4);
  int16_t id = -1;
  ASSERT_TRUE(write_resource(file_, &h, kType, &id, "first", false));
  EXPECT_EQ(h, nullptr);
  EXPECT_GE(id, 0);
  int16_t second_id = -1;
  ASSERT_TRUE(write_resource_bytes(file_, 2, "xy", kType, &second_id, "second", false));
  EXPECT_NE(second_id, id);
  EXPECT_EQ(count_resources(file_, kType), 2);

  // An existing (type, id) without replace: false, nothing written, the
  // caller keeps the handle.
  bp::Handle other = bp::NewHandle(1);
  **other = 'z';
  EXPECT_FALSE(write_resource(file_, &other, kType, &id, "other", false));
  ASSERT_NE(other, nullptr);
  bp::DisposeHandle(other);
  EXPECT_EQ(CurResFile(), current);
  char out[8] = {};
  std::string name;
  ASSERT_TRUE(read_resource_by_id(file_, 4, out, kType, id, &name));
  EXPECT_EQ(std::string(out, 4), "abcd");
  EXPECT_EQ(name, "first");

  ASSERT_TRUE(write_resource_bytes(file_, 3, "new", kType, &id, "first", true));
  EXPECT_EQ(count_resources(file_, kType), 2);
  EXPECT_TRUE(read_named_resource(file_, 3, out, kType, "first"));
  EXPECT_EQ(std::string(out, 3), "new");
  EXPECT_EQ(CurResFile(), current);

  // A shorter resource than asked for is copied whole, the rest zeroed.
  std::memset(out, 0x55, sizeof out);
  EXPECT_FALSE(read_resource_by_id(file_, 6, out, kType, second_id));
  EXPECT_EQ(std::string(out, 6), std::string("xy\0\0\0\0", 6));
  EXPECT_EQ(out[6], 0x55);
  EXPECT_FALSE(read_resource_by_id(file_, 1, out, kType, 9999));
  EXPECT_FALSE(read_resource_by_id(-1, 1, out, kType, id));
  EXPECT_FALSE(write_resource_bytes(-1, 1, "a", kType, &id, "", true));
  EXPECT_EQ(count_resources(-1, kType), 0);

  // What was written is on disk.
  CloseResFile(file_);
  file_ = open_resource_file(TVXStringUTF8(path_.c_str()), false);
  EXPECT_TRUE(read_named_resource(file_, 3, out, kType, "first"));
  EXPECT_EQ(std::string(out, 3), "new");
}

uint8_t refuse_everything(void*, uint32_t, uintptr_t) {
  return 2;
}

// The new resource is made before the old one goes: a replacement that
// cannot have its memory leaves the stored one as it was.
TEST_F(ResourceFileHelpers, AReplacementWithoutMemoryKeepsTheStoredResource) {
  int16_t id = -1;
  ASSERT_TRUE(write_resource_bytes(file_, 4, "abcd", kType, &id, "kept", false));
  const std::string large(200000, 'z');
  VXMemMgr::SetTemporaryMemoryFallback(false);
  VXMemMgr::SetAllocationFilter(&refuse_everything, 0);
  const bool replaced =
      write_resource_bytes(file_, uint32_t(large.size()), large.data(), kType, &id, "kept", true);
  VXMemMgr::reset_for_tests();
  EXPECT_FALSE(replaced);
  char out[4] = {};
  ASSERT_TRUE(read_resource_by_id(file_, 4, out, kType, id));
  EXPECT_EQ(std::string(out, 4), "abcd");
}

// A write that fails on the way (a full disk) leaves the file on disk as it
// was, byte for byte, whether the resource is written over in its place
// (same size) or replaced by a larger one; once the disk has room the next
// write stores it.
TEST_F(ResourceFileHelpers, AFailedWriteLeavesTheStoredFileWhole) {
  int16_t id = 7;
  ASSERT_TRUE(write_resource_bytes(file_, 4, "abcd", kType, &id, "kept", false));
  std::string before;
  ASSERT_TRUE(bp::ReadWholeFile(path_, &before));
  TVXResourceMap* map = ResourceMapOf(file_);
  ASSERT_NE(map, nullptr);
  const std::string larger(5000, 'q');
  struct Case {
    const char* bytes;
    uint32_t size;
  };
  for (const bool sync : {false, true}) {
    for (const Case c : {Case{"wxyz", 4}, Case{larger.data(), uint32_t(larger.size())}}) {
      // A full disk while writing, or a sync that fails once all is written.
      bp::SaveFaults faults;
      if (!sync) faults.write_errno = ENOSPC;
      bp::SetSaveFaults(faults);
      if (sync) bp::set_atomic_write_sync_errno_for_tests(EIO);
      EXPECT_FALSE(put_resource_bytes(map, kType, id, TVXString255("kept"), c.bytes, c.size));
      bp::set_atomic_write_sync_errno_for_tests(0);
      bp::ClearSaveFaults();
      std::string after;
      ASSERT_TRUE(bp::ReadWholeFile(path_, &after));
      EXPECT_EQ(after, before) << c.size << (sync ? " sync" : " write");
      for (const fs::directory_entry& e : fs::directory_iterator(dir_))
        EXPECT_EQ(e.path().filename(), "Library") << "a temporary was left behind";
    }
  }
  ASSERT_TRUE(put_resource_bytes(map, kType, id, TVXString255("kept"), "wxyz", 4));
  CloseResFile(file_);
  file_ = open_resource_file(TVXStringUTF8(path_.c_str()), false);
  char out[4] = {};
  ASSERT_TRUE(read_resource_by_id(file_, 4, out, kType, id));
  EXPECT_EQ(std::string(out, 4), "wxyz");
}

TEST(PathAndStringHelpers, ParentsPascalStringsAndSignedOrder) {
  std::wstring parent;
  EXPECT_TRUE(parent_path(L"/a/b/c/", &parent));
  EXPECT_EQ(parent, L"/a/b");
  EXPECT_FALSE(parent_path(L"/a", &parent));
  EXPECT_FALSE(parent_path(L"name", &parent));
  EXPECT_EQ(display_path(L"/x/y"), L"/x/y");

  unsigned char p[256];
  std_string_to_pstring(std::string(300, 'q'), p);
  EXPECT_EQ(p[0], 255);

  // "\xE9t\xE9" (a byte of 128 or more first) ranks before "Apple".
  const uint8_t block[] = {3, 0xE9, 't', 0xE9, 5, 'A', 'p', 'p', 'l', 'e', 2, 'A', 'p', 9, 'x'};
  EXPECT_FALSE(pstring_block_greater(block, sizeof block, 0, 4));
  EXPECT_TRUE(pstring_block_greater(block, sizeof block, 4, 0));
  EXPECT_TRUE(pstring_block_greater(block, sizeof block, 4, 10));  // longer after shorter
  EXPECT_FALSE(pstring_block_greater(block, sizeof block, 4, 4));
  // A string running past the block reads as empty.
  EXPECT_TRUE(pstring_block_greater(block, sizeof block, 10, 13));
  EXPECT_FALSE(pstring_block_greater(block, sizeof block, 13, 10));
}

TEST(PathAndStringHelpers, BundleResourceFiles) {
  const fs::path dir = bwtest::FreshDir("bundle_helpers");
  fs::create_directories(dir / "scripts");
  bwtest::WriteFileBytes(dir / "a.txt", "x");
  const char* was = std::getenv("BRUSHWERK_RESOURCES");
  const std::string saved = was != nullptr ? was : "";
  setenv("BRUSHWERK_RESOURCES", dir.c_str(), 1);
  std::string path;
  EXPECT_TRUE(bundle_resource_file("a.txt", &path));
  EXPECT_EQ(fs::path(path).filename(), "a.txt");
  EXPECT_TRUE(bundle_resource_file("scripts", &path));
  EXPECT_EQ(path.back(), '/');
  EXPECT_FALSE(bundle_resource_file("none", &path));
  if (was != nullptr)
    setenv("BRUSHWERK_RESOURCES", saved.c_str(), 1);
  else
    unsetenv("BRUSHWERK_RESOURCES");
}

}  // namespace
