#include "app/brushes/BrushLibrary.h"

#include <gtest/gtest.h>

#include "app/brushes/BrushAlerts.h"
#include "app/brushes/BrushLibraryFolders.h"
#include "app/databinding/DataSourceSerializer.h"
#include "app/databinding/PreferencesContents.h"
#include "brush_tree.h"
#include "foundation/VXFolders.h"

namespace {

using brushtest::BrushTree;
namespace fs = std::filesystem;

class OpenLibrary : public BrushTree {
 protected:
  void make_library(const fs::path& root, const std::string& folder) {
    touch(root / folder / "Pens" / "Flat.xml");
    touch(root / folder / "Pens" / "Flat.nib");
    fs::create_directories(root / folder / "Washes");
  }
};

TEST_F(OpenLibrary, ApplicationLibraryGetsItsUserFolders) {
  make_library(app, "Oils Brushes");
  EXPECT_TRUE(open_brush_library_by_name("Oils.brushes", false).ok());
  EXPECT_EQ(current_library_folder_name(), "Oils Brushes");
  EXPECT_TRUE(fs::is_directory(user / "Oils Brushes" / "Pens"));
  EXPECT_TRUE(fs::is_directory(user / "Oils Brushes" / "Washes"));
  EXPECT_FALSE(fs::exists(user / "Oils Brushes" / "Pens" / "Flat.xml"));
  EXPECT_TRUE(brushtest::record().alerts.empty());
}

TEST_F(OpenLibrary, UserLibraryOpensWithoutCreatingAnything) {
  make_library(user, "Mine");
  EXPECT_TRUE(open_brush_library_by_name("Mine", false).ok());
  EXPECT_FALSE(fs::exists(app / "Mine"));
  EXPECT_EQ(current_library_folder_name(), "Mine");
}

TEST_F(OpenLibrary, FailuresShowTheirAlertAndChangeNothing) {
  make_library(app, "Good");
  ASSERT_TRUE(open_brush_library_by_name("Good", false).ok());
  fs::create_directories(app / "NoCategory");
  touch(app / "FirstEmpty" / "B" / "Flat.xml");
  fs::create_directories(app / "FirstEmpty" / "A");

  struct Case {
    std::string name;
    int16_t alert;
    std::string parameter;  // ^1, or ^3 for 628
  } cases[] = {
      {"Missing", kAlertLibraryNotFound, "Missing"},
      {"NoCategory", kAlertLibraryHasNoCategory, ""},
      {"FirstEmpty", kAlertCategoryHasNoVariant, "A"},
      {"..", kAlertLibraryNotFound, ".."},
  };
  for (const Case& c : cases) {
    brushtest::record().alerts.clear();
    const Status failed = open_brush_library_folder(c.name, false);
    EXPECT_FALSE(failed.ok()) << c.name;
    // The opener shows nothing itself: its caller shows what it answers.
    EXPECT_TRUE(brushtest::record().alerts.empty()) << c.name;
    show_status(failed);
    ASSERT_EQ(alert_numbers(), std::vector<int16_t>{c.alert}) << c.name;
    const brushtest::Shown& shown = brushtest::record().alerts[0];
    EXPECT_EQ(c.alert == kAlertCategoryHasNoVariant ? shown.p3 : shown.p1, c.parameter) << c.name;
    EXPECT_EQ(current_library_folder_name(), "Good") << c.name;
  }
  // Nothing escaped the brushes folder.
  EXPECT_FALSE(fs::exists(user.parent_path() / "x"));
}

TEST_F(OpenLibrary, MissingBrushesFolderShowsItsName) {
  make_library(app, "Good");
  fs::remove_all(user);
  show_status(open_brush_library_by_name("Good", false));
  ASSERT_EQ(alert_numbers(), std::vector<int16_t>{kAlertBrushesFolderMissing});
  EXPECT_EQ(brushtest::record().alerts[0].p1, "Brushes");
}

TEST_F(OpenLibrary, UserFolderThatCannotBeMadeShowsAlert152) {
  make_library(app, "Good");
  touch(user / "Good", "a file where the library folder goes");
  show_status(open_brush_library_by_name("Good", false));
  EXPECT_EQ(alert_numbers(), std::vector<int16_t>{kAlertBrushFolderNotCreated});
  EXPECT_TRUE(current_library_folder_name().empty());
}

TEST_F(OpenLibrary, MakeCurrentComparesFolderNamesIgnoringCase) {
  make_library(app, "Oils Brushes");
  make_library(app, "Inks");
  ASSERT_TRUE(make_library_current("Oils.lib").ok());
  fs::remove_all(app / "Oils Brushes");  // proves nothing is opened again
  EXPECT_TRUE(make_library_current("OILS BRUSHES").ok());
  EXPECT_EQ(current_library_folder_name(), "Oils Brushes");
  EXPECT_TRUE(brushtest::record().alerts.empty());

  // A failure opens the previous library again and answers 198 with the
  // name as given, which the caller shows once (the opener's own 198 for
  // the folder used to come first).
  fs::remove_all(user / "Oils Brushes");
  make_library(user, "Oils Brushes");
  show_status(make_library_current("Missing"));
  ASSERT_EQ(alert_numbers(), std::vector<int16_t>{kAlertLibraryNotFound});
  EXPECT_EQ(brushtest::record().alerts[0].p1, "Missing");
  EXPECT_EQ(current_library_folder_name(), "Oils Brushes");
  EXPECT_TRUE(make_library_current("Inks").ok());
  EXPECT_EQ(current_library_folder_name(), "Inks");
}

TEST_F(OpenLibrary, FolderNamesWithADotOpenAsTheyAre) {
  make_library(app, "a.b Brushes");
  ASSERT_TRUE(open_brush_library_by_name("a.b.c", false).ok());
  EXPECT_EQ(current_library_folder_name(), "a.b Brushes");
  // Re-opening by the folder name must not apply the naming rule again
  // ("a.b Brushes" would become "a Brushes").
  EXPECT_TRUE(open_brush_library_folder(current_library_folder_name(), false).ok());
  EXPECT_TRUE(brushtest::record().alerts.empty());
}

}  // namespace

