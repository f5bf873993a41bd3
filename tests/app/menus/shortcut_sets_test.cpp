// Shortcut sets stored as resources, byte by byte, and their text form.
#include "app/menus/ShortcutSets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/menus/MenuModel.h"
#include "app/menus/menus_wiring.h"
#include "app/services/ResourceFileHelpers.h"
#include "foundation/VXFlippers.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/finderinfo.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;
using namespace Quarn::Brushwerk::Menus;

constexpr uint32_t kNew = 0x0300004E;  // Command-Shift-N

class ShortcutSetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_menus_for_tests();
    InstallResourceFlippers();  // as start-up does
    dir_ = fs::canonical(bwtest::FreshDir("shortcut_sets"));
    path_ = (dir_ / "Workspace").string();
    ASSERT_TRUE(create_resource_file(TVXStringUTF8(path_.c_str()), 0x4B345344, 0x515A5043));
    file_ = open_resource_file(TVXStringUTF8(path_.c_str()), true);
    ASSERT_GT(file_, 0);
    add_shortcut_table("Main");
  }
  void TearDown() override {
    if (file_ > 0) CloseResFile(file_);
    reset_menus_for_tests();
  }
  // The stored bytes, as the file holds them.
  std::vector<uint8_t> stored(uint32_t type, int16_t id, std::string* name = nullptr) {
    std::vector<uint8_t> bytes(kShortcutEntrySize * 4 + 1);
    read_resource_by_id(file_, uint32_t(bytes.size()), bytes.data(), type, id, name);
    return bytes;
  }
  const ShortcutTable& table() { return *GetMenuModel().current_table; }
  fs::path dir_;
  std::string path_;
  int16_t file_ = -1;
};

TEST_F(ShortcutSetsTest, SetsAreStoredWithTheirByteOrders) {
  register_shortcut(kNew, "MenuFile|New");
  ASSERT_TRUE(save_factory_shortcuts(file_));
  std::string name;
  const std::vector<uint8_t> set = stored(kShortcutSetType, 1, &name);
  EXPECT_STREQ(reinterpret_cast<const char*>(set.data()), "MenuFile|New");
  EXPECT_EQ(std::vector<uint8_t>(set.begin() + 64, set.begin() + 68),
            (std::vector<uint8_t>{0x03, 0x00, 0x00, 0x4E}));
  EXPECT_EQ(name, "Factory Shortcuts");
  const std::vector<uint8_t> factory = stored(kFactoryShortcutsType, 1, &name);
  EXPECT_EQ(name, "Factory");
  uint32_t host = 0;
  std::memcpy(&host, factory.data() + 64, 4);
  EXPECT_EQ(host, kNew);
  EXPECT_EQ(std::memcmp(factory.data(), set.data(), 64), 0);

  // Read back through the flipper, both give the table they came from.
  remove_shortcut(kNew);
  ASSERT_TRUE(load_shortcut_set(file_, 1));
  EXPECT_EQ(table(), (ShortcutTable{{kNew, "MenuFile|New"}}));
  remove_shortcut(kNew);
  ASSERT_TRUE(load_factory_shortcuts(file_));
  EXPECT_EQ(table(), (ShortcutTable{{kNew, "MenuFile|New"}}));

  // A later factory set leaves the user's 'SCKT' 1 alone.
  register_shortcut(0x01000041, "MenuFile|Open");
  ASSERT_TRUE(save_factory_shortcuts(file_));
  ASSERT_TRUE(load_shortcut_set(file_, 1));
  EXPECT_EQ(table(), (ShortcutTable{{kNew, "MenuFile|New"}}));
}

// A stored key that fills its 64 bytes with no NUL is read as the 63 bytes a
// save keeps: loading and saving it again changes nothing.
TEST_F(ShortcutSetsTest, AKeyWithoutItsNulLoadsAsItIsSaved) {
  std::vector<uint8_t> entry(kShortcutEntrySize, 'k');
  const uint8_t code[] = {0x03, 0x00, 0x00, 0x4E};  // kNew, big-endian as stored
  std::memcpy(entry.data() + 64, code, sizeof code);
  int16_t id = 3;
  ASSERT_TRUE(write_resource_bytes(file_, uint32_t(entry.size()), entry.data(), kShortcutSetType,
                                   &id, "long", true));
  ASSERT_TRUE(load_shortcut_set(file_, 3));
  ASSERT_EQ(table().size(), 1u);
  const std::string loaded = table().begin()->second;
  EXPECT_EQ(loaded, std::string(63, 'k'));
  ASSERT_TRUE(save_shortcut_set(file_, 3));
  ASSERT_TRUE(load_shortcut_set(file_, 3));
  EXPECT_EQ(table().begin()->second, loaded);
}

TEST_F(ShortcutSetsTest, MissingSetsAndEmptyTablesChangeNothing) {
  register_shortcut(kNew, "MenuFile|New");
  EXPECT_FALSE(load_shortcut_set(file_, 7));
  EXPECT_FALSE(load_current_shortcut_set(file_));
  EXPECT_FALSE(load_factory_shortcuts(file_));
  EXPECT_EQ(table(), (ShortcutTable{{kNew, "MenuFile|New"}}));
  ASSERT_TRUE(save_shortcut_set(file_, 5));

  add_shortcut_table("Main");
  EXPECT_FALSE(save_shortcut_set(file_, 5));
  EXPECT_FALSE(save_factory_shortcuts(file_));
  ASSERT_TRUE(load_shortcut_set(file_, 5));
  EXPECT_EQ(table(), (ShortcutTable{{kNew, "MenuFile|New"}}));

  // The current set is named by 'SCKS' 1.
  ASSERT_TRUE(save_current_shortcut_set_id(file_, 5));
  add_shortcut_table("Main");
  ASSERT_TRUE(load_current_shortcut_set(file_));
  EXPECT_EQ(table(), (ShortcutTable{{kNew, "MenuFile|New"}}));
  EXPECT_EQ(stored(kCurrentShortcutSetType, 1)[1], 5);

  remove_all_shortcut_sets(file_);
  EXPECT_FALSE(load_shortcut_set(file_, 5));
}

TEST_F(ShortcutSetsTest, AnImportedFileBecomesANewSetOfItsType) {
  const std::string text = (dir_ / "set.txt").string();
  register_shortcut(kNew, "MenuFile|New");
  ASSERT_TRUE(export_shortcut_set(text));
  {
    std::ifstream in(text, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "MenuFile|New,50331726\r");
  }
  bw::platform::FinderInfo info;
  ASSERT_EQ(bw::platform::ReadFinderInfo(text, &info), 0);
  EXPECT_EQ(info.type, kShortcutFileType);
  EXPECT_EQ(info.creator, kShortcutFileCreator);

  add_shortcut_table("Main");
  const int16_t id = import_shortcut_set(file_, text, "Mine");
  ASSERT_GT(id, 0);
  EXPECT_EQ(table(), (ShortcutTable{{kNew, "MenuFile|New"}}));
  std::string name;
  stored(kShortcutSetType, id, &name);
  EXPECT_EQ(name, "Mine");

  // A file with no shortcut line keeps the table and stores nothing.
  {
    std::ofstream out(text, std::ios::binary);
    out << "no shortcut\r";
  }
  EXPECT_EQ(import_shortcut_set(file_, text, "Broken"), -1);
  EXPECT_EQ(import_shortcut_set(file_, text, ""), -1);
  EXPECT_EQ(table(), (ShortcutTable{{kNew, "MenuFile|New"}}));
}

}  // namespace
