// The Scripts palette's selector over a resource library of scripts.
#include "app/palettes/ScriptSelector.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/brushes/VariantSaving.h"
#include "app/menus/PaletteCommands.h"
#include "app/scripts/ScriptLibrary.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/os/seams.h"
#include "support/data_source_log.h"
#include "support/raw_resource_file.h"

namespace {

namespace pf = bw::platform;

// A stored 64 x 64 preview of one colour.
std::string preview_bytes(uint32_t rgb) {
  std::string b(8 + 4 * 64 * 64, '\0');
  auto* p = reinterpret_cast<uint8_t*>(b.data());
  pf::StoreBE16(p + 4, 64);
  pf::StoreBE16(p + 6, 64);
  for (int i = 0; i < 64 * 64; ++i) pf::StoreBE32(p + 8 + 4 * i, rgb);
  return b;
}

class ScriptSelector : public ::testing::Test {
 protected:
  void SetUp() override {
    palettes::dispose_script_selector();
    reset_script_library_for_tests();
    path_ = (std::filesystem::temp_directory_path() /
             ("script_selector_" + std::to_string(getpid()) + ".rsrc"))
                .string();
  }
  void TearDown() override {
    palettes::dispose_script_selector();
    reset_script_library_for_tests();
    std::filesystem::remove(path_);
  }
  void Library(const std::vector<bwtest::RawResource>& resources,
               const std::vector<std::string>& names) {
    reset_script_library_for_tests();
    bwtest::MakeRawResourceFile(path_, resources, names);
    ASSERT_TRUE(open_script_library(path_, false));
  }
  std::string path_;
};

std::string current_name() {
  const unsigned char* n = current_script_name();
  return std::string(reinterpret_cast<const char*>(n + 1), n[0]);
}

TEST_F(ScriptSelector, AnEmptyLibraryGivesAnEmptyListAndNoChoice) {
  bwtest::DataSourceLog log;
  palettes::CScriptSelector& s = palettes::GetScriptSelector();
  EXPECT_EQ(s.GetItemCount(), 0);
  EXPECT_EQ(s.MakeItemCommand(-1), nullptr);
  EXPECT_EQ(s.MakeItemCommand(0), nullptr);
  EXPECT_TRUE(std::find(log.refreshed.begin(), log.refreshed.end(), 146) == log.refreshed.end());
  EXPECT_EQ(current_name(), "");
  // The custom palettes find it as the script library's selector.
  palettes::register_script_selector();
  EXPECT_EQ(Quarn::Brushwerk::Commands::library_selector(
                Quarn::Brushwerk::Commands::LibraryKind::kScript),
            &s);
}

TEST_F(ScriptSelector, ScriptsListWithPreviewsAndTheChoiceFollowsAReload) {
  Library({{"RECS", 128, std::string(16, '\0')},
           {"RECS", 129, std::string(16, '\0')},
           {"SESP", 128, preview_bytes(0x00336699)}},
          {"Alpha", "Beta", ""});
  bwtest::DataSourceLog log;
  palettes::CScriptSelector s;
  s.LoadItems();
  ASSERT_EQ(s.GetItemCount(), 2);
  EXPECT_EQ(s.GetItemName(0), "Alpha");
  EXPECT_EQ(s.GetItemName(1), "Beta");
  EXPECT_EQ(current_name(), "Alpha") << "the load makes its selection current";
  ASSERT_FALSE(log.refreshed.empty());
  EXPECT_EQ(log.refreshed.back(), 146);
  // Each picture is a pixel handle: the stored preview, or a blank one of
  // the selector's size without it.
  for (int32_t n = 0; n < 2; ++n) {
    pf::Handle h = s.GetItemData(n);
    ASSERT_NE(h, nullptr);
    uint32_t first = 0;
    std::memcpy(&first, *h + 8, 4);
    EXPECT_EQ(first & 0xFFFFFF, n == 0 ? 0x336699u : 0xFFFFFFu) << n;
  }
  int16_t side = 0;
  std::memcpy(&side, *s.GetItemData(1) + 4, 2);
  EXPECT_EQ(side, 30);

  s.SetSelection(1);
  s.OnItemChosen();
  EXPECT_EQ(current_name(), "Beta");
  std::unique_ptr<Quarn::Brushwerk::Commands::CCommand> button = s.MakeItemCommand(1);
  ASSERT_NE(button, nullptr);
  auto* run = dynamic_cast<Quarn::Brushwerk::Commands::CCmdDoScript*>(button.get());
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(std::string(run->library.UTF8CString()),
            std::filesystem::path(path_).filename().string());

  // The selected script goes: the first becomes current, published again.
  Library({{"RECS", 128, std::string(16, '\0')}}, {"Alpha"});
  log.refreshed.clear();
  s.LoadItems();
  ASSERT_EQ(s.GetItemCount(), 1);
  EXPECT_EQ(s.SelectedIndex(), 0);
  EXPECT_EQ(current_name(), "Alpha");
  EXPECT_EQ(log.refreshed.back(), 146);
}

// Nearest rows and columns: enough to show the preview reaches the list at
// the list's size.
bool nearest_resample(int32_t src_width, int32_t src_height, int32_t dst_width, int32_t dst_height,
                      int16_t, bool (*read_row)(void* user, int32_t row, uint32_t* pixels),
                      void (*append_row)(void* user, const uint32_t* pixels), void* user) {
  std::vector<std::vector<uint32_t>> rows(static_cast<size_t>(src_height),
                                          std::vector<uint32_t>(static_cast<size_t>(src_width)));
  for (int32_t y = 0; y < src_height; ++y)
    if (!read_row(user, y, rows[size_t(y)].data())) return false;
  std::vector<uint32_t> out(static_cast<size_t>(dst_width));
  for (int32_t y = 0; y < dst_height; ++y) {
    for (int32_t x = 0; x < dst_width; ++x)
      out[size_t(x)] = rows[size_t(y * src_height / dst_height)][size_t(x * src_width / dst_width)];
    append_row(user, out.data());
  }
  return true;
}

// With the application's resampler a stored 64 x 64 preview reaches the
// list at 30 x 30, its colours kept.
TEST_F(ScriptSelector, StoredPreviewsAreShrunkToTheListsSize) {
  bw::seams::install(BrushCaptureServices{&nearest_resample});
  Library({{"RECS", 128, std::string(16, '\0')}, {"SESP", 128, preview_bytes(0x00336699)}},
          {"Alpha", ""});
  palettes::CScriptSelector s;
  s.LoadItems();
  ASSERT_EQ(s.GetItemCount(), 1);
  pf::Handle h = s.GetItemData(0);
  ASSERT_NE(h, nullptr);
  int16_t size[2] = {};
  std::memcpy(size, *h + 4, 4);
  EXPECT_EQ(size[0], 30);
  EXPECT_EQ(size[1], 30);
  EXPECT_EQ(pf::GetHandleSize(h), pf::Size(8 + 30 * 30 * 4));
  uint32_t last = 0;
  std::memcpy(&last, *h + 8 + 4 * (30 * 30 - 1), 4);
  EXPECT_EQ(last & 0xFFFFFF, 0x336699u);
  bw::seams::clear<BrushCaptureServices>();
}

}  // namespace
