// Reading a nozzle's grid, the definition dialog's rules, Make Nozzle From
// Group, the current nozzle the strokes stamp from and the nozzle commands.
#include "app/materials/NozzleCommands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BrushEngine/dabs/Nozzles.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionState.h"
#include "app/effects/image/effectsimage_wiring.h"
#include "app/fileio/DocumentFiles.h"
#include "app/fileio/FileDialogLocations.h"
#include "app/fileio/fileio_wiring.h"
#include "app/formats/formats_wiring.h"
#include "app/materials/FloaterRecords.h"
#include "app/materials/LibraryRecordFile.h"
#include "app/materials/NozzleState.h"
#include "app/materials/PatternCommands.h"
#include "app/materials/PatternItems.h"
#include "app/materials/PatternLibraries.h"
#include "app/materials/materials_wiring.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "platform/os/endian.h"
#include "platform/toolbox/file_dialog.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"
#include "support/app_alerts.h"
#include "support/feature_rule.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using namespace bw::scriptcore;

namespace {

TEST(NozzleDescription, ANameDescribesAGridThatFitsThePicture) {
  struct Case {
    const char* name;
    int32_t w, h;
    bool fits;
    int16_t ranks, n1, n2;
  };
  const Case cases[] = {
      {"image hose 12 items (height 40, width 30)", 120, 120, true, 1, 12, 1},
      {"image hose 12 items (height 40, width 30)", 100, 100, false, 1, 12, 1},
      {"IMAGE HOSE 3 BY 4 ITEMS (HEIGHT 40, WIDTH 30)", 120, 160, true, 2, 3, 4},
      {"image  hose 2 by 3 by 4 items ( height 10 , width 10 )  ", 60, 40, true, 3, 2, 3},
      // Not an exact multiple of the item size, and counts past 1000.
      {"image hose 1001 items (height 1, width 1)", 101, 11, true, 1, 1001, 1},
      {"image hose 12 items (height 40, width 30) copy", 120, 120, false, 0, 0, 0},
      {"image hose 12 items (height 0, width 30)", 120, 120, false, 1, 12, 1},
      {"image hose 12 items (height -4, width 30)", 120, 120, false, 1, 12, 1},
      {"image hose 12 (height 40, width 30)", 120, 120, false, 0, 0, 0},
      {"image hose items (height 40, width 30)", 120, 120, false, 0, 0, 0},
      {"", 120, 120, false, 0, 0, 0},
      // 2048 x 2048 x 1024 is 2^32, which 32-bit arithmetic takes for 0.
      {"image hose 2048 by 2048 by 1024 items (height 1, width 1)", 10, 10, false, 3, 2048, 2048},
      // A count a 16-bit grid cannot hold, and a count below one.
      {"image hose 40000 items (height 1, width 1)", 300, 300, false, 0, 0, 0},
      {"image hose -3 items (height 1, width 1)", 30, 30, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    reset_nozzle_state_for_tests();
    EXPECT_EQ(parse_nozzle_description(c.name, c.w, c.h), c.fits) << c.name;
    if (c.ranks == 0) continue;
    const NozzleState& n = current_nozzle();
    EXPECT_EQ(n.ranks, c.ranks) << c.name;
    EXPECT_EQ(n.rank_items[0], c.n1) << c.name;
    EXPECT_EQ(n.rank_items[1], c.n2) << c.name;
  }
  ASSERT_TRUE(parse_nozzle_description("image hose 12 items (height 40, width 30)", 120, 120));
  EXPECT_EQ(current_nozzle().columns, 4);
  EXPECT_EQ(current_nozzle().rows, 3);
  EXPECT_EQ(current_nozzle().item_height, 40);
  EXPECT_EQ(current_nozzle().item_width, 30);
}

TEST(NozzleDescription, TheDialogHoldsTheGridToItsRules) {
  const auto grid = [](int32_t w, int32_t h, int32_t ranks, int32_t a, int32_t b, int32_t c) {
    NozzleGrid g;
    g.item_width = w;
    g.item_height = h;
    g.ranks = ranks;
    g.counts[0] = a;
    g.counts[1] = b;
    g.counts[2] = c;
    return g;
  };
  // 100 is no multiple of 30, though the name would pass.
  EXPECT_FALSE(nozzle_grid_acceptable(grid(30, 10, 1, 3, 1, 1), 100, 100));
  EXPECT_TRUE(nozzle_grid_acceptable(grid(25, 10, 1, 3, 1, 1), 100, 100));
  // Three ranks of 2, 3 and 4 need 24 cells.
  EXPECT_TRUE(nozzle_grid_acceptable(grid(10, 10, 3, 2, 3, 4), 60, 40));
  EXPECT_FALSE(nozzle_grid_acceptable(grid(10, 10, 3, 2, 3, 4), 50, 40));
  // Two ranks leave the third count out of the cells, not out of range.
  EXPECT_TRUE(nozzle_grid_acceptable(grid(10, 10, 2, 2, 3, 1000), 60, 10));
  EXPECT_FALSE(nozzle_grid_acceptable(grid(10, 10, 2, 2, 3, 1001), 60, 10));
  EXPECT_FALSE(nozzle_grid_acceptable(grid(10, 10, 4, 1, 1, 1), 60, 10));
  EXPECT_FALSE(nozzle_grid_acceptable(grid(0, 10, 1, 1, 1, 1), 60, 10));
}

class Nozzles : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_materials_for_tests();
    install_effectsimage_services();
    root_ = bwtest::FreshDir("nozzles");
  }
  void TearDown() override {
    reset_materials_for_tests();
    reset_effectsimage_for_tests();
  }
  // A pixel layer of h x w filled with `colour`.
  static layer* Layer(int16_t h, int16_t w, uint32_t colour) {
    layer* l = new_layer(h, w, colour);
    l->bounds = {0, 0, h, w};
    return l;
  }
  static uint32_t Pixel(canvas* d, int16_t x, int16_t y) {
    uint32_t p = 0;
    GetPictureRow(colour_plane_of(d), int16_t(d->content_v + y), int16_t(d->content_h + x), 1, &p);
    return p;
  }
  fs::path root_;
};

