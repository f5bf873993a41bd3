// The pattern and nozzle library objects: which file of a folder is the
// library, the pair opened from the application's and the user's folders,
// the selectors' cells, and what choosing an item makes current.
#include "app/materials/PatternLibraries.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/databinding/FeatureSwitches.h"
#include "app/databinding/StringPreferences.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/materials/FloaterRecords.h"
#include "app/materials/PatternItems.h"
#include "app/materials/PatternSelectors.h"
#include "app/materials/materials_wiring.h"
#include "platform/os/finderinfo.h"
#include "platform/toolbox/file_dialog.h"
#include "rip/PicDB.h"
#include "support/app_alerts.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

namespace {

// A layer of one colour.
layer* Plain(int16_t height, int16_t width, uint32_t colour) {
  layer* l = new_layer(height, width, colour);
  if (l != nullptr) l->bounds = {0, 0, height, width};
  return l;
}

class PatternLibraries : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_materials_for_tests();
    root_ = bwtest::FreshDir("pattern_libraries");
  }
  void TearDown() override { reset_materials_for_tests(); }

  // A library of `kind` at `path` holding items of the given names, each a
  // 10 x 12 layer of its own colour.
  static void MakeLibrary(const fs::path& path, uint32_t kind,
                          const std::vector<std::string>& items) {
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(create_library_file(path.string(), kind));
    auto f = open_library_file(path.string());
    ASSERT_NE(f, nullptr);
    uint32_t colour = 0x102030;
    for (const std::string& name : items) {
      layer* l = Plain(10, 12, colour);
      colour += 0x111111;
      ASSERT_TRUE(add_floater_record(*f, l, name, true, 0, 0).ok());
      release_cruiser(l);
    }
  }
  static void ClearType(const fs::path& path) {
    ASSERT_EQ(bw::platform::WriteFinderInfo(path.string(), {}), 0);
  }

  fs::path root_;
};

TEST_F(PatternLibraries, AFoldersLibraryIsItsFirstFileOfTheKindByName) {
  const fs::path folder = root_ / "app";
  MakeLibrary(folder / "Zeta", kPatternLibraryKind, {"z"});
  MakeLibrary(folder / "Alpha", kPatternLibraryKind, {"a"});
  MakeLibrary(folder / "Nozzles", kNozzleLibraryKind, {"n"});
  // Known by its extension alone; a sidecar of the same name is no library.
  MakeLibrary(folder / "Middle.ptl", kPatternLibraryKind, {});
  ClearType(folder / "Middle.ptl");
  std::ofstream(folder / "._Alpha") << "sidecar";

  portfolio_folder object(folder.string(), kPatternLibraryKind, "");
  ASSERT_NE(object.file, nullptr);
  EXPECT_EQ(object.path, folder.string() + "/");
  EXPECT_EQ(object.names, (std::vector<std::string>{"Alpha", "Middle.ptl", "Zeta"}));
  EXPECT_EQ(library_object_file_name(&object), "Alpha");

  ClearType(folder / "Zeta");
  const portfolio_folder untyped(folder.string(), kPatternLibraryKind, "");
  EXPECT_EQ(untyped.names, (std::vector<std::string>{"Alpha", "Middle.ptl"}));
}

TEST_F(PatternLibraries, AnEmptyFolderGetsALibraryOnlyWhenADefaultNameIsGiven) {
  const fs::path folder = root_ / "user";
  fs::create_directories(folder);
  EXPECT_EQ(new_pattern_library_object(folder.string(), "", ""), nullptr);
  EXPECT_TRUE(fs::is_empty(folder));

  auto made = new_pattern_library_object(folder.string(), "Brushwerk Patterns", "");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(fs::file_size(folder / "Brushwerk Patterns"), uintmax_t(kLibraryBlockBytes));
  EXPECT_EQ(made->file->header.kind, kPatternLibraryKind);
  EXPECT_EQ(made->file->header.item_count, 0);
  // By path: the object's path is the file's own.
  auto by_path = new_pattern_library_object(folder.string(), "", "Brushwerk Patterns");
  ASSERT_NE(by_path, nullptr);
  EXPECT_EQ(by_path->path, (folder / "Brushwerk Patterns").string());
  EXPECT_TRUE(by_path->names.empty());
  EXPECT_EQ(new_pattern_library_object(folder.string(), "", "Missing"), nullptr);
}

