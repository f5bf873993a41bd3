// Loading library items at a scale, checking the current pattern and
// nozzle out as documents, and opening the image portfolio.
#include "app/materials/PatternCommands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "app/databinding/StringPreferences.h"
#include "app/document/layers/LayerStacking.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/undo/UndoStack.h"
#include "app/effects/image/effectsimage_wiring.h"
#include "app/fileio/DocumentWindows.h"
#include "app/materials/FloaterRecords.h"
#include "app/materials/NozzleState.h"
#include "app/materials/PatternItems.h"
#include "app/materials/PatternLibraries.h"
#include "app/materials/materials_wiring.h"
#include "app/workspace/ContentsManager.h"
#include "app/workspace/WorkspaceSeams.h"
#include "platform/toolbox/modal_dialog.h"
#include "support/app_alerts.h"
#include "support/content_folders.h"
#include "support/feature_rule.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
namespace db = Quarn::Brushwerk::DataBinding;

namespace {

class PatternCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_materials_for_tests();
    install_effectsimage_services();
    root_ = bwtest::FreshDir("pattern_commands");
    fs::create_directories(root_ / "app" / "L");
    fs::create_directories(root_ / "user" / "L");
  }
  // The checked-out documents belong to their windows, which the test
  // resets close.
  void TearDown() override {
    reset_materials_for_tests();
    reset_effectsimage_for_tests();
  }
  // A library of `kind` in the application's folder holding one item.
  void Library(uint32_t kind, const std::string& item, int16_t height, int16_t width) {
    const fs::path path = root_ / "app" / "L" / "Lib";
    ASSERT_TRUE(create_library_file(path.string(), kind));
    auto f = open_library_file(path.string());
    layer* l = new_layer(height, width, 0x336699);
    l->bounds = {0, 0, height, width};
    if (kind == kPatternLibraryKind) {
      l->wrap_on = 1;
      l->wrap_mode = 2;
      l->wrap_shift = 11;
    }
    ASSERT_TRUE(add_floater_record(*f, l, item, true, 0, 0).ok());
    release_cruiser(l);
    f.reset();
    const PortfolioKind which =
        kind == kPatternLibraryKind ? PortfolioKind::kPatterns : PortfolioKind::kNozzles;
    ASSERT_TRUE(open_default_libraries_in(which, (root_ / "app").string() + "/",
                                          (root_ / "user").string() + "/", "L"));
  }
  static canvas* Own(Result<canvas*> r) {
    EXPECT_TRUE(r.ok());
    if (!r.ok()) return nullptr;
    return r.value();
  }
  static int32_t Height(const cruiser* c) { return c->bounds.bottom - c->bounds.top; }
  static int32_t Width(const cruiser* c) { return c->bounds.right - c->bounds.left; }

  fs::path root_;
};

TEST_F(PatternCommands, APatternLoadsAtTheScaleWithHalvesRoundedUpAndItsSidesCapped) {
  Library(kPatternLibraryKind, "Brick", 100, 61);
  ASSERT_TRUE(select_pattern_by_name("Brick", false).ok());
  set_pattern_scale(0x8000);
  RecordLocation key = get_current_pattern_key();
  ASSERT_TRUE(load_library_pattern("Brick", &key, false).ok());
  picture* p = get_current_pattern_picture();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Height(p), 50);
  EXPECT_EQ(Width(p), 31);
  EXPECT_EQ(p->wrap_mode, 2);
  EXPECT_EQ(p->wrap_shift, 6);  // 11 at half, rounded up
  EXPECT_EQ(static_cast<picture*>(picture_globals().clone_source), p);
  // The clone points' far corner comes from the pattern's own 61 x 100 at
  // the scale, not from the 31 x 50 it was resampled to.
  const engine_host_variables& h = engine_host_store();
  EXPECT_EQ(h.clone_source_points_h[2], 60 * 2 - 1);
  EXPECT_EQ(h.clone_source_points_v[2], 99 * 2 - 1);
  EXPECT_EQ(h.clone_source_quad.c[2].x, 119.0);

  struct Case {
    int32_t scale, side, scaled;
  };
  for (const Case& c : {Case{0x8000, 61, 31}, Case{0x8000, 1, 1}, Case{0x10000, 8191, 8191},
                        Case{0x20000, 5000, 8191}, Case{0, 40, 1}, Case{0x18000, 3, 5}})
    EXPECT_EQ(scaled_side(c.scale, c.side), c.scaled) << c.scale << " " << c.side;
}

