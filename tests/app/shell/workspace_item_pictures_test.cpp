// The Customize Workspace dialog's rows of looks, portfolio images and
// portfolio selections: each item's row shows the picture its own list
// shows (the look list's picture, the portfolio lists' row icons), through
// the shell's answers to the workspace area; an item a list lacks draws no
// cell.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/brushes/LookList.h"
#include "app/brushes/LooksLibrary.h"
#include "app/document/compositing/PixelBlocks.h"
#include "app/document/model/Floater.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/selection/QzktBlock.h"
#include "app/document/selection/SelectionLibrary.h"
#include "app/document/selection/selection_fixture.h"
#include "app/materials/FloaterRecords.h"
#include "app/materials/LibraryRecordFile.h"
#include "app/materials/PatternCommands.h"
#include "app/materials/materials_wiring.h"
#include "app/palettes/PaletteBuddies.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/shell/WorkspaceInterface.h"
#include "app/workspace/WorkspaceElements.h"
#include "app/workspace/WorkspaceSeams.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/toolbox/cg/context.h"
#include "support/raw_resource_file.h"
#include "support/test_env.h"

namespace workspace_item_pictures_test {
namespace {

namespace fs = std::filesystem;
namespace bp = bw::platform;
namespace cg = bw::platform::cg;

constexpr uint32_t kGreen = 0xFF00FF00u;

class WorkspaceItemPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_materials_for_tests();
    reset_looks_library_for_tests();
    reset_look_list_for_tests();
    release_workspace_item_pictures();
    root_ = bwtest::FreshDir("workspace_item_pictures");
    WorkspaceShellServices shell;
    shell.list_library_items = &list_workspace_library_items;
    shell.library_item_picture = &workspace_library_item_picture;
    bw::seams::install(shell);
  }
  void TearDown() override {
    bw::seams::clear<WorkspaceShellServices>();
    release_workspace_item_pictures();
    reset_selection_library_for_tests();
    reset_look_list_for_tests();
    reset_looks_library_for_tests();
    reset_materials_for_tests();
  }

  // A looks library of two looks of one colour each, opened.
  void Looks() {
    const std::string path = (root_ / "looks.qzbl").string();
    bwtest::MakeRawResourceFile(path, {});
    {
      const ResFileRefNum ref =
          OpenResFileAtPath(TVXStringUTF8(path.c_str()), kResPermReadWrite, true);
      ASSERT_GT(ref, 0);
      TVXResourceMap* map = ResourceMapOf(ref);
      const std::vector<uint32_t> red(size_t(kLookPixelCount), 0x00C01010u);
      const std::vector<uint32_t> blue(size_t(kLookPixelCount), 0x001010C0u);
      ASSERT_GT(store_look_pixels(map, "Chalk", red.data()), 0);
      ASSERT_GT(store_look_pixels(map, "Ink", blue.data()), 0);
      ASSERT_EQ(map->WriteResourceFile(), kVXNoErr);
      CloseResFile(ref);
    }
    ASSERT_TRUE(open_look_resource_file(path));
  }

  // An image portfolio of two images whose 32 x 32 thumbnails are of one
  // colour each, opened.
  void Images() {
    const std::string path = (root_ / "Images.por").string();
    ASSERT_TRUE(create_library_file(path, kImagePortfolioKind));
    {
      auto f = open_library_file(path);
      ASSERT_NE(f, nullptr);
      AddImage(*f, "Sky", 0x001010C0u);
      AddImage(*f, "Brick", 0x00C01010u);
    }
    ASSERT_TRUE(open_image_portfolio(path));
  }
  static void AddImage(LibraryRecordFile& f, const std::string& name, uint32_t colour) {
    layer* l = new_layer(6, 6, 0x336699);
    l->bounds = {0, 0, 6, 6};
    Result<RecordLocation> at = add_floater_record(f, l, name, true, 0, 0);
    release_cruiser(l);
    ASSERT_TRUE(at.ok());
    const std::vector<uint32_t> words(32 * 32, colour);
    const RecordLocation pict =
        add_attr_record(f, words.data(), int32_t(words.size() * 4), kThumbnailRecordType);
    ASSERT_FALSE(pict.none());
    uint32_t type = 0;
    std::vector<uint8_t> body;
    ASSERT_TRUE(read_library_record(f, at.value(), &type, &body));
    std::memcpy(&body[40], &pict.block, 4);
    std::memcpy(&body[44], &pict.offset, 4);
    ASSERT_TRUE(write_record_body(f, at.value(), body.data(), int32_t(body.size()), type));
  }

