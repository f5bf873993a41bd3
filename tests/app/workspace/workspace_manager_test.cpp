#include "app/workspace/WorkspaceManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/brushes/LookList.h"
#include "app/databinding/PreferencesContents.h"
#include "app/databinding/StringPreferences.h"
#include "app/document/undo/UndoStack.h"
#include "app/scripts/ScriptLibrary.h"
#include "app/services/Alerts.h"
#include "app/services/ContentFolders.h"
#include "app/services/InterfaceState.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/StringTables.h"
#include "app/workspace/ContentDigests.h"
#include "app/workspace/ContentsManager.h"
#include "app/workspace/WorkspaceOrder.h"
#include "app/workspace/WorkspaceSeams.h"
#include "app/workspace/WorkspaceSettings.h"
#include "app/workspace/workspace_wiring.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/paths.h"
#include "platform/toolbox/menus.h"
#include "support/feature_rule.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
namespace bp = bw::platform;
namespace db = Quarn::Brushwerk::DataBinding;

namespace {

// What the fake shell saw and answers.
struct ShellLog {
  int saves = 0;
  bool cancel_save = false;
  int interface_reloads = 0;
  bool libraries_open = true;
  std::vector<std::string> patterns;
  std::vector<std::string> looks;
  bool menu_data_read = true;
  // The loading steps a switch ran, in order.
  std::vector<std::string> steps;
};
ShellLog& shell_log() {
  static ShellLog log;
  return log;
}

constexpr uint32_t kDefaultCommandNumber = 0x01020304;

void install_fake_shell() {
  WorkspaceShellServices shell;
  shell.save_application_state = [] {
    ++shell_log().saves;
    shell_log().steps.push_back("save");
    return !shell_log().cancel_save;
  };
  shell.reset_colour_mixer = [] { shell_log().steps.push_back("mixer"); };
  shell.open_workspace_libraries = [] {
    shell_log().steps.push_back("libraries");
    return shell_log().libraries_open;
  };
  shell.reload_workspace_interface = [] {
    ++shell_log().interface_reloads;
    shell_log().steps.push_back("interface");
    return true;
  };
  shell.reload_library_selectors = [] { shell_log().steps.push_back("selectors"); };
  shell.refresh_brush_selectors = [] { shell_log().steps.push_back("brush selectors"); };
  shell.apply_palette_layout = [] { shell_log().steps.push_back("layout"); };
  shell.load_menu_data = [] {
    shell_log().steps.push_back("menu data");
    return shell_log().menu_data_read;
  };
  shell.reset_menu_model = [] { shell_log().steps.push_back("menu defaults"); };
  shell.load_shortcut_table = [](const char* name) {
    shell_log().steps.push_back(std::string("shortcuts ") + name);
    return true;
  };
  shell.reset_interface_resources = [] { shell_log().steps.push_back("interface resources"); };
  shell.move_palettes_onscreen = [] { shell_log().steps.push_back("onscreen"); };
  shell.refresh_colour_management = [] { shell_log().steps.push_back("colour management"); };
  shell.menu_command_number = [](const char* key) {
    return std::string(key) == "MenuWorkspace|Default" ? kDefaultCommandNumber : 0u;
  };
  shell.list_library_items = [](const char* tag, std::vector<std::string>* names) {
    if (std::string(tag) == "patterns") {
      *names = shell_log().patterns;
      return true;
    }
    if (std::string(tag) == "looks") {
      *names = shell_log().looks;
      return true;
    }
    if (std::string(tag) != "papers") return false;
    *names = {"Basic Paper", "Charcoal"};
    return true;
  };
  bw::seams::install(shell);
}

// A private copy of the application's resources and a contents manager set
// up over it: the current workspace is "Default" in the test's data folder.
class WorkspaceManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(bwtest::SourceResources(), app, fs::copy_options::recursive);
    setenv("BRUSHWERK_RESOURCES", app.c_str(), 1);
    reset_string_tables_for_tests();
    bwtest::SwitchEveryFeatureOff();
    shell_log() = ShellLog{};
    install_fake_shell();
    ASSERT_EQ(GetContentsManager().SetUpFolders(-1, kResetNone), 0);
    folder = manager().GetWorkspacesFolder();
    ASSERT_FALSE(folder.empty());
  }
  void TearDown() override {
    bw::seams::clear<WorkspaceShellServices>();
    reset_workspace_manager_for_tests();
    db::reset_preference_store_for_tests();
    reset_contents_manager_for_tests();
    reset_string_tables_for_tests();
    reset_feature_set_for_tests();
  }
  static CWorkspaceManager& manager() { return CWorkspaceManager::GetInstance(); }
  void make_workspace(const std::string& name) const { fs::create_directories(folder / name); }

  fs::path app = fs::canonical(bwtest::FreshDir("app")) / "resources";
  fs::path folder;
};