TEST_F(PatternCommands, ACheckedOutNozzleIsNamedByItsGridAndKeepsTheCurrentNozzle) {
  NozzleState& grid = current_nozzle();
  grid = {};
  grid.rank_items[0] = 4;
  grid.rank_items[1] = 3;
  grid.ranks = 2;
  grid.item_width = 50;
  grid.item_height = 60;
  Library(kNozzleLibraryKind, "Leaves", 4 * 60, 3 * 50);
  ASSERT_TRUE(select_nozzle_by_name("Leaves").ok());
  current_nozzle().ranks = 1;  // the nozzle painting now

  // A checked-out document has a new document's resolution and units and
  // the current paper.
  NewDocumentSettings& defaults = bw::views::new_document_defaults();
  const NewDocumentSettings kept = defaults;
  defaults.resolution = 150.0;
  defaults.width_unit = 3;
  defaults.height_unit = 4;
  defaults.resolution_unit = 2;
  const uint32_t paper = current_paper_colour();
  set_current_paper_colour(0xFF204060u);

  canvas* at_full = Own(check_out_nozzle_at(kUnitScale));
  ASSERT_NE(at_full, nullptr);
  EXPECT_EQ(std::string(at_full->name.UTF8CString()),
            "image hose 4 by 3 items (height 60, width 50)");
  EXPECT_EQ(std::string(at_full->file_name.UTF8CString()), "Leaves");
  EXPECT_EQ(Height(at_full), 240);
  EXPECT_EQ(Width(at_full), 150);
  EXPECT_EQ(current_nozzle().ranks, 1);
  EXPECT_EQ(at_full->resolution, 150.0f);
  EXPECT_EQ(std::vector<int16_t>(std::begin(at_full->resolution_settings),
                                 std::end(at_full->resolution_settings)),
            (std::vector<int16_t>{3, 4, 2, 3}));
  EXPECT_EQ(at_full->paper_colour, 0xFF204060u);
  // The whole grid is the selection's bounds.
  EXPECT_EQ(at_full->marquee_rect.bottom, 240);
  EXPECT_EQ(at_full->marquee_rect.right, 150);
  EXPECT_EQ(at_full->marquee_rect.top | at_full->marquee_rect.left, 0);
  defaults = kept;
  set_current_paper_colour(paper);

  canvas* half = Own(check_out_nozzle_at(0x8000));
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(std::string(half->name.UTF8CString()), "image hose 4 by 3 items (height 30, width 25)");
  EXPECT_EQ(Height(half), 120);
  EXPECT_EQ(Width(half), 75);

  const int16_t items[3] = {6, 2, 9};
  EXPECT_EQ(nozzle_checkout_name(1, items, 40, 30), "image hose 6 items (height 40, width 30)");
  EXPECT_EQ(nozzle_checkout_name(3, items, 4, 3),
            "image hose 6 by 2 by 9 items (height 4, width 3)");
  EXPECT_EQ(nozzle_checkout_name(0, items, 4, 3), "");
  EXPECT_EQ(nozzle_checkout_name(4, items, 4, 3), "");
}

TEST_F(PatternCommands, TheCheckoutPercentIsAWholeNumberFromOneToTenThousand) {
  struct Case {
    const char* typed;
    bool ok;
    int32_t scale;
  };
  for (const Case& c :
       {Case{"100", true, 0x10000}, Case{"50", true, 0x8000}, Case{"1", true, 655},
        Case{"10000", true, 100 * 0x10000}, Case{"0", false, 0}, Case{"10001", false, 0},
        Case{"12.5", false, 0}, Case{"", false, 0}, Case{"-3", false, 0}, Case{"7x", false, 0}}) {
    int32_t scale = 0;
    EXPECT_EQ(checkout_percent_to_scale(c.typed, &scale), c.ok) << c.typed;
    if (c.ok) {
      EXPECT_EQ(scale, c.scale) << c.typed;
    }
  }
}

TEST_F(PatternCommands, APortfolioThatDoesNotOpenLeavesTheOpenOneAndItsPath) {
  const fs::path good = root_ / "Images.por", other = root_ / "Patterns.ptl";
  ASSERT_TRUE(create_library_file(good.string(), kImagePortfolioKind));
  ASSERT_TRUE(create_library_file(other.string(), kPatternLibraryKind));
  std::ofstream(root_ / "broken.por") << "not a library";
  ASSERT_TRUE(open_image_portfolio(good.string()));
  LibraryRecordFile* open = get_image_portfolio_file();
  for (const fs::path& bad : {root_ / "broken.por", other, root_ / "missing.por"}) {
    EXPECT_FALSE(open_image_portfolio(bad.string())) << bad;
    EXPECT_EQ(get_image_portfolio_file(), open);
    EXPECT_EQ(get_image_portfolio_path(), good.string());
  }
}