TEST_F(Nozzles, AGroupOfSevenLayersMakesTwoRowsOfFourCells) {
  cruiser_group* group = new_layer_group();
  for (int i = 0; i < 7; ++i) append_child(group, Layer(10, 6, 0xFF000000u | uint32_t(i + 1)));
  Result<canvas*> made = make_nozzle_from_group(group);
  ASSERT_TRUE(made.ok());
  canvas* d = made.value();
  EXPECT_EQ(d->bounds.bottom - d->bounds.top, 20);
  EXPECT_EQ(d->bounds.right - d->bounds.left, 24);
  EXPECT_EQ(std::string(d->name.UTF8CString()), "image hose 7 items (height 10, width 6)");
  // The last member is placed first; the eighth cell stays empty.
  EXPECT_EQ(Pixel(d, 0, 0) & 0xFFFFFF, 7u);
  EXPECT_EQ(Pixel(d, 6, 0) & 0xFFFFFF, 6u);
  EXPECT_EQ(Pixel(d, 0, 10) & 0xFFFFFF, 3u);
  EXPECT_EQ(Pixel(d, 18, 10) & 0xFFFFFF, 0u);
  // A new document with nothing selected, its marquee the whole grid and
  // its channel list made.
  EXPECT_EQ(get_current_picture(), d);
  EXPECT_EQ(d->has_marquee, 0);
  EXPECT_EQ(d->rect_selection, 0);
  EXPECT_FALSE(has_selected_frisket(d));
  EXPECT_EQ(d->marquee_rect.bottom, 20);
  EXPECT_EQ(d->marquee_rect.right, 24);
  EXPECT_NE(selected_channel_entry(d), nullptr);
  release_cruiser(group);
}

TEST_F(Nozzles, OtherMembersCountButLeaveTheirCellsEmptyAndLayersAreCentred) {
  cruiser_group* group = new_layer_group();
  auto* shape = new cruiser();
  shape->kind = kFloaterShape;
  append_child(group, shape);
  append_child(group, Layer(4, 4, 0xFF000001u));
  append_child(group, Layer(7, 9, 0xFF000002u));
  append_child(group, Layer(2, 3, 0xFF000003u));
  Result<canvas*> made = make_nozzle_from_group(group);
  ASSERT_TRUE(made.ok());
  canvas* d = made.value();
  EXPECT_EQ(std::string(d->name.UTF8CString()), "image hose 4 items (height 7, width 9)");
  EXPECT_EQ(d->bounds.bottom - d->bounds.top, 14);
  EXPECT_EQ(d->bounds.right - d->bounds.left, 18);
  // The 2 x 3 layer goes first, centred in cell 0: x (9 - 3) / 2, y (7 - 2) / 2.
  EXPECT_EQ(Pixel(d, 3, 2) & 0xFFFFFF, 3u);
  EXPECT_EQ(Pixel(d, 2, 2) & 0xFFFFFF, 0u);
  EXPECT_EQ(Pixel(d, 9, 0) & 0xFFFFFF, 2u);
  EXPECT_EQ(Pixel(d, 0 + 2, 7 + 1) & 0xFFFFFF, 1u);
  EXPECT_EQ(Pixel(d, 9 + 4, 7 + 3) & 0xFFFFFF, 0u);  // the shape's cell
  release_cruiser(group);

  cruiser_group* outer = new_layer_group();
  append_child(outer, new_layer_group());
  Result<canvas*> refused = make_nozzle_from_group(outer);
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(refused.status().message, kNozzleGroupInGroupMessage);
  release_cruiser(outer);
}