// ---- The "brush_file" preference ----

namespace {

namespace db = Quarn::Brushwerk::DataBinding;
namespace fs = std::filesystem;

// A preferences item whose file lives in the test's user folder.
class PrefsContents : public db::IPreferencesContents {
 public:
  std::string folder;
  TVXStringUTF8 GetPreferencesFileName() override { return TVXStringUTF8("UserPrefs.xml"); }
  int16_t OpenPreferencesFile(const TVXStringUTF8&) override { return -43; }
  int16_t MakePreferencesFileRef(const TVXStringUTF8& name, FSRef& out) override {
    TVXStringUTF8 p;
    p.AssignUTF8(folder.c_str());
    p += name;
    return PathToFSRef(p, &out, nullptr);
  }
  TVXStringUTF8 GetContentsFolderPath() override {
    TVXStringUTF8 p;
    p.AssignUTF8(folder.c_str());
    return p;
  }
  bool IsPreferencesItemUsable() override { return true; }
};

using brushtest::BrushTree;

class BrushFilePreference : public BrushTree {
 protected:
  PrefsContents contents;
  void SetUp() override {
    BrushTree::SetUp();
    contents.folder = brushtest::record().user_base.string() + "/";
    db::SetPreferencesContents(&contents);
  }
  void TearDown() override {
    db::reset_preference_store_for_tests();
    db::SetPreferencesContents(nullptr);
    BrushTree::TearDown();
  }
  void make_library(const fs::path& root, const std::string& folder) {
    touch(root / folder / "Pens" / "Flat.xml");
  }
};

TEST_F(BrushFilePreference, FollowsTheOpenedLibrary) {
  EXPECT_EQ(brush_file_preference(), "Default Brushes");
  make_library(app, "Oils Brushes");
  make_library(app, "Inks");
  ASSERT_TRUE(open_brush_library_by_name("Oils.lib", false).ok());
  EXPECT_EQ(brush_file_preference(), "Oils Brushes");
  EXPECT_FALSE(open_brush_library_by_name("Missing", false).ok());
  EXPECT_EQ(brush_file_preference(), "Oils Brushes");

  set_brush_file_preference("Inks");
  EXPECT_TRUE(sync_library_with_preference().ok());
  EXPECT_EQ(current_library_folder_name(), "Inks");
  // A preference naming a library that is gone leaves the current one, and
  // says why to the start-up that shows it.
  set_brush_file_preference("Gone");
  brushtest::record().alerts.clear();
  show_status(sync_library_with_preference());
  EXPECT_EQ(current_library_folder_name(), "Inks");
  EXPECT_EQ(alert_numbers(), std::vector<int16_t>{kAlertLibraryNotFound});
}

}  // namespace