  // A selection library of two outlines, opened.
  void Selections() {
    const std::string path = (root_ / "Shapes.selections").string();
    ASSERT_TRUE(
        create_resource_file(TVXStringUTF8(path.c_str()), bp::FourCC("QZPF"), bp::FourCC("QZPC")));
    ASSERT_TRUE(open_selection_library(path));
    std::string stored;
    ASSERT_TRUE(
        add_library_entry(false, path, "Middle", seltest::square_block(22, 14, 20), &stored));
    ASSERT_TRUE(add_library_entry(false, path, "Corner", seltest::square_block(0, 0, 8), &stored));
  }

  fs::path root_;
};

// The pictures a list of the palettes shows for its rows, by name.
std::map<std::string, cg::ArgbImage> row_icons(
    const std::vector<std::unique_ptr<CListItem>>& rows) {
  std::map<std::string, cg::ArgbImage> out;
  for (const auto& row : rows) {
    QDRect r{0, 0, 0, 0};
    if (!get_pixel_handle_rect(row->icon, &r)) continue;
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    cg::ArgbImage image = cg::MakeArgbImage(w, h);
    const auto* words = reinterpret_cast<const uint32_t*>(pixel_block_of(row->icon, 4).data);
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i)
      image.pixels[i] = (0xFF000000u - (words[i] & 0xFF000000u)) | (words[i] & 0xFFFFFFu);
    out[row->Name()] = image;
  }
  return out;
}

