// Window > Workspace's Import and Export through the file dialogs: the
// archive lands under the chosen name, comes back as a new workspace, and a
// refused archive is reported once.
#include "app/menus/WorkspaceArchiveCommands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/menus/CommandRecords.h"
#include "app/menus/menu_command_fixture.h"
#include "app/services/Status.h"
#include "app/workspace/WorkspaceArchive.h"
#include "app/workspace/WorkspaceManager.h"
#include "platform/os/finderinfo.h"
#include "platform/toolbox/file_dialog.h"
#include "platform/toolbox/menus.h"
#include "support/test_env.h"

namespace workspace_archive_commands_test {

using namespace Quarn::Brushwerk::Menus;
namespace bp = bw::platform;
namespace fs = std::filesystem;

// What the fake dialog was asked and answers.
struct DialogLog {
  std::vector<bp::FileDialogRequest> requests;
  std::string answer;
};
DialogLog& dialog_log() {
  static DialogLog log;
  return log;
}

bp::FileDialogOutcome answering_dialog(const bp::FileDialogRequest& request,
                                       bp::FileDialogReply* reply) {
  dialog_log().requests.push_back(request);
  if (dialog_log().answer.empty()) return bp::FileDialogOutcome::kCancelled;
  reply->paths = {dialog_log().answer};
  return bp::FileDialogOutcome::kChosen;
}

class WorkspaceArchiveCommandsTest : public menu_command_fixture::MenuCommandFixture {
 protected:
  void SetUp() override {
    MenuCommandFixture::SetUp();
    dialog_log() = DialogLog{};
    bp::SetFileDialog(&answering_dialog);
    install_workspace_archives();
    workspace_menu = bp::NewMenu(300, "Workspace");
    manager().SetWorkspacesFolder(workspaces.string());
    fs::create_directories(workspaces / manager().GetCurrentName());
    manager().InstallMenu(workspace_menu);
  }
  void TearDown() override {
    bp::DisposeMenu(workspace_menu);
    reset_workspace_manager_for_tests();
    bp::SetFileDialog(nullptr);
    MenuCommandFixture::TearDown();
  }
  static CWorkspaceManager& manager() { return CWorkspaceManager::GetInstance(); }
  static void Run(const char* key) { RunRecord(key, CommandCall{}); }

  fs::path workspaces = bwtest::FreshDir("workspaces");
  fs::path elsewhere = bwtest::FreshDir("elsewhere");
  bp::MenuRef workspace_menu = nullptr;
};

TEST_F(WorkspaceArchiveCommandsTest, ExportThenImportMakesASecondWorkspace) {
  const std::string current = manager().GetCurrentName();
  const fs::path archive = elsewhere / "Travel";
  dialog_log().answer = archive.string();
  Run("MenuWorkspace|Export_Workspace");
  ASSERT_EQ(dialog_log().requests.size(), 1u);
  const bp::FileDialogRequest& asked = dialog_log().requests.front();
  EXPECT_EQ(asked.kind, bp::FileDialogKind::kSave);
  EXPECT_EQ(asked.title, "Export Workspace");
  EXPECT_EQ(asked.name, current + ".pws");
  // The workspace was saved first, so the archive holds its tree.
  EXPECT_TRUE(fs::exists(workspaces / current / "Workspace.xml"));
  bp::FinderInfo info;
  ASSERT_EQ(bp::ReadFinderInfo(archive.string(), &info), 0);
  EXPECT_EQ(info.type, kWorkspaceArchiveType);

  Run("MenuWorkspace|Import_Workspace");
  ASSERT_EQ(dialog_log().requests.size(), 2u);
  EXPECT_EQ(dialog_log().requests.back().kind, bp::FileDialogKind::kOpen);
  EXPECT_EQ(dialog_log().requests.back().title, "Import Workspace");
  EXPECT_EQ(manager().ListWorkspaces().size(), 2u);
  EXPECT_TRUE(fs::exists(workspaces / "Travel" / "Workspace.xml"));
}

TEST_F(WorkspaceArchiveCommandsTest, FailuresAreReportedAndCancelsAreNot) {
  // A cancelled dialog does nothing and says nothing.
  {
    FailureScope scope;
    Run("MenuWorkspace|Export_Workspace");
    Run("MenuWorkspace|Import_Workspace");
    EXPECT_FALSE(scope.failed());
  }
  // Not an archive.
  bwtest::WriteFileBytes(elsewhere / "Junk.pws", "junk");
  dialog_log().answer = (elsewhere / "Junk.pws").string();
  {
    FailureScope scope;
    Run("MenuWorkspace|Import_Workspace");
    EXPECT_TRUE(scope.failed());
  }
  EXPECT_EQ(manager().ListWorkspaces().size(), 1u);
  // A folder that is not there.
  dialog_log().answer = (elsewhere / "missing" / "W.pws").string();
  {
    FailureScope scope;
    Run("MenuWorkspace|Export_Workspace");
    EXPECT_TRUE(scope.failed());
  }
  EXPECT_FALSE(fs::exists(elsewhere / "missing"));
}

}  // namespace workspace_archive_commands_test