TEST_F(PatternLibraries, TheDefaultPairIsTheApplicationsLibraryAndAUserCopyOfItsName) {
  const fs::path app = root_ / "app", user = root_ / "user";
  fs::create_directories(user);
  // No application library: nothing is made in the user's folder.
  EXPECT_FALSE(open_default_libraries_in(PortfolioKind::kPatterns, app.string() + "/",
                                         user.string() + "/", "Patterns"));
  EXPECT_FALSE(fs::exists(user / "Patterns"));
  EXPECT_EQ(get_pattern_library_path(), "");

  MakeLibrary(app / "Patterns" / "Basic.ptl", kPatternLibraryKind, {"a", "b"});
  fs::create_directories(user / "Patterns");
  ASSERT_TRUE(open_default_libraries_in(PortfolioKind::kPatterns, app.string() + "/",
                                        user.string() + "/", "Patterns"));
  EXPECT_TRUE(fs::exists(user / "Patterns" / "Basic.ptl"));
  EXPECT_EQ(get_pattern_library_path(), "Basic.ptl");
  EXPECT_EQ(get_app_pattern_folder(), (app / "Patterns").string() + "/");
  EXPECT_EQ(get_user_pattern_folder(), (user / "Patterns").string() + "/");
  // The user's library was set last and is current.
  EXPECT_EQ(get_current_pattern_library_file(), get_user_pattern_library_file());

  // The application's file held open is found by its own path, not by the
  // folder it lies in.
  const std::string app_file = (app / "Patterns" / "Basic.ptl").string();
  EXPECT_EQ(find_open_record_library(app_file), get_app_pattern_library_file());
  EXPECT_EQ(find_open_record_library(get_app_pattern_folder()), nullptr);
}

