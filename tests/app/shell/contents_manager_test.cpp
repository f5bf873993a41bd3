#include "app/workspace/ContentsManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/BrushPreviewSeams.h"
#include "app/databinding/DataSourceSerializer.h"
#include "app/databinding/PaletteServices.h"
#include "app/services/StringTables.h"
#include "app/shell/shell_wiring.h"
#include "app/tools/StrokeLibrary.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"
#include "support/test_env.h"
#include "support/utf8_text.h"

namespace fs = std::filesystem;
namespace db = Quarn::Brushwerk::DataBinding;

namespace {

using bwtest::U;

// The modifier keys as a pointer event leaves them in the event queue.
void HoldModifiers(uint32_t modifiers) {
  bw::platform::PointerEvent move;
  move.kind = bw::platform::kMouseMoved;
  move.modifiers = modifiers;
  bw::platform::PostPointerEvent(move);
  bw::platform::EventRecord event;
  bw::platform::wait_next_event(bw::platform::kEveryEvent, 0, nullptr, &event);
}

// The application's resources copied to a private folder (so tests may add
// files beside them), and the user's data folder of the test.
class Manager : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(bwtest::SourceResources(), app, fs::copy_options::recursive);
    setenv("BRUSHWERK_RESOURCES", app.c_str(), 1);
    reset_string_tables_for_tests();
  }
  void TearDown() override {
    db::reset_preference_store_for_tests();
    reset_contents_manager_for_tests();
    reset_string_tables_for_tests();
  }
  static std::string text(const TVXStringUTF8& s) { return s.UTF8CString(); }
  static std::string numbered(int16_t table, int16_t index) {
    TVXStringUTF8 s;
    LoadIndexedStringWide(s, table, index);
    return text(s);
  }
  fs::path app = fs::canonical(bwtest::FreshDir("app")) / "resources";
  fs::path data = fs::canonical(std::getenv("XDG_DATA_HOME"));
  fs::path support = data / numbered(400, 223) / numbered(400, 224);
  fs::path workspace = support / "Default";
};

TEST_F(Manager, ContentNames) {
  const auto name = &ContentFolders::GetContentPath;
  EXPECT_EQ(text(name(3, 1)), numbered(3, 5));
  EXPECT_EQ(text(name(3, 0)), numbered(3, 6));
  EXPECT_EQ(text(name(3, 7)), numbered(3, 6)) << "other variants use the plain name";
  EXPECT_EQ(text(name(15, 1)), numbered(3, 75)) << "no variant-1 name";
  EXPECT_FALSE(name(3, 1).Length() == 0);
  for (int kind : {5, 11, 0, 31, -1}) EXPECT_EQ(name(kind, 0).Length(), 0u) << kind;
  EXPECT_EQ(text(name(28, 0)), "Brushwerk Keys.keys");
  EXPECT_EQ(text(name(23, 0)), "UserPrefs.xml");
  EXPECT_EQ(text(name(22, 1)), "Workspace.xml");
  // The brush library's names are the ones its folders always had.
  EXPECT_EQ(text(name(kContentBrushesFolder, 0)), "Brushes");
  EXPECT_EQ(text(name(kContentDefaultBrushLibrary, 0)), "Brushwerk Brushes");
}

