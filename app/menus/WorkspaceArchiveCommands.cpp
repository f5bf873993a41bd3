#include "app/menus/WorkspaceArchiveCommands.h"

#include <string>
#include <vector>

#include "app/fileio/FileDialogLocations.h"
#include "app/fileio/FileDialogRequests.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "app/workspace/WorkspaceArchive.h"
#include "app/workspace/WorkspaceManager.h"
#include "foundation/TextEncoding.h"
#include "platform/os/paths.h"

namespace Quarn::Brushwerk::Menus {
namespace {

namespace bp = bw::platform;
namespace fio = bw::fileio;

constexpr int16_t kWorkspaceTexts = 1005;
constexpr int16_t kImportTitle = 13;
constexpr int16_t kExportTitle = 14;

std::string title(int16_t index, const char* fallback) {
  const TVXStringUTF8 text = localized_string_or(kWorkspaceTexts, index, fallback);
  return text.UTF8CString() != nullptr ? text.UTF8CString() : fallback;
}

void remember_folder(const std::string& path) {
  fio::WorkspaceArchivesLocation().SetPath(UTF8ToWString(bp::FolderOfPath(path)));
}

}  // namespace

void run_import_workspace() {
  std::string name;
  (void)import_chosen_workspace(&name);
}

bool import_chosen_workspace(std::string* name) {
  fio::OpenDialogSetup setup;
  setup.title = title(kImportTitle, "Import Workspace");
  setup.types = {kWorkspaceArchiveType};
  setup.file_type = kWorkspaceArchiveType;
  setup.folder = WStringToUTF8(fio::WorkspaceArchivesLocation().GetPath());
  setup.location_key = fio::WorkspaceArchivesLocation().GetKey();
  std::vector<std::string> paths;
  const bp::FileDialogOutcome outcome = fio::run_open_dialog(setup, &paths);
  if (outcome == bp::FileDialogOutcome::kUnavailable) {
    report_failure(Status::from_code(kVXErrNotSupported, setup.title));
    return false;
  }
  if (outcome != bp::FileDialogOutcome::kChosen || paths.empty()) return false;
  remember_folder(paths.front());
  Status why;
  if (CWorkspaceManager::GetInstance().ImportWorkspace(name, paths.front(), &why)) return true;
  report_unless_cancelled(why);
  return false;
}

void run_export_workspace() {
  CWorkspaceManager& manager = CWorkspaceManager::GetInstance();
  fio::SaveDialogSetup setup;
  setup.title = title(kExportTitle, "Export Workspace");
  setup.name = manager.GetCurrentName() + ".pws";
  setup.types = {kWorkspaceArchiveType};
  setup.file_type = kWorkspaceArchiveType;
  setup.folder = WStringToUTF8(fio::WorkspaceArchivesLocation().GetPath());
  setup.location_key = fio::WorkspaceArchivesLocation().GetKey();
  fio::SaveDialogAnswer answer;
  const bp::FileDialogOutcome outcome = fio::run_save_dialog(setup, &answer);
  if (outcome == bp::FileDialogOutcome::kUnavailable) {
    report_failure(Status::from_code(kVXErrNotSupported, setup.title));
    return;
  }
  if (outcome != bp::FileDialogOutcome::kChosen || answer.path.empty()) return;
  remember_folder(answer.path);
  // The chosen name is kept as it is: nothing is appended.
  report_unless_cancelled(ExportCurrentWorkspace(answer.path));
}

}  // namespace Quarn::Brushwerk::Menus