TEST_F(Nozzles, ALibraryItemBecomesTheNozzleStrokesStampFrom) {
  fs::create_directories(root_ / "app" / "L");
  fs::create_directories(root_ / "user" / "L");
  const fs::path path = root_ / "app" / "L" / "Lib";
  ASSERT_TRUE(create_library_file(path.string(), kNozzleLibraryKind));
  {
    auto f = open_library_file(path.string());
    NozzleState& grid = current_nozzle();
    grid.rank_items[0] = 6;
    grid.ranks = 1;
    grid.item_width = 5;
    grid.item_height = 4;
    layer* l = Layer(8, 15, 0xFF112233u);
    ASSERT_TRUE(add_floater_record(*f, l, "Dots", true, 0, 0).ok());
    release_cruiser(l);
  }
  ASSERT_TRUE(open_default_libraries_in(PortfolioKind::kNozzles, (root_ / "app").string() + "/",
                                        (root_ / "user").string() + "/", "L"));
  EXPECT_FALSE(nozzle_loaded());
  EXPECT_EQ(current_nozzle_record(), nullptr);
  ASSERT_TRUE(select_nozzle_by_name("Dots").ok());
  ASSERT_TRUE(nozzle_loaded());
  nozzle_record* r = current_nozzle_record();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->columns, 3);
  EXPECT_EQ(r->element_width, 5);
  EXPECT_EQ(r->element_height, 4);
  EXPECT_EQ(r->rank_counts[0], 6);
  EXPECT_EQ(r->sheet, static_cast<PaintTarget*>(current_nozzle_picture()));
  EXPECT_EQ(r->row_buffers[0].size(), 5u);
  // The library keeps its picture: releasing the nozzle leaves it.
  release_current_nozzle();
  EXPECT_FALSE(nozzle_loaded());
  EXPECT_NE(get_library_nozzle_picture(), nullptr);
}

TEST_F(Nozzles, PlaybackLoadsOnlyAPlainFileNameFromTheImageHoseFolder) {
  // Outside files that would describe a nozzle are never reached.
  const fs::path folder = root_ / "hose";
  fs::create_directories(folder);
  bw::fileio::ImageHoseLocation().SetPath(folder.wstring());
  for (const char* name : {"../outside.rif", "/etc/passwd", "missing.rif"}) {
    const Status s = load_nozzle_by_file_name(name);
    EXPECT_FALSE(s.ok()) << name;
    // No file: the open dialog would ask, and without one the step fails.
    EXPECT_EQ(s.message, kNozzleNotChosenMessage) << name;
    EXPECT_FALSE(nozzle_loaded());
  }
}

TEST_F(Nozzles, LoadNozzleAndBrushGridLinesReadBackToTheirRecords) {
  register_nozzle_commands();
  const ScriptCommandDecl* load = script_command_decl_of_type(kRecordLoadNozzle);
  ASSERT_NE(load, nullptr);
  ASSERT_NE(load->entries.parse, nullptr);
  ScriptLineContext line;
  line.line = "load_nozzle \"Leaves.rif\"";
  line.cursor = 11;
  std::vector<uint8_t> record;
  ASSERT_TRUE(load->entries.parse(&line, 0, &record));
  // The name zero-terminated and padded to an even size.
  ASSERT_EQ(record.size(), 8u + 12u);
  EXPECT_EQ(record.back(), 0);
  std::vector<std::string> lines;
  ASSERT_TRUE(load->entries.print(record.data(), record.size(), &lines));
  EXPECT_EQ(lines, std::vector<std::string>{"load_nozzle \"Leaves.rif\""});

  const ScriptCommandDecl* grid = script_command_decl_of_parameter(55);
  ASSERT_NE(grid, nullptr);
  std::vector<uint8_t> on;
  ASSERT_EQ(parse_script_fields(*grid, "use_brush_grid checked", &on), ScriptTextError::kNone);
  ASSERT_NE(grid->entries.play, nullptr);
  ASSERT_TRUE(grid->entries.play(on.data(), on.size(), ScriptPlayback{}));
  EXPECT_EQ(current_nozzle().use_brush_grid, 1);
}

}  // namespace