TEST_F(WorkspaceManagerTest, TheNameFileNamesTheCurrentWorkspace) {
  EXPECT_EQ(manager().GetCurrentName(), "Default");
  EXPECT_EQ(manager().GetWorkspaceFilePath(), (folder / "Default" / "Workspace.xml").string());
  // A long first line gives its first 1022 bytes; a missing file the
  // default name.
  bwtest::WriteFileBytes(folder / kWorkspaceNameFile, std::string(1500, 'w') + "\r");
  manager().SetWorkspacesFolder(folder.string());
  EXPECT_EQ(manager().GetCurrentName(), std::string(1022, 'w'));
  fs::remove(folder / kWorkspaceNameFile);
  manager().SetWorkspacesFolder(folder.string());
  EXPECT_EQ(manager().GetCurrentName(), "Default");
}

TEST_F(WorkspaceManagerTest, SwitchingToTheCurrentWorkspaceDoesNothing) {
  ASSERT_TRUE(manager().SaveCurrentWorkspace());
  const fs::path xml = folder / "Default" / "Workspace.xml";
  ASSERT_TRUE(fs::exists(xml));
  const auto written = fs::last_write_time(xml);
  shell_log().saves = 0;
  EXPECT_FALSE(manager().SwitchWorkspace("Default", true));
  EXPECT_EQ(shell_log().saves, 0);
  EXPECT_EQ(fs::last_write_time(xml), written);
}

TEST_F(WorkspaceManagerTest, ASwitchWritesTheNameAndLoadsTheNewWorkspace) {
  make_workspace("B");
  EXPECT_TRUE(manager().SwitchWorkspace("B", false));
  EXPECT_EQ(bwtest::ReadFileBytes(folder / kWorkspaceNameFile), "B\r");
  EXPECT_EQ(manager().GetCurrentName(), "B");
  EXPECT_EQ(shell_log().saves, 1);
  EXPECT_EQ(shell_log().interface_reloads, 1);
  // The workspace left was saved; the content items now use the new folder.
  EXPECT_TRUE(fs::exists(folder / "Default" / "Workspace.xml"));
  std::string user;
  ASSERT_TRUE(user_content_folder_path(&user));
  EXPECT_EQ(user, (folder / "B").string() + "/");
  EXPECT_TRUE(fs::is_regular_file(folder / "B" / "Support Files"));
  EXPECT_GT(GetContentsManager().GetPrimaryResourceFile().GetRefNum(), 0);
}