TEST_F(Manager, FoldersBeforeAndAfterSetUp) {
  ContentsManager& m = GetContentsManager();
  const ContentFolders& folders = GetContentFolders();
  try {
    folders.FolderRef(3);
    ADD_FAILURE() << "no exception before set-up";
  } catch (const ContentsError& e) {
    EXPECT_STREQ(e.what, "Uninitialized ContentsManager");
  }
  ASSERT_EQ(m.SetUpFolders(-1, kResetNone), 0);
  EXPECT_TRUE(fs::is_directory(workspace));
  EXPECT_EQ(text(folders.FolderSpec(kFolderUserSupport)), support.string() + "/");
  EXPECT_EQ(text(folders.FolderSpec(kFolderWorkspace)), workspace.string() + "/");
  EXPECT_EQ(text(folders.FolderSpec(kFolderBundleResources)), app.string() + "/");
  // No content root beside the application: kind 2 is kind 1.
  EXPECT_EQ(text(folders.FolderSpec(kFolderContentRoot)),
            text(folders.FolderSpec(kFolderBundleResources)));
  EXPECT_EQ(text(folders.FolderSpec(kFolderResourcesSubfolder)),
            (app / numbered(1003, 6)).string() + "/");
  EXPECT_GT(folders.FolderDirID(kFolderWorkspace), 0);
  EXPECT_EQ(m.GetResourceFileNumber(), -1);
  // The working file object names the workspace.
  TVXStringUTF8 path;
  GetContentFolders().GetFileObject()->GetPath(path);
  EXPECT_EQ(text(path), workspace.string() + "/");
  // This bundle holds no separations file: the item's folder stays unset.
  EXPECT_FALSE(m.GetSeparationsFile().IsValid());
  try {
    folders.FolderRef(9);
    ADD_FAILURE() << "no exception for a kind outside 0-6";
  } catch (const ContentsError& e) {
    EXPECT_STREQ(e.what, "File Ref Error");
  }
}

TEST_F(Manager, AMissingResourcesSubfolderFailsTheSetUp) {
  fs::remove_all(app / numbered(1003, 6));
  EXPECT_NE(GetContentsManager().SetUpFolders(-1, kResetNone), 0);
}

TEST_F(Manager, ResetModesDeleteOnlyTheirFolder) {
  ASSERT_EQ(GetContentsManager().SetUpFolders(-1, kResetNone), 0);
  bwtest::WriteFileBytes(workspace / "mine.txt", "w");
  fs::create_directories(support / "other");
  bwtest::WriteFileBytes(support / "other" / "theirs.txt", "s");
  bwtest::WriteFileBytes(data / "beside.txt", "b");

  ASSERT_EQ(GetContentsManager().SetUpFolders(-1, kResetCurrentWorkspace), 0);
  EXPECT_TRUE(fs::is_directory(workspace));
  EXPECT_FALSE(fs::exists(workspace / "mine.txt"));
  EXPECT_TRUE(fs::exists(support / "other" / "theirs.txt"));

  ASSERT_EQ(GetContentsManager().SetUpFolders(-1, kResetAll), 0);
  EXPECT_TRUE(fs::is_directory(workspace));
  EXPECT_FALSE(fs::exists(support / "other"));
  EXPECT_TRUE(fs::exists(data / "beside.txt"));
}

TEST_F(Manager, AResetNeverFollowsALinkOutOfTheSupportFolder) {
  const fs::path outside = bwtest::FreshDir("outside");
  bwtest::WriteFileBytes(outside / "keep.txt", "k");
  fs::create_directories(support);
  fs::create_directory_symlink(outside, workspace);
  GetContentsManager().SetUpFolders(-1, kResetCurrentWorkspace);
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
}

// The reset question: only with Shift held, and only its reset answers
// delete anything.
TEST_F(Manager, ResetQuestionAnswers) {
  // The message box's buttons, and the item the user clicks (0: it could
  // not be shown).
  static int16_t item = 0;
  static std::vector<std::string> captions;
  captions.clear();
  bw::platform::SetAlertRunner([](bw::platform::Alert& alert) {
    captions.clear();
    for (const bw::platform::AlertItem& i : alert.items)
      if (i.type == bw::platform::kAlertButtonItem) captions.push_back(i.text);
    return item;
  });
  HoldModifiers(0);
  item = 1;
  EXPECT_EQ(AskWorkspaceReset(), kResetNone) << "Shift not held: not asked";
  EXPECT_TRUE(captions.empty());
  HoldModifiers(0x0200);
  const struct {
    int16_t item;
    WorkspaceResetMode mode;
  } cases[] = {{1, kResetAll}, {2, kResetNone}, {0, kResetNone}, {-1, kResetNone}, {4, kResetNone}};
  for (const auto& c : cases) {
    item = c.item;
    EXPECT_EQ(AskWorkspaceReset(), c.mode) << c.item;
  }
  EXPECT_EQ(captions, (std::vector<std::string>{"OK", "Cancel"}))
      << "no ResetCurrent message: two choices";
  // With the message of the current workspace's reset: three choices, No
  // (the alternate button) resetting only the current workspace and Cancel
  // nothing.
  ASSERT_TRUE(GetStringTables().ReadText(
      R"(<s><category key="Message Boxes"><string key="ResetCurrent" value="Current"/>)"
      R"(</category></s>)",
      false, false));
  for (const auto& c : {std::pair{int16_t(1), kResetAll},
                        {int16_t(2), kResetCurrentWorkspace},
                        {int16_t(3), kResetNone}}) {
    item = c.first;
    EXPECT_EQ(AskWorkspaceReset(), c.second) << c.first;
  }
  EXPECT_EQ(captions, (std::vector<std::string>{"Yes", "No", "Cancel"}));
  bw::platform::SetAlertRunner(nullptr);
}