namespace {

class LoadNozzleFile : public Nozzles {
 protected:
  void SetUp() override {
    Nozzles::SetUp();
    bw::platform::reset_file_dialogs_for_tests();
    bwtest::UseFeatureRule([](const char*) { return true; });
    install_formats_services();
    install_fileio_services();
  }
  void TearDown() override {
    bw::platform::SetModalDialogRunner(nullptr);
    bw::platform::reset_file_dialogs_for_tests();
    reset_fileio_for_tests();
    reset_formats_for_tests();
    Nozzles::TearDown();
  }
  // A 16 x 24 picture saved at `path` in `format`.
  static void Save(const fs::path& path, int16_t format) {
    canvas* d = new_item_document(16, 24);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(bw::fileio::save_document_to_path(d, path.string(), format, 0));
    bw::fileio::forget_document_file_state(d);
    release_picture(d);
  }
  static std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // The definition dialog answered with 8 x 8 items, one rank of six.
  static bw::platform::ModalDialogResult Define(bw::platform::ModalDialog& dialog) {
    const char* values[] = {"8", "8", "1", "6", "1", "1"};
    for (int16_t i = 0; i < 6; ++i) dialog.Find(int16_t(3 + i))->text = values[i];
    ++asked();
    return bw::platform::ModalDialogResult::kConfirmed;
  }
  static int& asked() {
    static int n = 0;
    return n;
  }
};

// The grid comes from the dialog; the file, a JPEG above all, is never
// encoded again.
TEST_F(LoadNozzleFile, ANozzleTakesItsGridFromTheDialogAndItsFileIsNeverWrittenAgain) {
  for (const auto& [name, format] : {std::pair{"hose.jpg", bw::fileio::kSaveJpeg},
                                     std::pair{"hose.rif", bw::fileio::kSaveNative}}) {
    const fs::path path = root_ / name;
    Save(path, format);
    const std::string before = Bytes(path);
    ASSERT_FALSE(before.empty());
    asked() = 0;
    bw::platform::SetModalDialogRunner(&Define);
    bw::platform::ScriptFileDialogAnswer(bw::platform::FileDialogReply{{path.string()}});
    const Status loaded = load_nozzle_file();
    ASSERT_TRUE(loaded.ok()) << name;
    EXPECT_EQ(asked(), 1);
    EXPECT_TRUE(nozzle_loaded());
    EXPECT_EQ(current_nozzle().rank_items[0], 6);
    EXPECT_EQ(current_nozzle().columns, 3);
    EXPECT_EQ(current_nozzle().rows, 2);
    EXPECT_EQ(std::string(current_nozzle_picture()->name.UTF8CString()),
              "image hose 6 items (height 8, width 8)");
    EXPECT_EQ(Bytes(path), before) << name;
    release_current_nozzle();
  }
}

TEST_F(LoadNozzleFile, ACancelledOrMissingDialogLoadsNothing) {
  const fs::path png = root_ / "hose.png";
  Save(png, bw::fileio::kSavePng);
  bw::platform::SetModalDialogRunner(
      [](bw::platform::ModalDialog&) { return bw::platform::ModalDialogResult::kCancelled; });
  bw::platform::ScriptFileDialogAnswer(bw::platform::FileDialogReply{{png.string()}});
  EXPECT_TRUE(load_nozzle_file().cancelled());
  EXPECT_FALSE(nozzle_loaded());
  bw::platform::SetModalDialogRunner(nullptr);
  bw::platform::ScriptFileDialogAnswer(bw::platform::FileDialogReply{{png.string()}});
  EXPECT_EQ(load_nozzle_file().message, kNozzleDialogMissingMessage);
  EXPECT_FALSE(nozzle_loaded());
  // Nothing chosen: nothing loaded.
  bw::platform::ScriptFileDialogAnswer(std::nullopt);
  EXPECT_TRUE(load_nozzle_file().cancelled());
}

// A nozzle opened from its own file goes into the user's library with its
// grid under the name typed, and the library's item is then what the image
// hose paints with; the library nozzle itself is never added again.
TEST_F(LoadNozzleFile, ANozzleFromAFileIsAddedToTheUserLibraryAndBecomesTheLibraryNozzle) {
  fs::create_directories(root_ / "app" / "L");
  fs::create_directories(root_ / "user" / "L");
  ASSERT_TRUE(create_library_file((root_ / "app" / "L" / "Lib").string(), kNozzleLibraryKind));
  ASSERT_TRUE(open_default_libraries_in(PortfolioKind::kNozzles, (root_ / "app").string() + "/",
                                        (root_ / "user").string() + "/", "L"));
  const fs::path path = root_ / "leaves.rif";
  Save(path, bw::fileio::kSaveNative);
  bw::platform::SetModalDialogRunner(&Define);
  bw::platform::ScriptFileDialogAnswer(bw::platform::FileDialogReply{{path.string()}});
  ASSERT_TRUE(load_nozzle_file().ok());
  const uint32_t corner = Pixel(document_canvas(current_nozzle_picture()), 0, 0);
  // A person answers the alerts.
  bwtest::UseFeatureRule([](const char* f) { return std::string(f) != "Chromeless-Mode"; });
  bwtest::AppAlerts alerts({kItemNameTooLongAlert});

  // The name dialog offers the file's name; a long name is said so and the
  // dialog comes back.
  static std::vector<std::string> typed;
  static std::vector<std::string> offered;
  typed = {std::string(32, 'n'), "Leaves"};
  offered.clear();
  bw::platform::SetModalDialogRunner([](bw::platform::ModalDialog& dialog) {
    if (dialog.resource_id != kAddNozzleDialog || typed.empty())
      return bw::platform::ModalDialogResult::kCancelled;
    offered.push_back(dialog.Find(3)->text);
    dialog.Find(3)->text = typed.front();
    typed.erase(typed.begin());
    return bw::platform::ModalDialogResult::kConfirmed;
  });
  ASSERT_TRUE(add_nozzle_to_library().ok());
  EXPECT_EQ(offered.front(), "leaves.rif");
  EXPECT_EQ(alerts.run_ids(), (std::vector<int16_t>{kItemNameTooLongAlert}));
  LibraryRecordFile* user = get_user_nozzle_library_file();
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->header.item_count, 1);
  ASSERT_NE(get_library_nozzle_picture(), nullptr);
  EXPECT_EQ(static_cast<cruiser*>(current_nozzle_picture()), get_library_nozzle_picture());
  EXPECT_EQ(get_current_nozzle_name(), "Leaves");
  const NozzleState& grid = current_nozzle();
  EXPECT_EQ(grid.rank_items[0], 6);
  EXPECT_EQ(grid.item_width, 8);
  EXPECT_EQ(grid.columns, 3);
  EXPECT_EQ(grid.rows, 2);
  uint32_t stored = 0;
  picture* sheet = current_nozzle_picture();
  GetPictureRow(colour_plane_of(sheet), sheet->content_v, sheet->content_h, 1, &stored);
  EXPECT_EQ(stored, corner) << "the item's pixels, transparency and all";
  ASSERT_NE(current_nozzle_record(), nullptr);
  EXPECT_EQ(current_nozzle_record()->row_capacity, 8);