TEST_F(PatternLibraries, TheSelectorListsTheUsersItemsFirstAndOnlyAsManyAsTheHeaderCounts) {
  const fs::path app = root_ / "app", user = root_ / "user";
  MakeLibrary(app / "P" / "Lib", kPatternLibraryKind, {"a1", "a2", "a3", "a4", "a5"});
  MakeLibrary(user / "P" / "Lib", kPatternLibraryKind, {"u1"});
  {
    // Three counted, five written: only three become cells.
    auto f = open_library_file((app / "P" / "Lib").string());
    f->header.item_count = 3;
    ASSERT_TRUE(write_library_file_header(*f));
  }
  ASSERT_TRUE(open_default_libraries_in(PortfolioKind::kPatterns, app.string() + "/",
                                        user.string() + "/", "P"));
  CPatternSelector& selector = GetPatternSelector();
  selector.SetSelection(40);
  selector.LoadItems();
  // The enumeration meets the newest items first.
  ASSERT_EQ(selector.GetItemCount(), 4);
  EXPECT_EQ((std::vector<std::string>{selector.GetItemName(0), selector.GetItemName(1),
                                      selector.GetItemName(2), selector.GetItemName(3)}),
            (std::vector<std::string>{"u1", "a5", "a4", "a3"}));
  EXPECT_EQ(selector.Cell(0)->file, get_user_pattern_library_file());
  // A selection beyond the items becomes the first, which is made current;
  // the application's library is current after the load.
  EXPECT_EQ(selector.SelectedIndex(), 0);
  EXPECT_EQ(get_current_pattern_name(), "u1");
  ASSERT_NE(get_current_pattern_picture(), nullptr);
  EXPECT_EQ(get_current_pattern_picture()->bounds.bottom, 10);

  // The cells are the thumbnails' inner 30 x 30: a 10 x 12 item fitted in
  // 32 x 32 is white at the top rows and its colour in the middle.
  bw::platform::Handle cell = selector.GetItemData(1);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(bw::platform::GetHandleSize(cell), bw::platform::Size(8 + 30 * 30 * 4));
  const auto* pixels = reinterpret_cast<const uint32_t*>(*cell + 8);
  EXPECT_EQ(pixels[0] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(pixels[15 * 30 + 15] & 0xFFFFFF, 0x102030u + 4 * 0x111111u);

  // Choosing an item makes its library current and the item the pattern.
  selector.SetSelection(2);
  selector.OnItemChosen();
  EXPECT_EQ(get_current_pattern_name(), "a4");
  EXPECT_EQ(get_current_pattern_library_file(), selector.Cell(2)->file);
  auto command = selector.MakeItemCommand(2);
  ASSERT_NE(command, nullptr);
  EXPECT_STREQ(command->ClassName(), "Quarn::Brushwerk::Commands::CCmdSetPattern");
  EXPECT_EQ(selector.MakeItemCommand(4), nullptr);

  // A refresh keeps the chosen item selected.
  refresh_pattern_selector();
  EXPECT_EQ(selector.SelectedIndex(), 2);
  EXPECT_EQ(get_current_pattern_name(), "a4");
}

TEST_F(PatternLibraries, WithoutAPatternTheTypeIsOneAndAnItemOfBothLibrariesComesFromTheFirst) {
  EXPECT_EQ(get_current_pattern_type(), 1);
  const fs::path app = root_ / "app", user = root_ / "user";
  MakeLibrary(app / "P" / "Lib", kPatternLibraryKind, {"same"});
  MakeLibrary(user / "P" / "Lib", kPatternLibraryKind, {"same", "own"});
  ASSERT_TRUE(open_default_libraries_in(PortfolioKind::kPatterns, app.string() + "/",
                                        user.string() + "/", "P"));
  ASSERT_TRUE(select_pattern_by_name("same", false).ok());
  EXPECT_EQ(get_current_pattern_library_file(),
            library_object_file(portfolio_pair(PortfolioKind::kPatterns).First()));
  // A pattern item loads as a rectangular pattern (type 1, answered as 0)
  // and becomes the clone source.
  EXPECT_EQ(get_current_pattern_type(), 0);
  EXPECT_EQ(static_cast<picture*>(picture_globals().clone_source), get_current_pattern_picture());

  ASSERT_TRUE(select_pattern_by_name("own", false).ok());
  EXPECT_EQ(get_current_pattern_library_file(),
            library_object_file(portfolio_pair(PortfolioKind::kPatterns).Second()));
  picture* kept = get_current_pattern_picture();
  EXPECT_FALSE(select_pattern_by_name("none", false).ok());
  EXPECT_EQ(get_current_pattern_picture(), kept);
}

TEST_F(PatternLibraries, OpeningALibraryReplacesTheFirstOnlyWhenTheFileIsOne) {
  namespace db = Quarn::Brushwerk::DataBinding;
  bwtest::AppAlerts alerts;
  const fs::path app = root_ / "app", user = root_ / "user";
  MakeLibrary(app / "P" / "Lib", kPatternLibraryKind, {"a"});
  MakeLibrary(root_ / "Chosen.ptl", kPatternLibraryKind, {"c1", "c2"});
  std::ofstream(root_ / "Not a library.ptl") << "text";
  fs::create_directories(user / "P");
  ASSERT_TRUE(open_default_libraries_in(PortfolioKind::kPatterns, app.string() + "/",
                                        user.string() + "/", "P"));
  db::DeclareProgramStringPreferences();
  bw::platform::reset_file_dialogs_for_tests();
  bw::platform::ScriptFileDialogAnswer(
      bw::platform::FileDialogReply{{(root_ / "Not a library.ptl").string()}});
  EXPECT_FALSE(open_pattern_library_command());
  EXPECT_EQ(library_object_file_name(portfolio_pair(PortfolioKind::kPatterns).First()), "Lib");

  bw::platform::ScriptFileDialogAnswer(
      bw::platform::FileDialogReply{{(root_ / "Chosen.ptl").string()}});
  ASSERT_TRUE(open_pattern_library_command());
  EXPECT_EQ(library_object_file_name(portfolio_pair(PortfolioKind::kPatterns).First()),
            "Chosen.ptl");
  EXPECT_EQ(
      std::string(db::GetStringPreference(*db::FindStringPreference("UserLibraries/pattern_file"))
                      .UTF8CString()),
      (root_ / "Chosen.ptl").string());
  // The file name the choices record stays the application library's.
  EXPECT_EQ(get_pattern_library_path(), "Lib");
  EXPECT_EQ(GetPatternSelector().GetItemCount(), 2);
  bw::platform::reset_file_dialogs_for_tests();
  db::reset_string_preferences_for_tests();
}

// At start the selectors list the libraries just opened, the first item of
// each current, even when a palette made them before (empty) while the
// libraries were still closed.
TEST_F(PatternLibraries, AtStartTheSelectorsListTheLibrariesOpened) {
  namespace db = Quarn::Brushwerk::DataBinding;
  MakeLibrary(root_ / "Start.ptl", kPatternLibraryKind, {"s1", "s2"});
  MakeLibrary(root_ / "Start.nzl", kNozzleLibraryKind, {"n1"});
  db::DeclareProgramStringPreferences();
  for (const auto& [key, file] : {std::pair{"UserLibraries/pattern_file", "Start.ptl"},
                                  std::pair{"UserLibraries/nozzle_file", "Start.nzl"}}) {
    TVXStringUTF8 path;
    path.SetUTF8((root_ / file).c_str());
    db::SetStringPreference(*db::FindStringPreference(key), path);
  }
  for (const char* feature : {"PatternLibrary", "NozzleLibrary"})
    ASSERT_TRUE(Quarn::Brushwerk::enable_feature_for_run(feature));
  ASSERT_EQ(GetPatternSelector().GetItemCount(), 0);
  ASSERT_EQ(GetNozzleSelector().GetItemCount(), 0);

  ASSERT_TRUE(open_pattern_and_nozzle_libraries_at_start());
  EXPECT_EQ(GetPatternSelector().GetItemCount(), 2);
  // A library lists its newest item first.
  EXPECT_EQ(get_current_pattern_name(), "s2");
  EXPECT_EQ(GetNozzleSelector().GetItemCount(), 1);
  EXPECT_EQ(get_current_nozzle_name(), "n1");
  db::reset_string_preferences_for_tests();
  reset_feature_set_for_tests();
}

}  // namespace
