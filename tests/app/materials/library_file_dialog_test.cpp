// The library file dialog: which files each kind lists, the new-library and
// web buttons, and the grid of the selected library's items, which reads a
// library the application holds open where it is.
#include "app/materials/LibraryFileDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/brushes/LooksLibrary.h"
#include "app/document/model/Floater.h"
#include "app/document/model/PictureCreation.h"
#include "app/formats/pict/PictFiles.h"
#include "app/materials/FloaterRecords.h"
#include "app/materials/LibraryIcons.h"
#include "app/materials/LibraryRecordFile.h"
#include "app/materials/PatternLibraries.h"
#include "app/materials/materials_wiring.h"
#include "app/scriptcore/SessionDataFile.h"
#include "app/services/ResourceFileHelpers.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/os/finderinfo.h"
#include "platform/os/url.h"
#include "platform/toolbox/cell_grid.h"
#include "platform/toolbox/cg/picture_codecs.h"
#include "platform/toolbox/file_dialog.h"
#include "support/shipped_resources.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
namespace bp = bw::platform;

namespace {

class LibraryFileDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_materials_for_tests();
    bp::reset_file_dialogs_for_tests();
    root_ = bwtest::FreshDir("library_file_dialog");
    // The shipped item list of the dialog's two buttons.
    resources_ = bwtest::OpenShippedResourceFile();
    ASSERT_GT(resources_, 0);
  }
  void TearDown() override {
    CloseResFile(resources_);
    bp::reset_file_dialogs_for_tests();
    bp::set_url_recording(false);
    reset_materials_for_tests();
  }
  static void Answer(std::vector<std::string> selections, std::vector<std::string> paths,
                     int32_t button = -1) {
    bp::FileDialogReply reply;
    reply.selections = std::move(selections);
    reply.paths = std::move(paths);
    reply.custom_button = button;
    bp::ScriptFileDialogAnswer(reply);
  }
  static void Library(const fs::path& path, uint32_t kind, int items) {
    ASSERT_TRUE(create_library_file(path.string(), kind));
    auto f = open_library_file(path.string());
    for (int i = 0; i < items; ++i) {
      layer* l = new_layer(8, 8, 0x204060);
      l->bounds = {0, 0, 8, 8};
      ASSERT_TRUE(add_floater_record(*f, l, "item " + std::to_string(i), true, 0, 0).ok());
      release_cruiser(l);
    }
  }
  fs::path root_;
  int16_t resources_ = -1;
};

TEST_F(LibraryFileDialog, EachKindListsItsTypesOrTheirExtensions) {
  std::ofstream(root_ / "grain.pap") << "x";
  std::ofstream(root_ / "grain.txt") << "x";
  std::ofstream(root_ / "typed") << "x";
  ASSERT_EQ(bp::WriteFinderInfo((root_ / "typed").string(), {0x515A5050, 0, 0}), 0);  // 'QZPP'
  EXPECT_TRUE(library_kind_accepts(1, (root_ / "grain.pap").string()));
  EXPECT_FALSE(library_kind_accepts(1, (root_ / "grain.txt").string()));
  EXPECT_TRUE(library_kind_accepts(1, (root_ / "typed").string()));
  EXPECT_FALSE(library_kind_accepts(9, (root_ / "typed").string()));
  EXPECT_TRUE(library_kind_accepts(9, root_.string()));  // folders always
  EXPECT_FALSE(library_kind_accepts(11, (root_ / "typed").string()));
  EXPECT_FALSE(choose_library_file(11, nullptr));
  EXPECT_EQ(library_kind_new_file_type(9), kPatternLibraryKind);
  EXPECT_EQ(library_kind_item_type(1), 0x515A5047u);  // 'QZPG'
}

TEST_F(LibraryFileDialog, TheFirstButtonMakesAnEmptyLibraryOfTheKind) {
  const fs::path made = root_ / "My Patterns.ptl";
  Answer({}, {}, 0);
  Answer({}, {made.string()});
  LibraryFileChoice choice;
  ASSERT_TRUE(choose_library_file(kLibraryKindPatterns, &choice));
  EXPECT_EQ(fs::file_size(made), uintmax_t(kLibraryBlockBytes));
  EXPECT_NE(open_library_file(made.string()), nullptr);
  EXPECT_EQ(choice.name, "My Patterns.ptl");
  EXPECT_EQ(choice.path, made.string());
  EXPECT_NE(choice.volume, 0);
  EXPECT_NE(choice.folder, 0);
  // The dialog offered the two buttons of the shipped item list.
  EXPECT_EQ(bp::LastScriptedFileDialog().kind, bp::FileDialogKind::kSave);
}

