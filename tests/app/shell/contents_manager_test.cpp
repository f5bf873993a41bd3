#include "app/shell/ContentsManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/BrushSeams.h"
#include "app/databinding/DataSourceSerializer.h"
#include "app/shell/wiring.h"
#include "support/test_env.h"
#include "support/utf8_text.h"

namespace fs = std::filesystem;
namespace db = Quarn::Brushwerk::DataBinding;

namespace {

using bwtest::U;

class Manager : public ::testing::Test {
 protected:
  fs::path app = fs::canonical(bwtest::FreshDir("app"));
  fs::path user = fs::canonical(bwtest::FreshDir("workspace")) / "Default";
  void TearDown() override {
    db::reset_preference_store_for_tests();
    reset_contents_manager_for_tests();
  }
};

TEST_F(Manager, ContentNames) {
  EXPECT_STREQ(GetContentsManager().GetContentPath(23, 0).UTF8CString(), "UserPrefs.xml");
  EXPECT_STREQ(GetContentsManager().GetContentPath(22, 0).UTF8CString(), "Workspace.xml");
  EXPECT_EQ(GetContentsManager().GetContentPath(5, 0).Length(), 0u);
}

TEST_F(Manager, BrushLocationsComeFromTheManagersFolders) {
  install_shell_services();
  std::string root;
  EXPECT_FALSE(brush_library_root_path(&root, kUserLocation)) << "before set-up";
  ASSERT_EQ(GetContentsManager().SetUpFolders(U(app), U(user)), kVXNoErr);
  ASSERT_TRUE(brush_library_root_path(&root, kApplicationLocation));
  EXPECT_EQ(root, app.string() + "/Brushes/");
  ASSERT_TRUE(brush_library_root_path(&root, kUserLocation));
  EXPECT_EQ(root, user.string() + "/Brushes/");
  bw::seams::install(BrushShellServices{});
}

TEST_F(Manager, PreferencesLiveInTheUserContentFolder) {
  EXPECT_FALSE(GetContentsManager().GetPreferencesDataFile().IsUsable());
  ASSERT_EQ(GetContentsManager().SetUpFolders(U(app), U(user)), kVXNoErr);
  EXPECT_TRUE(fs::is_directory(user));

  // No file anywhere yet: it will be made in the user's folder.
  std::wstring path;
  db::ResolvePreferencesFilePath(path);
  EXPECT_EQ(path, (user / "UserPrefs.xml").wstring());
  EXPECT_TRUE(db::PreferencesFileAvailable());

  db::WritePrefDataSource<bool>(db::GetDataSourceSerializer(path), L"FullScreenMode", true);
  db::DeleteAllPreferenceFiles();
  EXPECT_TRUE(fs::exists(user / "UserPrefs.xml"));

  // The file now exists for the item: the same path through its reference.
  std::wstring again;
  db::ResolvePreferencesFilePath(again);
  EXPECT_EQ(again, path);
  bool fullScreen = false;
  std::wstring empty;
  EXPECT_TRUE(
      db::ReadPrefDataSource(db::GetDataSourceSerializer(empty), L"FullScreenMode", fullScreen));
  EXPECT_TRUE(fullScreen);
}

TEST_F(Manager, ADefaultPreferencesFileIsCopiedForTheUser) {
  std::ofstream(app / "UserPrefs.xml")
      << "<preferences><datasource name=\"Shipped\">1</datasource></preferences>";
  ASSERT_EQ(GetContentsManager().SetUpFolders(U(app), U(user)), kVXNoErr);
  std::wstring path;
  bool shipped = false;
  EXPECT_TRUE(db::ReadPrefDataSource(db::GetDataSourceSerializer(path), L"Shipped", shipped));
  EXPECT_EQ(path, (user / "UserPrefs.xml").wstring());
  EXPECT_TRUE(shipped);
}

TEST_F(Manager, SetUpRefusesAMissingApplicationFolder) {
  EXPECT_EQ(GetContentsManager().SetUpFolders(U(app / "missing"), U(user)), kVXErrNotFound);
  EXPECT_FALSE(GetContentsManager().IsInitialised());
}

}  // namespace
