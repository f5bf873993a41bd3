// The workspace manager: the folder that holds every workspace, the name of
// the current one, the workspace menu, and switching, creating, deleting and
// importing workspaces.
//
// On disk, under the user's data folder (the content folders'
// support folder): "Workspace.name", whose first line, ended by a carriage
// return, names the current workspace (at most 1022 bytes are taken), and one
// folder per workspace named exactly like it, holding its "Workspace.xml"
// (the element tree, WorkspaceTree.h) and the user's copies of the content
// items. "Workspace.name" is replaced whole (a synced temporary renamed over
// it), so a failed write keeps the old name.
//
// A switch saves the workspace being left (the user may cancel: then nothing
// changes), tears down what was loaded from it, points the content items at
// the new folder and loads everything again, in a fixed order; the parts of
// that order above the workspace area are reached through
// WorkspaceShellServices (WorkspaceSeams.h). A switch whose settings or
// libraries could not be opened stands (the name is the new one) but answers
// false, so the caller can tell a half-loaded workspace from a switched one.
//
// The singleton is made on first use and destroyed by the shutdown sequence
// (DestroyInstance), never by a static destructor. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/services/Status.h"
#include "app/workspace/WorkspaceTree.h"
#include "platform/os/startup_steps.h"
#include "platform/toolbox/menus.h"

// Unpacks a workspace archive into a folder that does not exist yet; a
// failure (the folder removed again) says why. The archive format's owner
// installs it; none installed: every import fails.
using WorkspaceArchiveExpander = Status (*)(const std::string& archive, const std::string& folder);
void set_workspace_archive_expander(WorkspaceArchiveExpander expander);

// The product versions whose workspaces keep their library paths in the
// older 'PLIB' record.
inline constexpr uint32_t kLibraryPathsType = 0x504C4942;  // 'PLIB'
inline constexpr int16_t kLibraryPathsId = 2;
inline constexpr size_t kLibraryPathCount = 7;
inline constexpr size_t kLibraryPathSize = 514;
inline constexpr size_t kLibraryPathsSize = kLibraryPathCount * kLibraryPathSize;  // 3598

class CWorkspaceManager {
 public:
  virtual ~CWorkspaceManager();
  CWorkspaceManager(const CWorkspaceManager&) = delete;
  CWorkspaceManager& operator=(const CWorkspaceManager&) = delete;

  static CWorkspaceManager& GetInstance();
  static void DestroyInstance();
  static bool HasInstance();

  // Stores the folder, resets the name to the default and reads
  // "Workspace.name" (ReadCurrentName).
  void SetWorkspacesFolder(const std::string& path);
  void ReadCurrentName();
  const std::string& GetWorkspacesFolder() const { return folder_; }
  std::string GetCurrentName() const { return current_; }
  // Folder + "/" + name + "/Workspace.xml".
  std::string GetWorkspaceFilePath() const;
  CWSMRootElement& GetRootElement();

  void LoadWorkspaceFile();
  // Rebuilds the group of `tag` (the root when the tree has none) from the
  // content and reads the file again, so that its order, names and
  // visibility apply to the new children: what a library's refresh asks
  // when its items changed.
  void RefreshElement(const std::string& tag);
  void RefreshBrushesElement() { RefreshElement("brushes"); }
  // Saves the application state, then the tree; false when the user
  // cancelled the save (the tree is then not written either) or the tree
  // could not be written.
  bool SaveCurrentWorkspace();

  // True when a switch took place and everything of the new workspace
  // loaded. False without a switch (the current name, a cancelled save, a
  // name that cannot be written) and for a half-loaded switch (then the
  // current name is the new one).
  bool SwitchWorkspace(const std::string& name, bool check_version);
  // The names of the folders in the workspaces folder, in listing order.
  std::vector<std::string> ListWorkspaces() const;
  // With a base, copies the base's folder to `name`; without, makes an
  // empty folder. False for a name that is no usable folder name, an
  // existing workspace or a failed copy. The menu is rebuilt.
  bool CreateWorkspace(const std::string& name, const std::string& base);
  // Deletes the workspace's folder and everything in it (never the current
  // one, never outside the workspaces folder); then the menu is rebuilt.
  bool DeleteWorkspace(const std::string& name);

  // The name an archive is imported under: its file name without the
  // extension, made unique by appending 1, 2, ... 998; empty when every one
  // of the 999 names is taken.
  std::string ImportName(const std::string& archive) const;
  // Expands the archive into a new workspace folder; false for an empty
  // path (the archive chooser comes with the workspace dialog). Before the
  // menu is installed a path is only remembered. `why`, when given, learns
  // why an archive could not be imported.
  bool ImportWorkspace(std::string* name, const std::string& archive, Status* why = nullptr);
  bool ImportAndSwitchWorkspace(const std::string& archive, Status* why = nullptr);
  // At the end of start-up: the remembered import, then a switch to it; an
  // archive that could not be imported is reported.
  void RunPendingImport();

  void InstallMenu(bw::platform::MenuRef menu);
  void RebuildMenu();
  void SetCheckedItem(uint16_t index);
  bw::platform::MenuRef GetMenu() const { return menu_; }
  uint16_t GetFixedItemCount() const { return fixed_; }
  // The workspace command of the menu's item: a switch to the item's name,
  // with the version check.
  bool SwitchToMenuItem(uint16_t item);

  // Copies the library paths of an older workspace ('PLIB' 2) and of the
  // general preferences record into the string preferences; nothing unless
  // `version` is one of the older product versions or empty.
  void MigrateLibraryPreferences(const std::string& version);

  // The loading steps of a workspace that start-up runs too. Settings: the
  // primary resource file and, under "Hashing", the digest list. Libraries: the shipped content's
  // digests under "Hashing", then the libraries (WorkspaceShellServices::open_workspace_libraries).
  bool OpenWorkspaceSettings();
  bool OpenWorkspaceLibraries();

 private:
  CWorkspaceManager();
  bool WriteCurrentName(std::string* error);

  bool initialised_ = false;
  bw::platform::MenuRef menu_ = nullptr;
  uint16_t fixed_ = 0;
  uint16_t checked_ = 0;
  std::unique_ptr<CWSMRootElement> root_;
  std::string folder_;
  std::string current_;
  std::string pendingArchive_;
  bool pending_ = false;
};

// A library's or portfolio's refresh: its group of the workspace tree
// ("papers", "patterns", ... "imageportfolio") rebuilt. Nothing while no
// manager is made (before start-up made it, or after quit destroyed it).
void refresh_workspace_element(const std::string& tag);
// The looks group's refresh, after the looks library's.
void refresh_workspace_looks();

// The default workspace's name (string 1 of table 1006, "Default" without
// one).
std::string default_workspace_name();

// Phase 57: the import asked for while starting, then a switch to it.
extern const bw::startup::Phase kPendingImportPhase;
// Teardown 16: the manager and its element tree.
extern const bw::startup::Teardown kWorkspaceManagerTeardown;

// Tests: no manager, no expander.
void reset_workspace_manager_for_tests();