  // The library nozzle is in the library already: nothing is asked.
  offered.clear();
  typed = {"Again"};
  EXPECT_TRUE(add_nozzle_to_library().cancelled());
  EXPECT_TRUE(offered.empty());
  EXPECT_EQ(user->header.item_count, 1);

  // A taken name asks; its second button keeps the library as it was.
  bw::platform::SetModalDialogRunner(&Define);
  bw::platform::ScriptFileDialogAnswer(bw::platform::FileDialogReply{{path.string()}});
  ASSERT_TRUE(load_nozzle_file().ok());
  bw::platform::SetModalDialogRunner([](bw::platform::ModalDialog& dialog) {
    if (dialog.resource_id != kAddNozzleDialog) return bw::platform::ModalDialogResult::kCancelled;
    dialog.Find(3)->text = "Leaves";
    return bw::platform::ModalDialogResult::kConfirmed;
  });
  bwtest::AppAlerts taken({kNozzleExistsAlert});
  taken.answer = 2;
  EXPECT_TRUE(add_nozzle_to_library().cancelled());
  EXPECT_EQ(taken.run_ids(), (std::vector<int16_t>{kNozzleExistsAlert}));
  EXPECT_EQ(user->header.item_count, 1);
  EXPECT_TRUE(nozzle_loaded()) << "the nozzle from the file stays current";
}

}  // namespace
