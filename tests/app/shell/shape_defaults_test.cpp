#include "app/shell/ShapeDefaultsLoading.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/shell/shell_wiring.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/VXBundle.h"
#include "foundation/VXFlippers.h"
#include "foundation/VXMemMgr.h"
#include "platform/os/endian.h"
#include "support/raw_resource_file.h"
#include "support/test_env.h"

namespace shape_defaults_test {
namespace {

namespace fs = std::filesystem;

class ShapeDefaults : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallResourceFlippers();
    reset_shape_defaults_for_tests();
    const fs::path folder = fs::canonical(bwtest::FreshDir("shape_defaults"));
    FSRef ref;
    ASSERT_EQ(PathToFSRef(TVXStringUTF8(folder.c_str()), &ref), 0);
    ASSERT_EQ(CreateResourceFileInFolder(ref, TVXStringUTF8("Settings"), 0, 0, true), 0);
    path = folder / "Settings";
    file = OpenResourceFileForPath(TVXStringUTF8(path.c_str()), true, true, false);
    ASSERT_GT(file, 0);
  }
  void TearDown() override {
    if (file > 0) CloseResFile(file);
    reset_shape_defaults_for_tests();
  }
  void store_raw(uint32_t type, int16_t id, const std::vector<uint8_t>& bytes) {
    bwtest::StoreRawResource(file, type, id, bytes);
  }
  std::vector<uint8_t> stored_raw() {
    return bwtest::StoredRawResource(file, kShapeSettingsType, 1);
  }
  fs::path path;
  ResFileRefNum file = -1;
};

TEST_F(ShapeDefaults, ARecordOfAnotherSizeIsReplacedByTheDefaults) {
  store_raw(kShapeSettingsType, 1, std::vector<uint8_t>(60, 0x11));
  const DefaultShapeAttributes before = default_shape_attributes();
  const ResFileRefNum current = CurResFile();
  load_shape_defaults_from(file);
  EXPECT_EQ(CurResFile(), current);
  const std::vector<uint8_t> disk = stored_raw();
  ASSERT_EQ(disk.size(), kShapeSettingsSize);
  // Big-endian on disk.
  EXPECT_EQ(bw::platform::LoadBE32(disk.data()), 10u);
  EXPECT_EQ(bw::platform::LoadBE32(disk.data() + 8), 0x6060FFu);
  EXPECT_EQ(bw::platform::LoadBE32(disk.data() + 32), 0xFFFFFFFFu);
  EXPECT_EQ(bw::platform::LoadBE32(disk.data() + 40), 0x70000u);
  EXPECT_EQ(bw::platform::LoadBE16(disk.data() + 48), 1u);
  EXPECT_EQ(bw::platform::LoadBE32(disk.data() + 56), 0x140000u);
  EXPECT_EQ(shape_settings().i32(44), 3 << 16);
  // The attributes are not changed by the replacement.
  EXPECT_EQ(default_shape_attributes().flags, before.flags);
  EXPECT_EQ(default_shape_attributes().values, before.values);
}

TEST_F(ShapeDefaults, AMissingRecordIsOnDiskBeforeTheFileIsClosed) {
  load_shape_defaults_from(file);
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(bytes.find("SHPF"), std::string::npos);
}

TEST_F(ShapeDefaults, AStoredRecordSetsTheAttributes) {
  ShapeSettings r;
  build_default_shape_settings(r);
  r.set_i32(4, int32_t(0x01B00000u));  // bits 20-25: 27, cleared; bit 1 set for want of 1 and 2
  r.set_i32(24, 5);
  r.set_i32(36, 9);
  r.set_i16(48, 4);
  r.set_i16(50, 3);
  r.set_i16(52, 2);
  std::vector<uint8_t> disk(r.bytes(), r.bytes() + kShapeSettingsSize);
  RunResourceFlipper(kShapeSettingsType, 1, disk.data(), uint32_t(disk.size()), true);
  store_raw(kShapeSettingsType, 1, disk);
  load_shape_defaults_from(file);
  const DefaultShapeAttributes& a = default_shape_attributes();
  EXPECT_EQ(a.flags, 2);
  EXPECT_EQ(a.values[0], 5);
  EXPECT_EQ(a.values[3], 9);
  EXPECT_EQ(a.values[4], 7 << 16);
  EXPECT_EQ(a.count, 4);
  EXPECT_EQ(a.packed, 2 * 16 + 3);
  EXPECT_EQ(shape_settings().i32(24), 5);
  EXPECT_EQ(stored_raw(), disk);
}

TEST(ShapeFlags, FieldsOfTwentySixOrMoreAreCleared) {
  struct Case {
    uint32_t stored, flags;
  } cases[] = {
      {0x4u, 0x4u},                // bit 2 alone stays
      {0x0u, 0x2u},                // neither: bit 1
      {0x01900004u, 0x01900004u},  // bits 20-25: 25 kept
      {0x03F00006u, 0x00000006u},  // 63 cleared
      {0x64000002u, 0x64000002u},  // bits 26-31: 25 kept
      {0x68900002u, 0x00900002u},  // 26 cleared, the fill's 9 kept
  };
  for (const Case& c : cases)
    EXPECT_EQ(uint32_t(cleaned_shape_flags(int32_t(c.stored))), c.flags) << std::hex << c.stored;
}

TEST_F(ShapeDefaults, AResourceIsLoadedOnlyWhenTheTileMemoryHasRoom) {
  store_raw(0x50494354, 7, std::vector<uint8_t>(4096, 0x5A));  // 'PICT'
  UseResFile(file);
  bw::platform::Handle h = load_resource_with_memory_check(0x50494354, 7);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(bw::platform::GetHandleSize(h), 4096);
  EXPECT_EQ(uint8_t((*h)[100]), 0x5A);
  ReleaseResource(h);
  EXPECT_EQ(load_resource_with_memory_check(0x50494354, 8), nullptr);
}

}  // namespace
}  // namespace shape_defaults_test