// At start without a remembered portfolio (or with one that is gone), the
// workspace's copy of the default portfolio is made and opened through the
// content item, which then holds the portfolio's file.
TEST_F(PatternCommands, AtStartTheWorkspaceCopyOfTheDefaultPortfolioOpens) {
  const fs::path resources = root_ / "resources";
  bwtest::ContentFoldersForTest folders(resources, {{3, 27, "Images.por"}});
  ASSERT_TRUE(create_library_file((resources / "Images.por").string(), kImagePortfolioKind));
  WorkspaceShellServices shell;
  shell.open_portfolio_library_file = &open_portfolio_library_file;
  bw::seams::install(shell);
  FSRef res;
  ASSERT_EQ(PathToFSRef(TVXStringUTF8(resources.c_str()), &res, nullptr), 0);
  PortfolioDataFile& item = GetContentsManager().GetImagePortfolioFile();
  item.Init(res, -1, GetContentFolders().GetFileObject());
  db::DeclareProgramStringPreferences();
  db::StringPreference* remembered = db::FindStringPreference("UserLibraries/image_port_file");
  ASSERT_NE(remembered, nullptr);
  db::SetStringPreference(*remembered, TVXStringUTF8((root_ / "gone.por").c_str()));

  // Without the image portfolio nothing is made or opened.
  bwtest::SwitchEveryFeatureOff();
  open_image_portfolio_at_start();
  EXPECT_EQ(get_image_portfolio_file(), nullptr);
  EXPECT_FALSE(fs::exists(folders.user_folder() / "Images.por"));

  bwtest::UseFeatureRule([](const char* key) { return std::strcmp(key, "ImagePortfolio") == 0; });
  open_image_portfolio_at_start();
  const fs::path copy = folders.user_folder() / "Images.por";
  ASSERT_NE(get_image_portfolio_file(), nullptr);
  EXPECT_EQ(get_image_portfolio_file(), item.GetLibraryFile());
  EXPECT_EQ(get_image_portfolio_path(), copy.string());
  EXPECT_TRUE(fs::exists(copy));
  close_image_portfolio();
  EXPECT_EQ(item.GetLibraryFile(), nullptr);
  bw::seams::clear<WorkspaceShellServices>();
}

// The add dialog as a person answers it: the names typed in turn, each
// confirmed; none left: cancelled.
std::deque<std::string> g_typed;
std::string g_offered;
bw::platform::ModalDialogResult TypeName(bw::platform::ModalDialog& dialog) {
  if (dialog.resource_id != kAddPatternDialog || g_typed.empty())
    return bw::platform::ModalDialogResult::kCancelled;
  g_offered = dialog.Find(3)->text;
  dialog.Find(3)->text = g_typed.front();
  g_typed.pop_front();
  return bw::platform::ModalDialogResult::kConfirmed;
}

TEST_F(PatternCommands, APatternDocumentIsAddedUnderANameOfAtMost31Characters) {
  bwtest::AppAlerts alerts({kItemNameTooLongAlert, kPatternExistsAlert});
  Library(kPatternLibraryKind, "Brick", 20, 20);
  canvas* document = new_item_document(16, 24);
  ASSERT_NE(document, nullptr);
  document->file_name.SetUTF8("Tiles");
  set_current_picture(document);
  bw::platform::SetModalDialogRunner(&TypeName);

  // Not a pattern yet: nothing is asked.
  g_typed = {"Tiles"};
  EXPECT_TRUE(add_pattern_to_library().cancelled());
  EXPECT_EQ(g_typed.size(), 1u);

  document->wrap_on = 1;
  g_typed = {std::string(32, 'x'), "Tiles"};
  ASSERT_TRUE(add_pattern_to_library().ok());
  EXPECT_EQ(g_offered, std::string(32, 'x'));  // the dialog came back with the long name
  EXPECT_EQ(alerts.run_ids(), (std::vector<int16_t>{kItemNameTooLongAlert}));
  EXPECT_EQ(get_current_pattern_name(), "Tiles");
  EXPECT_EQ(get_current_pattern_library_file(), get_user_pattern_library_file());
  EXPECT_EQ(get_user_pattern_library_file()->header.item_count, 1);

  // A taken name asks; its second button keeps the item there.
  alerts.clear();
  alerts.answer = 2;
  g_typed = {"Tiles"};
  EXPECT_TRUE(add_pattern_to_library().cancelled());
  EXPECT_EQ(alerts.run_ids(), (std::vector<int16_t>{kPatternExistsAlert}));
  EXPECT_EQ(get_user_pattern_library_file()->header.item_count, 1);

  bw::platform::SetModalDialogRunner(nullptr);
  set_current_picture(nullptr);
  release_cruiser(document);
}