TEST_F(Manager, BrushLocationsComeFromTheManagersFolders) {
  install_shell_services();
  std::string root;
  EXPECT_FALSE(brush_library_root_path(&root, kUserLocation)) << "before set-up";
  ASSERT_EQ(GetContentsManager().SetUpFolders(-1, kResetNone), 0);
  ASSERT_TRUE(brush_library_root_path(&root, kApplicationLocation));
  EXPECT_EQ(root, app.string() + "/Brushes/");
  ASSERT_TRUE(brush_library_root_path(&root, kUserLocation));
  EXPECT_EQ(root, workspace.string() + "/Brushes/");
  // The stroke library keeps its strokes in the manager's settings file.
  EXPECT_EQ(stroke_settings_file(), GetContentsManager().GetSettingsFile().GetRefNum());
  DestroyContentsManager();
  EXPECT_EQ(stroke_settings_file(), 0);
}

TEST_F(Manager, PreferencesLiveInTheWorkspaceFolder) {
  EXPECT_FALSE(GetContentsManager().GetPreferencesDataFile().IsUsable());
  ASSERT_EQ(GetContentsManager().SetUpFolders(-1, kResetNone), 0);

  // No file anywhere yet: it will be made in the user's folder.
  std::wstring path;
  db::ResolvePreferencesFilePath(path);
  EXPECT_EQ(path, (workspace / "UserPrefs.xml").wstring());
  EXPECT_TRUE(db::PreferencesFileAvailable());

  db::WritePrefDataSource<bool>(db::GetDataSourceSerializer(path), L"FullScreenMode", true);
  db::DeleteAllPreferenceFiles();
  EXPECT_TRUE(fs::exists(workspace / "UserPrefs.xml"));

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
  ASSERT_EQ(GetContentsManager().SetUpFolders(-1, kResetNone), 0);
  std::wstring path;
  bool shipped = false;
  EXPECT_TRUE(db::ReadPrefDataSource(db::GetDataSourceSerializer(path), L"Shipped", shipped));
  EXPECT_EQ(path, (workspace / "UserPrefs.xml").wstring());
  EXPECT_TRUE(shipped);
}

// A workspace switch sets the folders up again without any reset.
TEST_F(Manager, ReloadKeepsTheUsersContent) {
  ContentsManager& m = GetContentsManager();
  ASSERT_EQ(m.SetUpFolders(-1, kResetAll), 0);
  bwtest::WriteFileBytes(workspace / "mine.txt", "w");
  m.Reload();
  EXPECT_TRUE(m.IsInitialised());
  EXPECT_TRUE(fs::exists(workspace / "mine.txt"));
  EXPECT_EQ(m.GetPrimaryResourceFile().GetRefNum(), -1);
}

TEST_F(Manager, SetUpRefusesAMissingApplicationFolder) {
  setenv("BRUSHWERK_RESOURCES", (app / "missing").c_str(), 1);
  EXPECT_NE(GetContentsManager().SetUpFolders(-1, kResetNone), 0);
  EXPECT_FALSE(GetContentsManager().IsInitialised());
}

}  // namespace