TEST_F(LibraryFileDialog, TheSecondButtonOpensTheWebPageAndChoosesNothing) {
  bp::set_url_recording(true);
  Answer({}, {}, 1);
  EXPECT_FALSE(choose_library_file(kLibraryKindNozzles, nullptr));
  EXPECT_EQ(bp::LastScriptedFileDialog().custom_buttons.size(), 2u);
  ASSERT_EQ(bp::recorded_urls().size(), 1u);
  EXPECT_EQ(bp::recorded_urls().back().find(' '), std::string::npos);
}

TEST_F(LibraryFileDialog, TheGridIsBuiltOncePerFileAndReadsAnOpenLibraryInPlace) {
  const fs::path app = root_ / "app", user = root_ / "user";
  fs::create_directories(app / "P");
  fs::create_directories(user / "P");
  Library(app / "P" / "Lib.ptl", kPatternLibraryKind, 3);
  Library(root_ / "Other.ptl", kPatternLibraryKind, 1);
  ASSERT_TRUE(open_default_libraries_in(PortfolioKind::kPatterns, app.string() + "/",
                                        user.string() + "/", "P"));
  LibraryRecordFile* held = get_app_pattern_library_file();
  const std::string held_path = (app / "P" / "Lib.ptl").string();
  const std::string other = (root_ / "Other.ptl").string();

  Answer({held_path, held_path, other, ""}, {other});
  LibraryFileChoice choice;
  ASSERT_TRUE(choose_library_file(kLibraryKindPatterns, &choice));
  EXPECT_EQ(choice.name, "Other.ptl");
  // The same file twice: one build; then the other file and nothing.
  EXPECT_EQ(library_dialog_grid_builds(), 3);
  // The library the application holds stays open and unchanged.
  EXPECT_EQ(get_app_pattern_library_file(), held);
  EXPECT_TRUE(held->open);
  EXPECT_EQ(held->header.item_count, 3);
}

// A dialog of the test's own: it selects the file the test names and
// looks at the grid while the dialog runs.
std::string g_select;
std::vector<std::string> g_cell_names;
size_t g_cells_with_pictures = 0;
bp::FileDialogOutcome LookingDialog(const bp::FileDialogRequest& request, bp::FileDialogReply*) {
  request.selection_changed(g_select);
  for (const bp::PictureCell& c : request.grid->cells) {
    g_cell_names.push_back(c.name);
    if (c.picture_width == 32 && c.pixels.size() == 32 * 32) ++g_cells_with_pictures;
  }
  return bp::FileDialogOutcome::kCancelled;
}

TEST_F(LibraryFileDialog, TheGridListsTheSelectedLibrarysItemsWithTheirThumbnails) {
  Library(root_ / "Three.ptl", kPatternLibraryKind, 3);
  g_select = (root_ / "Three.ptl").string();
  g_cell_names.clear();
  g_cells_with_pictures = 0;
  bp::SetFileDialog(&LookingDialog);
  EXPECT_FALSE(choose_library_file(kLibraryKindPatterns, nullptr));
  EXPECT_EQ(g_cell_names, (std::vector<std::string>{"item 2", "item 1", "item 0"}));
  EXPECT_EQ(g_cells_with_pictures, 3u);
}