// A layer stored in the image portfolio through the document's command, as
// the program wires them: the item is in the file and the layer has left
// the document undoably; a taken name asks before it is replaced; a store
// that fails says why once and keeps the layer.
TEST_F(PatternCommands, AFloaterAddedToThePortfolioLandsInItsFile) {
  bwtest::AppAlerts alerts({kCautionReplacePortfolioItem});
  install_materials_services();
  const fs::path path = root_ / "Images.por";
  ASSERT_TRUE(create_library_file(path.string(), kImagePortfolioKind));
  ASSERT_TRUE(open_image_portfolio(path.string()));
  canvas* document = new_item_document(40, 40);
  ASSERT_NE(document, nullptr);
  set_current_picture(document);
  const auto add_layer = [&](int16_t side) {
    layer* l = new_layer(side, side, 0x336699);
    l->bounds = {2, 3, int16_t(2 + side), int16_t(3 + side)};
    l->name = "Cloud";
    l->selected = 1;
    append_child(document, l);
    SetCurrentFloater(document, l);
    return l;
  };
  const auto in_document = [&](cruiser* f) {
    for (cruiser* c = first_child(document); c != nullptr; c = next_floater(c, &document->children))
      if (c == f) return true;
    return false;
  };
  const auto stored_width = [&] {
    const unsigned char p[] = {5, 'C', 'l', 'o', 'u', 'd'};
    std::vector<uint8_t> body;
    EXPECT_TRUE(find_item_by_name(*get_image_portfolio_file(), p, &body));
    int16_t width = -1;
    if (body.size() >= 8) std::memcpy(&width, &body[6], 2);
    return int(width);
  };
  g_typed.clear();
  bw::platform::SetModalDialogRunner([](bw::platform::ModalDialog& dialog) {
    if (g_typed.empty()) return bw::platform::ModalDialogResult::kCancelled;
    dialog.Find(3)->text = g_typed.front();
    g_typed.pop_front();
    return bw::platform::ModalDialogResult::kConfirmed;
  });

  layer* first = add_layer(10);
  g_typed = {"Cloud"};
  EXPECT_EQ(add_floater_to_portfolio(document, first), 1);
  EXPECT_FALSE(in_document(first));
  EXPECT_TRUE(alerts.run_ids().empty()) << "a new name asks nothing";
  EXPECT_EQ(get_image_portfolio_file()->header.item_count, 1);
  EXPECT_EQ(stored_width(), 10);
  // Undo brings the layer back; the portfolio keeps its copy.
  undo_command(false);
  EXPECT_TRUE(in_document(first));
  EXPECT_TRUE(portfolio_holds_item(*get_image_portfolio_file(), "Cloud"));

  // The taken name: the second button keeps both as they were, the first
  // replaces the item.
  layer* second = add_layer(14);
  alerts.answer = 2;
  g_typed = {"Cloud"};
  EXPECT_EQ(add_floater_to_portfolio(document, second), 0);
  EXPECT_EQ(alerts.run_ids(), (std::vector<int16_t>{kCautionReplacePortfolioItem}));
  EXPECT_TRUE(in_document(second));
  EXPECT_EQ(stored_width(), 10);
  alerts.clear();
  alerts.answer = 1;
  g_typed = {"Cloud"};
  EXPECT_EQ(add_floater_to_portfolio(document, second), 1);
  EXPECT_EQ(get_image_portfolio_file()->header.item_count, 1);
  EXPECT_EQ(stored_width(), 14);

  // What was written is in the file on disk, not only in memory.
  close_image_portfolio();
  ASSERT_TRUE(open_image_portfolio(path.string()));
  EXPECT_EQ(stored_width(), 14);

  // A portfolio that cannot be written: one message, the layer stays.
  get_image_portfolio_file()->read_only = true;
  alerts.clear();
  g_typed = {"Sky"};
  EXPECT_EQ(add_floater_to_portfolio(document, first), 2);
  EXPECT_EQ(alerts.messages, (std::vector<int16_t>{kItemNotWrittenMessage}));
  EXPECT_TRUE(in_document(first));

  // Without an open portfolio nothing is asked.
  close_image_portfolio();
  g_typed = {"Sky"};
  EXPECT_EQ(add_floater_to_portfolio(document, first), 0);
  EXPECT_EQ(g_typed.size(), 1u);

  bw::platform::SetModalDialogRunner(nullptr);
  set_current_picture(nullptr);
  release_cruiser(document);
}

}  // namespace
