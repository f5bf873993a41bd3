#include "app/palettes/PaletteBuilder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "foundation/TVXResourceMap.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/toolbox/window.h"
#include "support/raw_resource_file.h"

namespace {

namespace pf = bw::platform;

class PaletteBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dispose_legacy_palettes();
    path_ = (std::filesystem::temp_directory_path() /
             ("palette_builder_" + std::to_string(getpid()) + ".rsrc"))
                .string();
    std::filesystem::remove(path_);
    bwtest::MakeRawResourceFile(path_, {});
    file_ = OpenResFileAtPath(TVXStringUTF8(path_.c_str()), kResPermReadWrite, true);
    ASSERT_GT(file_, 0);
  }
  void TearDown() override {
    CloseResFile(file_);
    std::filesystem::remove(path_);
    dispose_legacy_palettes();
    pf::reset_windows_for_tests();
  }
  legacy_palette* Palette(const char* name, int16_t id, int16_t state_id = 0) {
    Result<legacy_palette*> made =
        find_or_add_palette(name, PaletteItem{{40, 40, 200, 240}, name, 200, 160}, id, state_id,
                            kEmptyDrawerSecondHeight, 0);
    EXPECT_TRUE(made.ok()) << made.status().detail;
    return made.ok() ? made.value() : nullptr;
  }
  std::vector<uint8_t> Stored(int16_t id) {
    return bwtest::StoredRawResource(file_, kCompiledPaletteType, id);
  }
  int Count(uint32_t type) { return ResourceMapOf(file_)->CountOf(type); }

  std::string path_;
  ResFileRefNum file_ = 0;
};

TEST_F(PaletteBuilderTest, PackSizesAddUpAndOneResourceIsKept) {
  legacy_palette* empty = Palette("Empty", 40);
  ASSERT_NE(empty, nullptr);
  ASSERT_TRUE(pack_palette(empty, file_, 1).ok());
  EXPECT_EQ(Stored(40).size(), 146u);

  legacy_palette* p = Palette("Two", 41);
  ASSERT_TRUE(new_palette_object(p, nullptr, 4, 1, PaletteItem{{0, 0, 10, 10}, "a", 0, 0}).ok());
  ASSERT_TRUE(new_palette_object(p, nullptr, 8, 2, PaletteItem{{0, 0, 10, 10}, "b", 0, 0}).ok());
  Result<compiled_palette_state*> state =
      find_or_add_state(p, "page", PaletteItem{{0, 0, 10, 10}, "page", 100, 80}, 3, 0);
  ASSERT_TRUE(state.ok());
  ASSERT_TRUE(new_radio_group(p, state.value(), 0).ok());
  EXPECT_EQ(palette_pack_size(*p->content), 794u);
  ASSERT_TRUE(pack_palette(p, file_, 1).ok());
  ASSERT_TRUE(pack_palette(p, file_, 1).ok());
  const std::vector<uint8_t> stored = Stored(41);
  EXPECT_EQ(stored.size(), 794u);
  EXPECT_EQ(Count(kCompiledPaletteType), 2);
  // What was packed reads back; read and packed again it stays the same
  // bytes. (Reading clears the layout-pending byte and gives objects
  // without anchors their fixed left and top edges.)
  EXPECT_EQ(stored[10], 1);
  Result<std::unique_ptr<compiled_palette>> read = read_compiled_palette(stored);
  ASSERT_TRUE(read.ok());
  const std::vector<uint8_t> once = pack_compiled_palette(*read.value());
  Result<std::unique_ptr<compiled_palette>> again = read_compiled_palette(once);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(pack_compiled_palette(*again.value()), once);
  EXPECT_EQ(read.value()->states.size(), 1u);
}