// A gradient library's cells show each gradient's stored icon; a damaged
// icon leaves its cell grey.
TEST_F(LibraryFileDialog, GradientCellsShowTheirStoredIcons) {
  const fs::path path = root_ / "Icons.grd";
  TVXStringUTF8 p;
  p.SetUTF8(path.c_str());
  ASSERT_TRUE(create_resource_file(p, 0x515A475A, 0x51505043));  // 'QZGZ', 'QZPC'
  const int16_t file = OpenResFileAtPath(p, kResPermReadWrite, true);
  ASSERT_GT(file, 0);
  std::vector<uint32_t> pixels(64 * 64, 0x00336699);
  const std::vector<uint8_t> icon = shrink_to_stored_icon(pixels, 64, kLibraryIconSide);
  const std::vector<uint8_t> broken(icon.begin(), icon.begin() + 40);
  int16_t id = 128;
  ASSERT_TRUE(write_resource_bytes(file, uint32_t(icon.size()), icon.data(), 0x515A5249, &id, "Sea",
                                   false));  // 'QZRI'
  id = 129;
  ASSERT_TRUE(write_resource_bytes(file, uint32_t(broken.size()), broken.data(), 0x515A5249, &id,
                                   "Torn", false));
  CloseResFile(file);

  g_select = path.string();
  g_cell_names.clear();
  static std::vector<bp::PictureCell> seen;
  seen.clear();
  bp::SetFileDialog([](const bp::FileDialogRequest& request, bp::FileDialogReply*) {
    request.selection_changed(g_select);
    seen = request.grid->cells;
    return bp::FileDialogOutcome::kCancelled;
  });
  EXPECT_FALSE(choose_library_file(kLibraryKindGradients, nullptr));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].name, "Sea");
  EXPECT_EQ(seen[0].picture_width, kLibraryIconSide);
  ASSERT_EQ(seen[0].pixels.size(), size_t(kLibraryIconSide * kLibraryIconSide));
  EXPECT_EQ(seen[0].pixels[17], 0x336699u);
  EXPECT_TRUE(seen[1].pixels.empty()) << "a damaged icon is a grey cell";
}

// The papers show their icon of the same name, the stored selections
// their preview of the same id, the scripts of a resource file theirs; an
// item whose picture is missing is a grey cell.
TEST_F(LibraryFileDialog, PaperSelectionAndScriptCellsShowThePicturesKeptBesideThem) {
  std::vector<uint32_t> pixels(64 * 64, 0x00336699);
  const std::vector<uint8_t> icon = shrink_to_stored_icon(pixels, 64, kLibraryIconSide);
  std::vector<uint8_t> preview(8 + 64 * 64 * 4, 0);
  bw::platform::StoreBE16(preview.data() + 4, 64);
  bw::platform::StoreBE16(preview.data() + 6, 64);
  for (size_t i = 0; i < 64 * 64; ++i)
    bw::platform::StoreBE32(preview.data() + 8 + 4 * i, 0x00996633);
  // A look's picture is 65 x 64 and a lighting preset's a picture of its
  // own size: both show shrunk to the cell's 30 x 30.
  std::vector<uint32_t> look_pixels(size_t(kLookPixelCount), 0x00224466);
  const std::vector<uint8_t> look = encode_look_pixels(look_pixels.data());
  std::vector<uint8_t> lit;
  ASSERT_TRUE(encode_pict_rows(
      45, 60,
      [](void*, int32_t, uint32_t* row) {
        std::fill_n(row, 60, 0x00AA5511u);
        return true;
      },
      nullptr, &lit));
  // The presets the lighting dialog saves keep PNG thumbnails.
  bw::platform::cg::ArgbImage lit_image = bw::platform::cg::MakeArgbImage(64, 48);
  std::fill(lit_image.pixels.begin(), lit_image.pixels.end(), 0xFF1188CCu);
  std::vector<uint8_t> lit_png;
  ASSERT_TRUE(bw::platform::cg::EncodePngBytes(lit_image, &lit_png));
  const std::vector<uint8_t> item(16, 1);
  struct Case {
    const char* file;
    uint32_t type;
    int16_t kind;
    uint32_t item_type, picture_type;
    const std::vector<uint8_t>* picture;
    bool by_name;
    int32_t side;
    uint32_t colour;
  };
  const Case cases[] = {
      {"Papers.pap", 0x515A5050, kLibraryKindPapers, 0x515A5047, 0x515A5049, &icon, true,
       kLibraryIconSide, 0x336699},  // 'QZPP': 'QZPG' with 'QZPI'
      {"Outlines.sel", 0x515A5046, kLibraryKindSelections, 0x515A4B54, 0x515A5049, &icon, false,
       kLibraryIconSide, 0x336699},  // 'QZPF': 'QZKT' with 'QZPI'
      {"Scripts.scr", 0x56555245, kLibraryKindScripts, 0x52454353, 0x53455350, &preview, false, 64,
       0x996633},  // 'VURE': 'RECS' with 'SESP'
      {"Looks.lks", kLooksFileType, kLibraryKindLooks, kLookScriptType, kLookPixelsType, &look,
       true, 30, 0x224466},  // 'QZBL': 'BLKS' with 'PIKT'
      {"Lights.lit", 0x515A4C5A, kLibraryKindLighting, 0x4C495445, 0x4C495450, &lit, true, 30,
       0xAA5511},  // 'QZLZ': 'LITE' with 'LITP'
      {"Lamps.lit", 0x515A4C5A, kLibraryKindLighting, 0x4C495445, 0x4C495450, &lit_png, true, 30,
       0x1188CC},  // the same with a PNG thumbnail
  };
  for (const Case& c : cases) {
    const fs::path path = root_ / c.file;
    TVXStringUTF8 p;
    p.SetUTF8(path.c_str());
    ASSERT_TRUE(create_resource_file(p, c.type, 0x51505043));
    const int16_t file = OpenResFileAtPath(p, kResPermReadWrite, true);
    ASSERT_GT(file, 0);
    int16_t id = 130;
    ASSERT_TRUE(write_resource_bytes(file, uint32_t(item.size()), item.data(), c.item_type, &id,
                                     "Shown", false));
    id = c.by_name ? 300 : 130;
    ASSERT_TRUE(write_resource_bytes(file, uint32_t(c.picture->size()), c.picture->data(),
                                     c.picture_type, &id, c.by_name ? "Shown" : "", false));
    id = 131;
    ASSERT_TRUE(write_resource_bytes(file, uint32_t(item.size()), item.data(), c.item_type, &id,
                                     "Bare", false));
    CloseResFile(file);

    g_select = path.string();
    static std::vector<bp::PictureCell> seen;
    seen.clear();
    bp::SetFileDialog([](const bp::FileDialogRequest& request, bp::FileDialogReply*) {
      request.selection_changed(g_select);
      seen = request.grid->cells;
      return bp::FileDialogOutcome::kCancelled;
    });
    EXPECT_FALSE(choose_library_file(c.kind, nullptr)) << c.file;
    ASSERT_EQ(seen.size(), 2u) << c.file;
    const bp::PictureCell& shown = seen[0].name == "Shown" ? seen[0] : seen[1];
    const bp::PictureCell& bare = seen[0].name == "Shown" ? seen[1] : seen[0];
    EXPECT_EQ(shown.picture_width, c.side) << c.file;
    ASSERT_EQ(shown.pixels.size(), size_t(c.side * c.side)) << c.file;
    EXPECT_EQ(shown.pixels[17], c.colour) << c.file;
    EXPECT_TRUE(bare.pixels.empty()) << c.file;
  }
}