// The new workspace loads in a fixed order. One saved with a version keeps
// its shortcut sets and palette layout; one without starts from the menu
// model's defaults and the default arrangement.
TEST_F(WorkspaceManagerTest, ASwitchLoadsTheNewWorkspaceInOrder) {
  CWSMRootElement versioned;
  const std::string text = WorkspaceTreeText(versioned);
  const std::string version = " version=\"Tintly!\"";
  ASSERT_NE(text.find(version), std::string::npos);
  std::string unversioned = text;
  unversioned.erase(unversioned.find(version), version.size());
  struct Case {
    const char* name;
    std::string xml;
    std::vector<std::string> steps;
  };
  const Case cases[] = {
      {"Kept",
       text,
       {"save", "mixer", "menu data", "libraries", "shortcuts MainShortcutKeyTable",
        "interface resources", "interface", "selectors", "brush selectors", "layout", "onscreen",
        "colour management"}},
      {"Fresh",
       unversioned,
       {"save", "mixer", "menu data", "libraries", "menu defaults",
        "shortcuts MainShortcutKeyTable", "interface resources", "interface", "selectors",
        "brush selectors", "onscreen", "colour management"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make_workspace(c.name);
    bwtest::WriteFileBytes(folder / c.name / "Workspace.xml", c.xml);
    shell_log().steps.clear();
    EXPECT_TRUE(manager().SwitchWorkspace(c.name, false));
    EXPECT_EQ(shell_log().steps, c.steps);
  }
  // Menu data that cannot be read leave the workspace half loaded.
  make_workspace("Unread");
  shell_log().menu_data_read = false;
  EXPECT_FALSE(manager().SwitchWorkspace("Unread", false));
  EXPECT_EQ(manager().GetCurrentName(), "Unread");
}

// Asked for, the version check tells the user of a workspace another
// version wrote once the switch stands; a workspace of this version, a new
// one (no file yet) or a switch that did not ask tells nothing.
TEST_F(WorkspaceManagerTest, TheVersionCheckTellsOfAnotherVersionsWorkspace) {
  set_silent_mode(true);
  set_alert_log_path((bwtest::FreshDir("alerts") / "alert_log.txt").string());
  CWSMRootElement current;
  const std::string text = WorkspaceTreeText(current);
  std::string older = text;
  older.replace(older.find("Tintly!"), 7, "Quarn Brushwerk 10");
  struct Case {
    const char* name;
    std::string xml;
    bool check;
    uint32_t alerts;
  };
  const Case cases[] = {{"Same", text, true, 0},
                        {"Older", older, true, 1},
                        {"Unchecked", older, false, 0},
                        {"New", "", true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make_workspace(c.name);
    if (!c.xml.empty()) bwtest::WriteFileBytes(folder / c.name / "Workspace.xml", c.xml);
    const uint32_t before = alert_log_line_count();
    EXPECT_TRUE(manager().SwitchWorkspace(c.name, c.check));
    EXPECT_EQ(manager().GetCurrentName(), c.name);
    EXPECT_EQ(alert_log_line_count() - before, c.alerts);
  }
  set_silent_mode(false);
}

// Under "Scripting" the workspace switched to records into its own session
// file, made when it has none.
TEST_F(WorkspaceManagerTest, TheNewWorkspaceRecordsIntoItsOwnSessionFile) {
  bwtest::UseFeatureRule([](const char* key) { return std::string(key) == "Scripting"; });
  const TVXStringUTF8 name = ContentFolders::GetContentPath(kContentSessionFile, 0);
  ASSERT_GT(name.Length(), 0u);
  make_workspace("B");
  EXPECT_TRUE(manager().SwitchWorkspace("B", false));
  EXPECT_TRUE(fs::is_regular_file(folder / "B" / name.UTF8CString()));
  EXPECT_NE(script_library_session_file(), nullptr);
  // The content item answers with the library's file, and with none once
  // the library has closed it (it keeps no pointer of its own).
  ScriptDataFile& item = GetContentsManager().GetSessionFile();
  SessionDataFile* open = item.GetSessionFile();
  EXPECT_EQ(open, script_library_session_file());
  item.SetSessionFile(nullptr);
  EXPECT_EQ(script_library_session_file(), nullptr);
  item.SetSessionFile(open);
  EXPECT_EQ(script_library_session_file(), open);
  close_script_library();
  EXPECT_EQ(item.GetSessionFile(), nullptr);
}

// The undo level limit comes back from the settings file, at most 32; a
// file that keeps none gives 32.
TEST_F(WorkspaceManagerTest, TheSettingsFileGivesTheUndoLevelLimit) {
  const int16_t before = undo_levels();
  set_undo_levels(5);
  ASSERT_TRUE(manager().OpenWorkspaceSettings());
  EXPECT_EQ(undo_levels(), 32);
  const int16_t file = GetContentsManager().GetPrimaryResourceFile().GetRefNum();
  TVXString255 title;
  for (const auto& [stored, expected] : {std::pair<uint8_t, int16_t>{7, 7}, {40, 32}, {0, 0}}) {
    ASSERT_TRUE(
        put_resource_bytes(ResourceMapOf(file), kUndoLevelsType, kUndoLevelsId, title, &stored, 1));
    ASSERT_TRUE(manager().OpenWorkspaceSettings());
    EXPECT_EQ(undo_levels(), expected) << int(stored);
  }
  set_undo_levels(before);
}

// A cancelled save keeps the user in the workspace: nothing is torn down.
TEST_F(WorkspaceManagerTest, ACancelledSaveStopsTheSwitch) {
  make_workspace("B");
  shell_log().cancel_save = true;
  EXPECT_FALSE(manager().SwitchWorkspace("B", true));
  EXPECT_EQ(manager().GetCurrentName(), "Default");
  EXPECT_FALSE(fs::exists(folder / kWorkspaceNameFile));
  EXPECT_EQ(shell_log().interface_reloads, 0);
}

// A name that cannot be written keeps the current workspace as it was.
TEST_F(WorkspaceManagerTest, ANameThatCannotBeWrittenStopsTheSwitch) {
  make_workspace("B");
  bwtest::WriteFileBytes(folder / kWorkspaceNameFile, "Default\r");
  bp::set_atomic_write_sync_errno_for_tests(EIO);
  const bool switched = manager().SwitchWorkspace("B", true);
  bp::set_atomic_write_sync_errno_for_tests(0);
  EXPECT_FALSE(switched);
  EXPECT_EQ(manager().GetCurrentName(), "Default");
  EXPECT_EQ(bwtest::ReadFileBytes(folder / kWorkspaceNameFile), "Default\r");
  EXPECT_EQ(shell_log().interface_reloads, 0);
}

// A workspace whose libraries do not open is switched to, but not reported
// as loaded.
TEST_F(WorkspaceManagerTest, AHalfLoadedWorkspaceAnswersFalse) {
  make_workspace("B");
  shell_log().libraries_open = false;
  EXPECT_FALSE(manager().SwitchWorkspace("B", true));
  EXPECT_EQ(manager().GetCurrentName(), "B");
  EXPECT_EQ(bwtest::ReadFileBytes(folder / kWorkspaceNameFile), "B\r");
}

TEST_F(WorkspaceManagerTest, TheMenuListsTheWorkspaceFoldersVerbatim) {
  for (const char* name : {"Oils;Dry", "Wet!", "Ink(2)"}) make_workspace(name);
  bwtest::WriteFileBytes(folder / "notes.txt", "a file is no workspace");
  bp::MenuRef menu = bp::NewMenu(300, "Workspace");
  bp::AppendMenuItemText(menu, "Customize");
  manager().InstallMenu(menu);
  ASSERT_EQ(manager().GetFixedItemCount(), 2);  // the item and the separator
  std::vector<std::string> listed;
  for (uint16_t item = 3; item <= bp::CountMenuItems(menu); ++item) {
    listed.push_back(bp::GetMenuItemText(menu, item));
    uint8_t number[4] = {};
    uint32_t size = 0;
    ASSERT_EQ(bp::GetMenuItemProperty(menu, item, bp::kItemCommandCreator, bp::kItemCommandTag,
                                      number, &size),
              0);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(number[0], 1);
    EXPECT_EQ(number[3], 4);
    EXPECT_EQ(bp::IsMenuItemChecked(menu, item), listed.back() == "Default") << listed.back();
  }
  std::vector<std::string> folders = manager().ListWorkspaces();
  EXPECT_EQ(listed, folders);
  std::sort(folders.begin(), folders.end());
  EXPECT_EQ(folders, (std::vector<std::string>{"Default", "Ink(2)", "Oils;Dry", "Wet!"}));

  // Creating and deleting rebuild it; the current workspace is never
  // deleted.
  ASSERT_TRUE(manager().CreateWorkspace("Copy", "Default"));
  EXPECT_TRUE(fs::is_directory(folder / "Copy"));
  EXPECT_EQ(bp::CountMenuItems(menu), 2 + 5);
  EXPECT_TRUE(manager().DeleteWorkspace("Copy"));
  EXPECT_FALSE(manager().DeleteWorkspace("Default"));
  EXPECT_FALSE(manager().DeleteWorkspace("../Test"));
  EXPECT_FALSE(manager().CreateWorkspace("a/b", ""));
  EXPECT_EQ(bp::CountMenuItems(menu), 2 + 4);

  // The menu command switches to the item's workspace.
  uint16_t wet = 0;
  for (uint16_t item = 3; item <= bp::CountMenuItems(menu); ++item)
    if (bp::GetMenuItemText(menu, item) == "Wet!") wet = item;
  ASSERT_NE(wet, 0);
  EXPECT_TRUE(manager().SwitchToMenuItem(wet));
  EXPECT_EQ(manager().GetCurrentName(), "Wet!");
  EXPECT_TRUE(bp::IsMenuItemChecked(menu, wet));
  EXPECT_FALSE(manager().SwitchToMenuItem(1));  // a fixed item names none
  bp::DisposeMenu(menu);
}

// The stub expander writes a marker; "fail" in the archive's name fails.
Status stub_expander(const std::string& archive, const std::string& target) {
  if (archive.find("fail") != std::string::npos) {
    fs::create_directories(target);  // cut short half way
    return Status::from_code(kVXErrIO, archive);
  }
  fs::create_directories(target);
  bwtest::WriteFileBytes(fs::path(target) / "Workspace.xml", "");
  return Status::success();
}

TEST_F(WorkspaceManagerTest, ImportsTakeTheFirstFreeName) {
  set_workspace_archive_expander(&stub_expander);
  bp::MenuRef menu = bp::NewMenu(300, "Workspace");
  manager().InstallMenu(menu);
  make_workspace("Studio");
  make_workspace("Studio1");
  EXPECT_EQ(manager().ImportName("/tmp/Studio.pws"), "Studio2");
  EXPECT_EQ(manager().ImportName("/tmp/Fresh.pws"), "Fresh");
  std::string name;
  ASSERT_TRUE(manager().ImportWorkspace(&name, "/tmp/Studio.pws"));
  EXPECT_EQ(name, "Studio2");
  EXPECT_TRUE(fs::exists(folder / "Studio2" / "Workspace.xml"));
  const uint16_t items = bp::CountMenuItems(menu);
  Status why;
  EXPECT_FALSE(manager().ImportWorkspace(&name, "/tmp/fail.pws", &why));
  EXPECT_EQ(why.code, kVXErrIO);
  EXPECT_FALSE(fs::exists(folder / "fail"));
  EXPECT_EQ(bp::CountMenuItems(menu), items);
  // Without an expander nothing can be imported.
  set_workspace_archive_expander(nullptr);
  EXPECT_FALSE(manager().ImportWorkspace(&name, "/tmp/Other.pws"));
  EXPECT_FALSE(fs::exists(folder / "Other"));
  bp::DisposeMenu(menu);
}

// An archive opened while starting waits for the menu, then is imported and
// switched to.
TEST_F(WorkspaceManagerTest, AnImportBeforeTheMenuWaitsForTheEndOfStartUp) {
  set_workspace_archive_expander(&stub_expander);
  EXPECT_FALSE(manager().ImportAndSwitchWorkspace("/tmp/Later.pws"));
  EXPECT_FALSE(fs::exists(folder / "Later"));
  bp::MenuRef menu = bp::NewMenu(300, "Workspace");
  manager().InstallMenu(menu);
  manager().RunPendingImport();
  EXPECT_EQ(manager().GetCurrentName(), "Later");
  manager().RunPendingImport();  // once only
  EXPECT_FALSE(fs::exists(folder / "Later1"));
  bp::DisposeMenu(menu);
}

TEST_F(WorkspaceManagerTest, OlderWorkspacesGetTheirLibraryPathsMigrated) {
  db::DeclareProgramStringPreferences();
  ASSERT_TRUE(manager().OpenWorkspaceSettings());
  const int16_t file = GetContentsManager().GetPrimaryResourceFile().GetRefNum();
  std::vector<uint8_t> record(kLibraryPathsSize, 0);
  const std::string look = "Looks \x8A";  // a Mac Roman a-umlaut
  std::copy(look.begin(), look.end(), record.begin() + 2 * kLibraryPathSize);
  TVXString255 title;
  ASSERT_TRUE(put_resource_bytes(ResourceMapOf(file), kLibraryPathsType, kLibraryPathsId, title,
                                 record.data(), uint32_t(record.size())));
  db::StringPreference* looks = db::FindStringPreference("UserLibraries/look_file");
  ASSERT_NE(looks, nullptr);

  manager().MigrateLibraryPreferences("Tintly!");
  EXPECT_STRNE(db::GetStringPreference(*looks).UTF8CString(), "Looks \xC3\xA4");
  manager().MigrateLibraryPreferences("Quarn Brushwerk 10");
  EXPECT_STREQ(db::GetStringPreference(*looks).UTF8CString(), "Looks \xC3\xA4");

  // A record of another size is removed and counts as empty paths.
  ASSERT_TRUE(put_resource_bytes(ResourceMapOf(file), kLibraryPathsType, kLibraryPathsId, title,
                                 record.data(), 100));
  manager().MigrateLibraryPreferences("");
  EXPECT_STREQ(db::GetStringPreference(*looks).UTF8CString(), "");
  TVXResource* gone = nullptr;
  EXPECT_NE(ResourceMapOf(file)->Get(kLibraryPathsType, kLibraryPathsId, &gone, false), kVXNoErr);
}

// A workspace saved without a version starts from the default shortcuts and
// gets its library paths migrated.
TEST_F(WorkspaceManagerTest, AWorkspaceWithoutAVersionForgetsItsShortcutSets) {
  db::DeclareProgramStringPreferences();
  make_workspace("Old");
  const std::string settings = (folder / "Old" / "Support Files").string();
  ASSERT_TRUE(create_resource_file(TVXStringUTF8(settings.c_str()), 0x515A5354, 0x515A5043));
  int16_t file = open_resource_file(TVXStringUTF8(settings.c_str()), true);
  ASSERT_GT(file, 0);
  std::vector<uint8_t> record(kLibraryPathsSize, 0);
  const std::string nozzles = "Old Nozzles";
  std::copy(nozzles.begin(), nozzles.end(), record.begin() + 5 * kLibraryPathSize);
  int16_t id = kLibraryPathsId;
  ASSERT_TRUE(write_resource_bytes(file, uint32_t(record.size()), record.data(), kLibraryPathsType,
                                   &id, "", true));
  id = 1;
  ASSERT_TRUE(write_resource_bytes(file, 4, "keys", 0x53434B54, &id, "Mine", true));
  CloseResFile(file);
  CWSMRootElement versioned;
  std::string text = WorkspaceTreeText(versioned);
  const std::string version = " version=\"Tintly!\"";
  ASSERT_NE(text.find(version), std::string::npos);
  text.erase(text.find(version), version.size());
  bwtest::WriteFileBytes(folder / "Old" / "Workspace.xml", text);

  EXPECT_TRUE(manager().SwitchWorkspace("Old", false));
  EXPECT_EQ(manager().GetRootElement().GetVersion(), "");
  file = GetContentsManager().GetPrimaryResourceFile().GetRefNum();
  EXPECT_EQ(count_resources(file, 0x53434B54), 0);
  db::StringPreference* preference = db::FindStringPreference("UserLibraries/nozzle_file");
  ASSERT_NE(preference, nullptr);
  EXPECT_STREQ(db::GetStringPreference(*preference).UTF8CString(), "Old Nozzles");
}

// Under "Hashing" shipped content changed outside the application stops the
// load, after the alert, which chromeless mode logs.
TEST_F(WorkspaceManagerTest, ATamperedShippedFileFailsTheLibrariesUnderHashing) {
  bwtest::UseFeatureRule([](const char* key) { return std::string(key) == "Hashing"; });
  set_content_digest_settling_for_tests(0);
  set_silent_mode(true);
  set_alert_log_path((bwtest::FreshDir("alerts") / "alert_log.txt").string());
  ASSERT_TRUE(manager().OpenWorkspaceSettings());
  EXPECT_TRUE(manager().OpenWorkspaceLibraries());
  const uint32_t logged = alert_log_line_count();
  fs::path variant;
  for (const auto& entry : fs::recursive_directory_iterator(app / "Brushes"))
    if (entry.path().extension() == ".xml" && variant.empty()) variant = entry.path();
  ASSERT_FALSE(variant.empty());
  bwtest::WriteFileBytes(variant, bwtest::ReadFileBytes(variant) + " ");
  EXPECT_FALSE(manager().OpenWorkspaceLibraries());
  EXPECT_EQ(alert_log_line_count(), logged + 1);
  set_silent_mode(false);
}

// Without "Hashing" the digest list is not needed; with it, one that cannot
// be opened fails the settings.
TEST_F(WorkspaceManagerTest, TheDigestListIsOpenedOnlyUnderHashing) {
  fs::remove(app / "Brushwerk Keys.keys");
  EXPECT_TRUE(manager().OpenWorkspaceSettings());
  EXPECT_TRUE(manager().OpenWorkspaceLibraries());
  bwtest::UseFeatureRule([](const char* key) { return std::string(key) == "Hashing"; });
  EXPECT_FALSE(manager().OpenWorkspaceSettings());
}

// The selectors arrange their items as the workspace's tree says, names and
// visibility included; a kind the tree has no group for has no order.
TEST_F(WorkspaceManagerTest, TheTreeGivesTheSelectorsTheirOrder) {
  std::vector<WorkspaceOrderEntry> order;
  CWSMElement* papers = manager().GetRootElement().Find("papers", "");
  ASSERT_NE(papers, nullptr);
  ASSERT_EQ(papers->GetChildCount(), 2u);
  papers->GetChild(0)->SetVisible(false);
  papers->GetChild(1)->SetName("Soft Charcoal");
  ASSERT_TRUE(workspace_content_order("papers", "", &order));
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0].name, "Basic Paper");
  EXPECT_FALSE(order[0].visible);
  EXPECT_EQ(order[1].label, "Soft Charcoal");
  EXPECT_TRUE(order[1].visible);
  EXPECT_FALSE(workspace_content_order("fonts", "", &order));
  CWorkspaceManager::DestroyInstance();
  EXPECT_FALSE(workspace_content_order("papers", "", &order));
}

// A library's refresh lists its group again: new items appear, gone ones
// leave, and what the saved file says of the items that stay (hidden,
// renamed) holds again. Without a manager nothing is made.
TEST_F(WorkspaceManagerTest, ARefreshListsALibrarysGroupAgainUnderTheFilesState) {
  shell_log().patterns = {"Bricks", "Tiles"};
  CWSMElement* patterns = manager().GetRootElement().Find("patterns", "");
  ASSERT_NE(patterns, nullptr);
  ASSERT_EQ(patterns->GetChildCount(), 2u);
  patterns->GetChild(1)->SetVisible(false);
  ASSERT_TRUE(manager().SaveCurrentWorkspace());

  shell_log().patterns = {"Tiles", "Marble"};
  refresh_workspace_element("patterns");
  patterns = manager().GetRootElement().Find("patterns", "");
  ASSERT_NE(patterns, nullptr);
  std::vector<std::string> shown;
  for (size_t i = 0; i < patterns->GetChildCount(); ++i) {
    CWSMElement* child = patterns->GetChild(i);
    if (child->IsPlaceholder()) continue;
    shown.push_back(child->GetKey() + (child->IsVisible() ? "" : " (hidden)"));
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"Tiles (hidden)", "Marble"}));
  // The other groups are not touched.
  EXPECT_EQ(manager().GetRootElement().Find("papers", "")->GetChildCount(), 2u);

  CWorkspaceManager::DestroyInstance();
  refresh_workspace_element("patterns");
  EXPECT_FALSE(CWorkspaceManager::HasInstance());
}

// The looks library's refresh (another library opened, a look stored)
// lists the workspace's looks again, once the area is installed.
TEST_F(WorkspaceManagerTest, TheLooksLibrarysRefreshListsTheLooksGroupAgain) {
  install_workspace_services();
  shell_log().looks = {"Chalk"};
  ASSERT_EQ(manager().GetRootElement().Find("looks", "")->GetChildCount(), 1u);
  shell_log().looks = {"Chalk", "Ink Wash"};
  look_list().Refresh();
  CWSMElement* looks = manager().GetRootElement().Find("looks", "");
  ASSERT_NE(looks, nullptr);
  ASSERT_EQ(looks->GetChildCount(), 2u);
  EXPECT_EQ(looks->GetChild(1)->GetKey(), "Ink Wash");
  reset_look_list_for_tests();
}

}  // namespace