TEST_F(WorkspaceItemPictures, EachKindsRowShowsThePictureItsListShows) {
  Looks();
  Images();
  Selections();
  std::vector<std::unique_ptr<CListItem>> image_rows, selection_rows;
  CImageListBuddy::LoadItems(image_rows);
  CSelectionBuddy::LoadItems(selection_rows);
  ASSERT_EQ(image_rows.size(), 2u);
  ASSERT_EQ(selection_rows.size(), 2u);
  std::map<std::string, cg::ArgbImage> looks;
  look_list().LoadItems();
  for (const LookItem& look : look_list().items()) {
    cg::ArgbImage image = cg::MakeArgbImage(kLookPictureWidth, kLookPictureHeight);
    for (size_t i = 0; i < look.pixels.size(); ++i) image.pixels[i] = 0xFF000000u | look.pixels[i];
    looks[look.name] = image;
  }

  struct Case {
    const char* group;
    const char* item_tag;
    // What the kind's own list shows for each item, by name.
    std::map<std::string, cg::ArgbImage> pictures;
  } cases[] = {
      {"looks", "look", looks},
      {"imageportfolio", "image", row_icons(image_rows)},
      {"selectionportfolio", "selection", row_icons(selection_rows)},
  };
  for (Case& k : cases) {
    SCOPED_TRACE(k.group);
    std::unique_ptr<CWSMElement> group = MakeWorkspaceGroup(k.group);
    ASSERT_EQ(k.pictures.size(), 2u);
    ASSERT_EQ(group->GetChildCount(), k.pictures.size());
    for (size_t n = 0; n < group->GetChildCount(); ++n) {
      CWSMElement* item = group->GetChild(n);
      const std::string name = item->GetKey();
      SCOPED_TRACE(name);
      ASSERT_EQ(k.pictures.count(name), 1u);
      const cg::ArgbImage& expected = k.pictures[name];
      EXPECT_EQ(item->GetTag(), k.item_tag);
      cg::ArgbImage picture;
      ASSERT_EQ(workspace_library_item_picture(k.item_tag, name.c_str(), &picture),
                kLibraryItemPictured);
      ASSERT_FALSE(picture.IsEmpty());
      EXPECT_EQ(picture.width, expected.width);
      EXPECT_EQ(picture.height, expected.height);
      EXPECT_EQ(picture.pixels, expected.pixels);

      // At its own size (a portfolio's first mode, a selector's second)
      // the preview is the picture itself, centred.
      if (std::string(k.item_tag) == "look") item->CycleViewMode();
      const int32_t side = 80;
      cg::Context preview(side, side);
      item->DrawPreview(preview, {0, 0, side, side});
      const int32_t left = (side - picture.width) / 2, top = (side - picture.height) / 2;
      for (const auto& [x, y] :
           std::vector<std::pair<int32_t, int32_t>>{{0, 0},
                                                    {picture.width - 1, 0},
                                                    {picture.width / 2, picture.height / 2},
                                                    {0, picture.height - 1}})
        EXPECT_EQ(preview.PixelAt(left + x, top + y), picture.At(x, y)) << x << "," << y;
      EXPECT_EQ(preview.PixelAt(left - 1, top), 0xFFFFFFFFu);

      // The row: the picture in the square at its left, on white.
      const int32_t height = group->GetRowHeight();
      cg::Context row(240, height);
      row.SetRGBFillColor(0, 1, 0, 1);
      row.FillRect(0, 0, 240, height);
      item->DrawRow(row, {0, 0, 240, height}, false);
      EXPECT_NE(row.PixelAt(3 + (height - 4) / 2, height / 2), 0xFFFFFFFFu);
      EXPECT_NE(row.PixelAt(3 + (height - 4) / 2, height / 2), kGreen);
      EXPECT_EQ(row.PixelAt(180, height / 2), 0xFFFFFFFFu);
    }

    // An item the list lacks: no cell.
    EXPECT_EQ(workspace_library_item_picture(k.item_tag, "Gone", nullptr), kLibraryItemNotListed);
    CWSMListElement gone(k.item_tag, "Gone");
    cg::Context none(240, 21);
    none.SetRGBFillColor(0, 1, 0, 1);
    none.FillRect(0, 0, 240, 21);
    gone.DrawRow(none, {0, 0, 240, 21}, false);
    EXPECT_EQ(none.PixelAt(10, 10), kGreen);
    EXPECT_EQ(none.PixelAt(180, 10), kGreen);
  }
  // A kind no list draws.
  EXPECT_EQ(workspace_library_item_picture("script", "Chalk", nullptr), kNoLibrarySelector);
}

// The rows drawn come from the lists as the groups last read them: a
// portfolio changed since is seen once the group lists its items again.
TEST_F(WorkspaceItemPictures, APortfolioIsReadAgainWhenItsGroupListsItsItems) {
  Images();
  ASSERT_EQ(MakeWorkspaceGroup("imageportfolio")->GetChildCount(), 2u);
  const std::string path = (root_ / "More.por").string();
  ASSERT_TRUE(create_library_file(path, kImagePortfolioKind));
  {
    auto f = open_library_file(path);
    ASSERT_NE(f, nullptr);
    AddImage(*f, "Moss", 0x0010C010u);
  }
  ASSERT_TRUE(open_image_portfolio(path));
  EXPECT_EQ(workspace_library_item_picture("image", "Sky", nullptr), kLibraryItemPictured);
  EXPECT_EQ(MakeWorkspaceGroup("imageportfolio")->GetChildCount(), 1u);
  EXPECT_EQ(workspace_library_item_picture("image", "Sky", nullptr), kLibraryItemNotListed);
  cg::ArgbImage moss;
  ASSERT_EQ(workspace_library_item_picture("image", "Moss", &moss), kLibraryItemPictured);
  ASSERT_FALSE(moss.IsEmpty());
  EXPECT_EQ(moss.At(15, 15), 0xFF10C010u);
}

}  // namespace
}  // namespace workspace_item_pictures_test