TEST_F(PaletteBuilderTest, NamesAndIdsMustAgree) {
  legacy_palette* p = Palette("Tools", 42);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(find_palette_by_name("Tools"), p);
  EXPECT_EQ(find_palette_by_name("tools"), nullptr);
  Result<legacy_palette*> other =
      find_or_add_palette("Tools", PaletteItem{{0, 0, 1, 1}, "Tools", 1, 1}, 43, 0, 0, 0);
  ASSERT_FALSE(other.ok());
  EXPECT_EQ(other.status().detail, "palette names and numbers don't match");
  EXPECT_EQ(get_palette_record(43), nullptr);

  // The same name and id again empties it (state id 0) and marks its layout.
  ASSERT_TRUE(new_palette_object(p, nullptr, 12, 1, PaletteItem{{0, 0, 10, 10}, "b", 0, 0}).ok());
  EXPECT_EQ(Palette("Tools", 42), p);
  EXPECT_TRUE(p->content->objects.empty());
  EXPECT_EQ(p->content->header.bytes_10[0], 1);

  // Unnamed palettes are never found by name.
  legacy_palette* first = Palette("Drawer", kUnnamedPaletteId);
  legacy_palette* second = Palette("Drawer", kUnnamedPaletteId);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
}

// Storing a record far past the table's end fills the gap with empty
// entries and replaces nothing; storing over an entry hands the old record
// back, out of the table and the records' order.
TEST_F(PaletteBuilderTest, SettingARecordGrowsTheTableAndHandsBackTheOneReplaced) {
  legacy_palette* tools = Palette("Tools", 6);
  ASSERT_NE(tools, nullptr);
  auto far = std::make_unique<legacy_palette>();
  legacy_palette* far_record = far.get();
  EXPECT_EQ(set_palette_record(40, std::move(far)), nullptr);
  EXPECT_EQ(legacy_palette_table_size(), 41);
  EXPECT_EQ(get_palette_record(40), far_record);
  EXPECT_EQ(far_record->id, 40);
  for (int16_t id : {7, 20, 39}) EXPECT_EQ(get_palette_record(id), nullptr) << id;
  EXPECT_EQ(get_palette_record(41), nullptr) << "the table's size";

  std::unique_ptr<legacy_palette> replaced = set_palette_record(6, nullptr);
  EXPECT_EQ(replaced.get(), tools);
  EXPECT_EQ(get_palette_record(6), nullptr);
  const std::vector<legacy_palette*>& order = legacy_palette_list();
  EXPECT_EQ(std::find(order.begin(), order.end(), tools), order.end());
  EXPECT_NE(std::find(order.begin(), order.end(), far_record), order.end());
  replaced = set_palette_record(0, std::move(replaced));
  EXPECT_EQ(replaced.get(), tools) << "no id 0: handed back";
  pf::DisposeWindow(replaced->window);
}

TEST_F(PaletteBuilderTest, StatesAreReplacedByNameAndId) {
  legacy_palette* p = Palette("Paged", 44);
  const PaletteItem item{{0, 0, 10, 10}, "one", 100, 50};
  compiled_palette_state* one = find_or_add_state(p, "one", item, 1, 0).value();
  compiled_palette_state* two = find_or_add_state(p, "two", item, 2, 0).value();
  EXPECT_EQ(p->content->current_state, two);
  ASSERT_TRUE(new_palette_object(p, one, 12, 5, item).ok());
  Result<compiled_palette_state*> wrong = find_or_add_state(p, "one", item, 9, 0);
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.status().detail, "state replacement number does not match");
  EXPECT_EQ(p->content->current_state, two);
  EXPECT_EQ(find_or_add_state(p, "one", item, 1, 0).value(), one);
  EXPECT_TRUE(one->objects.empty());
  EXPECT_EQ(p->content->current_state, one);
  EXPECT_EQ(p->content->header.current_section_id, 1);
  EXPECT_FALSE(new_palette_object(p, one, 28, 6, item).ok());
  EXPECT_FALSE(new_palette_object(p, one, 10, 6, item).ok());
}

// Picture ids come from the file: a later session never lands on the
// pictures an earlier one stored there.
TEST_F(PaletteBuilderTest, PictureIdsAreTheFilesNextUnused) {
  const std::vector<uint8_t> picture{0, 0, 0, 0, 0, 1, 0, 1, 1, 2, 3, 4};
  UseResFile(file_);
  const int16_t a = store_pixel_picture_resource(picture, -1, "");
  const int16_t b = store_pixel_picture_resource(picture, -1, "");
  EXPECT_NE(a, b);
  EXPECT_EQ(store_pixel_picture_resource(picture, a, ""), a);
  EXPECT_EQ(Count(kPalettePictureType), 2);
  EXPECT_EQ(store_pixel_picture_resource({}, -1, ""), -1);
}

}  // namespace
