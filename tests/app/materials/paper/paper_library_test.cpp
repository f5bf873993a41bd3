// The paper library as the current paper reads it: papers installed by
// name, the adjustments each keeps in 'PDTA' resources across sessions,
// the older item kind, and what a missing paper or a read-only library
// does.
#include "app/materials/paper/PaperLibrary.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "app/materials/paper/PaperGrain.h"
#include "app/materials/paper/materialspaper_wiring.h"
#include "app/services/ResourceFileHelpers.h"
#include "foundation/VXResourceFiles.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Grain(int16_t columns, int16_t rows, uint8_t base) {
  std::vector<uint8_t> values(size_t(columns) * size_t(rows));
  for (size_t i = 0; i < values.size(); ++i) values[i] = uint8_t(base + i);
  return make_paper_grain_item(columns, rows, values);
}

class PaperLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    register_engine_globals();
    path_ = (fs::canonical(bwtest::FreshDir("papers")) / "Papers").string();
    ASSERT_TRUE(create_resource_file(TVXStringUTF8(path_.c_str()), kPaperLibraryType, 0x515A5043));
    Open();
  }
  void TearDown() override {
    reset_materialspaper_for_tests();
    Close();
  }
  void Open(bool writable = true) {
    file_ = open_resource_file(TVXStringUTF8(path_.c_str()), writable);
    ASSERT_GT(file_, 0);
    use_paper_library(file_, path_);
  }
  void Close() {
    if (file_ > 0) CloseResFile(file_);
    file_ = -1;
  }
  // As a new session finds it: the file closed and opened again, nothing
  // of the paper kept in memory.
  void Restart() {
    shutdown_paper_grain();
    Close();
    reset_materialspaper_for_tests();
    Open();
  }
  std::string path_;
  int16_t file_ = -1;
};

TEST_F(PaperLibrary, EachPaperKeepsItsAdjustmentsAcrossSessions) {
  ASSERT_TRUE(add_paper_item(Grain(10, 8, 0), "Paper A").ok());
  ASSERT_TRUE(add_paper_item(Grain(6, 4, 100), "Paper B").ok());
  ASSERT_TRUE(add_paper_item(Grain(5, 5, 50), "Paper C").ok());
  EXPECT_EQ(paper_item_names(), (std::vector<std::string>{"Paper A", "Paper B", "Paper C"}));
  EXPECT_EQ(get_paper_library_path(), "Papers");

  ASSERT_TRUE(select_paper("Paper A").ok());
  set_paper_scale(0x20000);
  ASSERT_TRUE(reload_current_paper(false).ok());
  EXPECT_EQ(current_paper().columns, 20);
  ASSERT_TRUE(select_paper("Paper B").ok());
  // B is new: the defaults, at its stored size.
  EXPECT_EQ(current_paper().scale, 0x10000);
  EXPECT_EQ(current_paper().columns, 6);
  EXPECT_EQ(get_current_paper_name(), "Paper B");
  Restart();

  // Ids 0, 1 ... in name order, each named after its paper.
  std::string name;
  uint8_t bytes[kGrainStateBytes];
  ASSERT_TRUE(read_resource_by_id(file_, kGrainStateBytes, bytes, kGrainStateType, 0, &name));
  EXPECT_EQ(name, "Paper A");
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 16),
            (std::vector<uint8_t>{0, 0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0x80, 0}));
  ASSERT_TRUE(read_resource_by_id(file_, kGrainStateBytes, bytes, kGrainStateType, 1, &name));
  EXPECT_EQ(name, "Paper B");
  EXPECT_EQ(count_resources(file_, kGrainStateType), 2);

  // A session that changes nothing leaves the file as it was.
  const std::string before = bwtest::ReadFileBytes(path_);
  ASSERT_TRUE(select_paper("Paper B").ok());
  Restart();
  EXPECT_EQ(bwtest::ReadFileBytes(path_), before);

  ASSERT_TRUE(select_paper("Paper A").ok());
  EXPECT_EQ(current_paper().scale, 0x20000);
  EXPECT_EQ(current_paper().columns, 20);
  EXPECT_EQ(current_paper().rows, 16);
  ASSERT_TRUE(select_paper("Paper C").ok());
  EXPECT_EQ(current_paper().scale, 0x10000);
  EXPECT_EQ(current_paper().contrast, 0x10000);
  EXPECT_EQ(current_paper().brightness, 0x8000);
  EXPECT_EQ(current_paper().inverted, 0);
  EXPECT_EQ(current_paper().columns, 5);
}

