// The library mover on session data files: copying an entry with its
// preview (replacing one of the same name only once the copy is whole),
// renaming and removing.
#include "app/scripts/SessionMover.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/scriptcore/SessionDataFile.h"

namespace session_mover_test {
namespace {

namespace fs = std::filesystem;

class SessionMover : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("bw_session_mover_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    for (const char* name : {"A.dat", "B.dat"})
      ASSERT_TRUE(create_session_data_file((dir_ / name).string()));
    a_ = open_session_data_file((dir_ / "A.dat").string(), SessionAccess::kReadWrite);
    b_ = open_session_data_file((dir_ / "B.dat").string(), SessionAccess::kReadWrite);
    ASSERT_NE(a_, nullptr);
    ASSERT_NE(b_, nullptr);
  }
  void TearDown() override {
    reset_session_files_for_tests();
    fs::remove_all(dir_);
  }
  static int16_t AddEntry(SessionDataFile* f, const std::string& name,
                          const std::vector<uint8_t>& data) {
    SessionEntryStream w;
    EXPECT_TRUE(create_session_entry_stream(f, &w));
    EXPECT_TRUE(session_write(&w, data.data(), int32_t(data.size())));
    const int16_t entry = w.entry;
    close_session_entry_stream(&w);
    uint8_t text[32] = {uint8_t(name.size())};
    std::memcpy(text + 1, name.data(), name.size());
    rename_session_entry(f, entry, text);
    clear_session_entry_flags(f, entry, kSessionEntryRecording);
    return entry;
  }
  static std::vector<uint8_t> Data(SessionDataFile* f, const std::string& name) {
    uint8_t text[32] = {uint8_t(name.size())};
    std::memcpy(text + 1, name.data(), name.size());
    const int16_t entry = find_session_entry(f, text);
    if (entry < 0) return {};
    std::vector<uint8_t> out(size_t(get_session_entry_length(f, entry)));
    SessionEntryStream r;
    EXPECT_TRUE(open_session_entry_stream(f, &r, entry));
    EXPECT_TRUE(session_read_bytes(&r, out.data(), int32_t(out.size())));
    close_session_entry_stream(&r);
    return out;
  }
  fs::path dir_;
  SessionDataFile* a_ = nullptr;
  SessionDataFile* b_ = nullptr;
};

TEST_F(SessionMover, CopyReplacesTheSameNameWithTheWholeEntryAndItsPreview) {
  std::vector<uint8_t> data(70000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 13 + 5);
  const int16_t source = AddEntry(a_, "Sketch", data);
  SessionPreview preview;
  preview.frame[2] = preview.frame[3] = 64;
  preview.pixels[100] = 0x123456;
  ASSERT_TRUE(write_session_preview(a_, source, preview));
  AddEntry(b_, "Sketch", std::vector<uint8_t>(10, 1));
  AddEntry(b_, "Other", std::vector<uint8_t>(3, 2));

  ASSERT_TRUE(copy_session_item(a_, b_, "Sketch"));
  EXPECT_EQ(Data(b_, "Sketch"), data);
  std::vector<std::string> names = session_item_names(b_);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Other", "Sketch"}));
  uint8_t text[32] = {6, 'S', 'k', 'e', 't', 'c', 'h'};
  const int16_t copied = find_session_entry(b_, text);
  SessionPreview back;
  ASSERT_TRUE(read_session_preview(b_, copied, &back));
  EXPECT_EQ(back.pixels[100], 0x123456u);
  EXPECT_EQ(get_session_entry_flags(b_, copied) & kSessionEntryRecording, 0);

  // Nothing of that name: nothing changes.
  EXPECT_FALSE(copy_session_item(a_, b_, "Missing"));
  EXPECT_EQ(session_entry_count(b_), 2);
}

TEST_F(SessionMover, RenameAndRemoveWorkByName) {
  AddEntry(a_, "Sketch", std::vector<uint8_t>(5, 9));
  EXPECT_FALSE(rename_session_item(a_, "Missing", "X"));
  ASSERT_TRUE(rename_session_item(a_, "Sketch", "Dawn"));
  EXPECT_EQ(session_item_names(a_), std::vector<std::string>{"Dawn"});
  EXPECT_FALSE(remove_session_item(a_, "Sketch"));
  ASSERT_TRUE(remove_session_item(a_, "Dawn"));
  EXPECT_TRUE(session_item_names(a_).empty());
}

}  // namespace
}  // namespace session_mover_test
