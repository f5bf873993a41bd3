// The image browser's model: the grid from the screen area, the listing of
// a folder (kinds switched on, native only, byte-wise name order, sizes from
// the files) and the placement of a preview.
#include "app/fileio/ImageBrowser.h"
#include "app/fileio/NativeImageFormat.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/databinding/FeatureSwitches.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/fileio/NativeDocument.h"
#include "app/fileio/OpenPanelInfo.h"
#include "platform/os/seams.h"
#include "support/feature_rule.h"

namespace fs = std::filesystem;
namespace bf = bw::fileio;

namespace image_browser_test {
namespace {

class ImageBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    register_image_format(bf::native_image_format());
    bwtest::UseFeatureRule([](const char* key) {
      const std::string k = key;
      return k == "ft_RIFF" || k == "ft_TIFF" || k == "ft_PNG";
    });
    folder_ = fs::temp_directory_path() / "browse";
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  void Touch(const std::string& name) { std::ofstream(folder_ / name) << "x"; }
  static std::vector<std::string> Names(const std::vector<bf::BrowserCell>& cells) {
    std::vector<std::string> names;
    for (const bf::BrowserCell& c : cells) names.push_back(c.name);
    return names;
  }
  fs::path folder_;
};

TEST_F(ImageBrowser, LayoutFromTheScreenArea) {
  const bf::BrowserLayout l = bf::browser_layout(8, 30, 1024, 700, false);
  EXPECT_EQ(l.columns, 7);
  EXPECT_EQ(l.visible_rows, (700 - 30) / 161);
  EXPECT_EQ(l.list_width, 7 * 127);
  EXPECT_EQ(l.dialog_width, 7 * 127 + 18);
  EXPECT_EQ(l.dialog_left, 8 + (1024 - (7 * 127 + 16) - 16) / 2);
  EXPECT_EQ(bf::browser_layout(0, 0, 1024, 700, true).list_height, 4 * 159);
  EXPECT_EQ(bf::browser_rows(0, 7), 0);
  EXPECT_EQ(bf::browser_rows(7, 7), 1);
  EXPECT_EQ(bf::browser_rows(8, 7), 2);
}

TEST_F(ImageBrowser, ListsKindsSwitchedOnInByteOrder) {
  for (const char* name :
       {"b.rif", "a.rif", "ab.rif", "\xC3\xA9t\xC3\xA9.rif", "scan.tif", "notes.txt", "photo.jpg"})
    Touch(name);
  EXPECT_EQ(
      Names(bf::list_browser_folder(folder_.string(), false)),
      (std::vector<std::string>{"\xC3\xA9t\xC3\xA9.rif", "a.rif", "ab.rif", "b.rif", "scan.tif"}));
  EXPECT_EQ(Names(bf::list_browser_folder(folder_.string(), true)),
            (std::vector<std::string>{"\xC3\xA9t\xC3\xA9.rif", "a.rif", "ab.rif", "b.rif"}));
  EXPECT_TRUE(bf::browser_name_before("a", "ab"));
  EXPECT_FALSE(bf::browser_name_before("ab", "a"));
  EXPECT_TRUE(bf::list_browser_folder((folder_ / "missing").string(), false).empty());
}

TEST_F(ImageBrowser, NativeFilesShowTheirSize) {
  canvas* c = NewPicture(30, 50, nullptr, 0xFFFFFFFFu, false);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(bf::write_riff_document_file(c, (folder_ / "pic.rif").string(), true, false), 0);
  release_picture(c);
  Touch("broken.rif");
  const std::vector<bf::BrowserCell> cells = bf::list_browser_folder(folder_.string(), true);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[0].name, "broken.rif");
  EXPECT_EQ(cells[0].width, 0);
  EXPECT_EQ(cells[1].width, 50);
  EXPECT_EQ(cells[1].height, 30);
}