TEST_F(PaperLibrary, AnInvertedPaperComesBackInverted) {
  ASSERT_TRUE(add_paper_item(make_paper_grain_item(3, 1, {10, 20, 40}), "Dark").ok());
  ASSERT_TRUE(add_paper_item(make_paper_grain_item(3, 1, {1, 2, 3}), "Plain").ok());
  ASSERT_TRUE(select_paper("Dark").ok());
  set_paper_inverted(true);
  ASSERT_TRUE(select_paper("Plain").ok());
  EXPECT_EQ(current_paper().inverted, 0);
  std::vector<uint8_t> row(3);
  get_grain_row(0, 0, 3, row.data());
  EXPECT_EQ(row, (std::vector<uint8_t>{1, 2, 3}));
  Restart();
  ASSERT_TRUE(select_paper("Dark").ok());
  get_grain_row(0, 0, 3, row.data());
  EXPECT_EQ(row, (std::vector<uint8_t>{40, 30, 10}));
}

TEST_F(PaperLibrary, AMissingPaperInstallsNothingAndSaysSo) {
  ASSERT_TRUE(add_paper_item(Grain(4, 4, 0), "Here").ok());
  ASSERT_TRUE(select_paper("Here").ok());
  const Status missing = select_paper("Elsewhere");
  EXPECT_FALSE(missing.ok());
  EXPECT_EQ(missing.key, "Error Messages|Paper Resource Not Found");
  EXPECT_EQ(missing.detail, "Elsewhere");
  EXPECT_EQ(current_paper().name, "Here");
  EXPECT_EQ(current_paper().columns, 4);
}

TEST_F(PaperLibrary, AnOlderKindLibraryIsReadAsPixels) {
  // Written as a library of the older kind stores it: big-endian header and
  // pixels.
  std::vector<uint8_t> stored(kPaperGrainHeaderBytes, 0);
  stored[1] = 2;                                 // kind
  stored[3] = 2;                                 // columns
  stored[5] = 1;                                 // rows
  stored[21] = uint8_t(kPaperGrainHeaderBytes);  // values' offset
  for (const uint32_t pixel : {0x00303030u, 0x00FF0000u})
    for (int shift = 24; shift >= 0; shift -= 8) stored.push_back(uint8_t(pixel >> shift));
  int16_t id = 128;
  ASSERT_TRUE(write_resource_bytes(file_, uint32_t(stored.size()), stored.data(),
                                   kOlderPaperItemType, &id, "Old", false));
  use_paper_library(file_, path_);
  EXPECT_EQ(current_paper().older_kind, 1);
  EXPECT_EQ(paper_item_names(), std::vector<std::string>{"Old"});
  ASSERT_TRUE(select_paper("Old").ok());
  std::vector<uint8_t> row(2);
  get_grain_row(0, 0, 2, row.data());
  EXPECT_EQ(row, (std::vector<uint8_t>{0x30, 85}));
}

TEST_F(PaperLibrary, AReadOnlyLibraryIsLeftAsItWas) {
  ASSERT_TRUE(add_paper_item(Grain(4, 4, 0), "Kept").ok());
  Close();
  ASSERT_EQ(chmod(path_.c_str(), 0444), 0);
  const std::string before = bwtest::ReadFileBytes(path_);
  Open(false);
  ASSERT_TRUE(select_paper("Kept").ok());
  set_paper_scale(0x18000);
  EXPECT_FALSE(add_paper_item(Grain(2, 2, 0), "New").ok());
  shutdown_paper_grain();
  Close();
  EXPECT_EQ(bwtest::ReadFileBytes(path_), before);
}

TEST_F(PaperLibrary, StartGivesAnEmptyLibraryOurPaperAndSelectsTheFirst) {
  ASSERT_TRUE(start_paper_library().ok());
  EXPECT_EQ(paper_item_names(), std::vector<std::string>{kDefaultPaperName});
  EXPECT_EQ(current_paper().name, kDefaultPaperName);
  // The stored item is the grain itself, big-endian in the file.
  Result<std::vector<uint8_t>> loaded = load_paper_resource(kDefaultPaperName);
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(loaded.value(), default_paper_grain_item());
  std::string stored(24, '\0');
  ASSERT_TRUE(read_named_resource(file_, 24, stored.data(), kPaperItemType, kDefaultPaperName));
  EXPECT_EQ(stored.substr(0, 6), std::string("\0\2\0\x80\0\x80", 6));
}

}  // namespace