// A script library the dialog makes is a session data file, which the
// scripts' kind lists; its scripts show their 64 x 64 previews.
TEST_F(LibraryFileDialog, ASessionScriptLibraryListsItsScriptsWithTheirPreviews) {
  const fs::path path = root_ / "Session.ssd";
  ASSERT_TRUE(create_session_data_file(path.string()));
  EXPECT_TRUE(library_kind_accepts(kLibraryKindScripts, path.string()));
  SessionDataFile* file = open_session_data_file(path.string(), SessionAccess::kReadWrite);
  ASSERT_NE(file, nullptr);
  const int16_t index = new_session_entry(file);
  ASSERT_GE(index, 0);
  const uint8_t name[] = "\x05Swirl";
  ASSERT_TRUE(rename_session_entry(file, index, name));
  SessionPreview preview;
  preview.frame[2] = preview.frame[3] = 64;
  preview.pixels.fill(0x00114477);
  ASSERT_TRUE(write_session_preview(file, index, preview));
  close_session_data_file(file);

  g_select = path.string();
  static std::vector<bp::PictureCell> seen;
  seen.clear();
  bp::SetFileDialog([](const bp::FileDialogRequest& request, bp::FileDialogReply*) {
    request.selection_changed(g_select);
    seen = request.grid->cells;
    return bp::FileDialogOutcome::kCancelled;
  });
  EXPECT_FALSE(choose_library_file(kLibraryKindScripts, nullptr));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].name, "Swirl");
  EXPECT_EQ(seen[0].picture_width, 64);
  ASSERT_EQ(seen[0].pixels.size(), size_t(64 * 64));
  EXPECT_EQ(seen[0].pixels[100], 0x114477u);
  EXPECT_TRUE(session_file_pool().empty()) << "the grid closes a file it opened";
}

}  // namespace