TEST_F(ImageBrowser, PreviewsKeepTheirShapeInTheBox) {
  const bf::BrowserRect box{10, 20, 130, 140};
  const bf::BrowserRect portrait = bf::browser_preview_rect(box, 60, 120);
  EXPECT_EQ(portrait.right - portrait.left, 60);
  EXPECT_EQ(portrait.left, 20 + 30);
  EXPECT_EQ(portrait.top, 10);
  const bf::BrowserRect landscape = bf::browser_preview_rect(box, 120, 30);
  EXPECT_EQ(landscape.bottom - landscape.top, 30);
  EXPECT_EQ(landscape.top, 10 + 45);
}

// The grid's cells by row and column, the selection and what clicks and
// keys ask of the dialog; an empty folder has no rows and nothing to open.
TEST_F(ImageBrowser, GridSelectionAndKeys) {
  for (const char* name : {"c.rif", "a.rif", "b.tif", "d.png", "e.rif"}) Touch(name);
  bf::ImageBrowserModel grid(folder_.string(), false, 2);
  EXPECT_EQ(grid.count(), 5);
  EXPECT_EQ(grid.rows(), 3);
  ASSERT_NE(grid.cell_at(1, 1), nullptr);
  EXPECT_EQ(grid.cell_at(1, 1)->name, "d.png");
  EXPECT_EQ(grid.cell_at(2, 1), nullptr);
  EXPECT_EQ(grid.cell_at(0, 2), nullptr);
  EXPECT_FALSE(grid.open_enabled());
  EXPECT_EQ(grid.key(13), bf::BrowserAction::kNone);
  EXPECT_EQ(grid.click(2, 0, false), bf::BrowserAction::kNone);
  EXPECT_EQ(grid.selected(), 4);
  EXPECT_EQ(grid.chosen_name(), "e.rif");
  EXPECT_EQ(grid.key(13), bf::BrowserAction::kOpen);
  EXPECT_EQ(grid.key(3), bf::BrowserAction::kOpen);
  EXPECT_EQ(grid.key('x'), bf::BrowserAction::kNone);
  // A click on an empty place clears the selection; a double click there
  // opens nothing.
  EXPECT_EQ(grid.click(2, 1, true), bf::BrowserAction::kNone);
  EXPECT_EQ(grid.selected(), -1);
  EXPECT_EQ(grid.chosen_name(), "");
  EXPECT_EQ(grid.click(0, 1, true), bf::BrowserAction::kOpen);
  EXPECT_EQ(grid.chosen_name(), "b.tif");

  fs::create_directories(folder_ / "empty");
  bf::ImageBrowserModel none((folder_ / "empty").string(), false, 7);
  EXPECT_EQ(none.rows(), 0);
  EXPECT_FALSE(none.open_enabled());
  EXPECT_EQ(none.key(13), bf::BrowserAction::kNone);
  EXPECT_EQ(none.key(27), bf::BrowserAction::kCancel);
}

// A cell's information line names its height, width and kind; only native
// documents carry a preview.
TEST_F(ImageBrowser, CellTextsAndPreviews) {
  bf::BrowserCell native{0x52494646, 50, 30, "pic.rif"};
  EXPECT_EQ(bf::browser_info_text(native), "30 x 50 Native document");
  bf::BrowserCell gif{0x47494666, 0, 0, "a.gif"};  // "ft_GIF" is off
  EXPECT_EQ(bf::browser_info_text(gif), "0 x 0 ");
  EXPECT_EQ(bf::browser_kind_entry(0x4B525A20), 0);  // 'KRZ ' has no name
  EXPECT_EQ(bf::browser_no_preview_text(), "No preview");
  Touch("plain.rif");
  EXPECT_FALSE(bf::browser_thumbnail(folder_.string(), {0x52494646, 0, 0, "plain.rif"}));
  EXPECT_FALSE(bf::browser_thumbnail(folder_.string(), {0x52494646, 0, 0, "missing.rif"}));
  EXPECT_EQ(bf::fill_text_template("%d%% of %ld: %s, %x", {7, 9}, {"t"}), "7%% of 9: t, %x");
}

}  // namespace
}  // namespace image_browser_test
