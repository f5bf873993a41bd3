// The contents manager: where the application's content and the user's
// content live, and the content items that stand for files in them.
//
// Early in start-up SetUpFolders finds (and makes where needed) the folders
// by kind, in this order:
//   4 the user support folder: $XDG_DATA_HOME (the user's application data),
//     then the folders named by numbered strings 400/223 and 400/224;
//   3 the current workspace's folder inside it;
//   0 the folder holding the application's executable folder;
//   1 the bundle resources (ResourcesDir());
//   2 the content root, numbered string 1003/2 inside kind 0, or kind 1
//     when there is none;
//   5 numbered string 1003/6 inside kind 1 (a missing one fails set-up);
//   6 "Folder Names" / "PresetsFolder" inside kind 1.
// It then gives each of its 23 content items its folder, activates the fonts
// shipped in the resources for this process (Fontconfig), and makes itself
// the preference store's contents.
//
// Folder queries before set-up throw ContentsError("Uninitialized
// ContentsManager"); a folder whose catalog query fails throws
// ContentsError("File Ref Error"). Content names (GetContentPath) work in
// both states. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "app/workspace/BrushwerkContents.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXFile.h"
#include "foundation/VXFolders.h"
#include "platform/seams.h"

// Content kinds the shell and its callers name.
inline constexpr int kContentBrushesFolder = 15;
inline constexpr int kContentDefaultBrushLibrary = 16;
inline constexpr int kContentSessionFile = 10;
inline constexpr int kContentWorkspaceFile = 22;
inline constexpr int kContentUserPreferences = 23;
inline constexpr int kContentDigestList = 28;

// Folder kinds.
enum ContentFolderKind : int {
  kFolderApplication = 0,
  kFolderBundleResources = 1,
  kFolderContentRoot = 2,
  kFolderWorkspace = 3,
  kFolderUserSupport = 4,
  kFolderResourcesSubfolder = 5,
  kFolderPresets = 6,
};
inline constexpr int kContentFolderKinds = 7;

// The answer of the start-up reset question.
enum WorkspaceResetMode : int16_t {
  kResetAll = 1,
  kResetNone = 2,
  kResetCurrentWorkspace = 3,
};

// The text a folder query throws.
struct ContentsError {
  const char* what;
};

// What the contents manager needs of the workspaces (the workspace manager
// of the workspace area) and of the application dialogs. Null members: the
// workspace is "Default", the root is not handed on, no question is asked.
struct ShellContentsServices {
  // The current workspace's name (UTF-8) into `out`; false for none.
  bool (*current_workspace_name)(std::string* out) = nullptr;
  // The folder holding the workspaces (kind 4).
  void (*set_workspaces_root)(const char* path) = nullptr;
};
BW_SEAM_TABLE(ShellContentsServices, current_workspace_name, set_workspaces_root)

// Shift held at start: asks whether to reset the workspace. Only the two
// reset answers delete anything: button 1 resets all, button 2 the current
// workspace, button 3 nothing; any other answer (a failed or missing
// dialog) and chromeless mode, where nobody can answer, reset nothing.
WorkspaceResetMode AskWorkspaceReset();

class ContentsManager {
 public:
  ContentsManager();
  ~ContentsManager();
  ContentsManager(const ContentsManager&) = delete;
  ContentsManager& operator=(const ContentsManager&) = delete;

  // Finds the folders, sets the items up and activates the fonts; mode 1
  // deletes the user support folder and mode 3 the workspace folder first
  // (never anything outside the support folder). The first error, or 0.
  int16_t SetUpFolders(int16_t resourceFile, WorkspaceResetMode mode);
  // The workspace changed: the library files are closed and the folders
  // set up again without a reset.
  void Reload();
  bool IsInitialised() const { return initialised_; }

  // The name of a content file or folder (kinds 1-30; variant 1 picks the
  // second name where the kind has one); empty for kinds without a name.
  TVXStringUTF8 GetContentPath(int kind, int variant) const;

  // Folder of kind 0-6 (throws ContentsError, see above).
  FSRef FolderRef(int kind) const;
  // The folder's path, ending in "/".
  TVXStringUTF8 FolderSpec(int kind) const;
  // The volume and directory id of kinds 0-3.
  int16_t FolderVolume(int kind) const;
  int32_t FolderDirID(int kind) const;
  // FolderSpec without throwing: false before set-up or for a bad kind.
  bool GetFolderPath(int kind, TVXStringUTF8& out) const;

  ResourceFile& GetPrimaryResourceFile() { return library_[0]; }
  ResourceFile& GetPaperLibrary() { return library_[6]; }
  ResourceFile& GetSelectionLibrary() { return library_[5]; }
  ResourceFile& GetSettingsFile() { return library_[1]; }
  ResourceFile& GetGradientLibrary() { return library_[2]; }
  ResourceFile& GetLookLibrary() { return library_[3]; }
  ResourceFile& GetWeaveLibrary() { return library_[4]; }
  ResourceFile& GetScriptLibrary() { return scriptLibrary_; }
  ResourceFile& GetSeparationsFile() { return separations_; }
  DataFile& GetColourSetFile() { return colourSet_; }
  DataFile& GetPreferencesDataFile() { return preferences_; }
  DataFile& GetDigestListFile() { return digestList_; }
  DataFile& GetBundleDataFile() { return bundleData_; }
  DataFile& GetWorkspaceDataFile(int which) { return workspaceData_[which]; }
  ContentsFolder& GetContentsFolder(int which) { return folders_[which]; }
  PortfolioDataFile& GetImagePortfolioFile() { return *imagePortfolio_; }
  PortfolioFolder& GetPortfolioFolder(int which) { return *portfolioFolders_[which]; }
  ScriptDataFile& GetSessionFile() { return *sessionFile_; }

  // The working file object; after set-up it names the workspace folder.
  IVXFile* GetFileObject() { return fileObject_.get(); }
  int16_t GetResourceFileNumber() const { return resourceFile_; }

 private:
  int16_t SetUpSupportFolders(WorkspaceResetMode mode);
  void SetUpItems();
  void ActivateFonts();

  bool initialised_ = false;
  int16_t resourceFile_ = -1;
  TVXFileHolder fileObject_;
  bool fontsActive_ = false;
  FSRef folderRefs_[kContentFolderKinds];

  // Library slots 0-6 and the other items, held by value.
  ResourceFile library_[7];
  ResourceFile scriptLibrary_;
  ResourceFile separations_{true};
  DataFile colourSet_;
  DataFile preferences_;
  DataFile workspaceData_[2];
  DataFile digestList_;
  DataFile bundleData_;
  ContentsFolder folders_[4];
  std::unique_ptr<PortfolioDataFile> imagePortfolio_;
  std::unique_ptr<PortfolioFolder> portfolioFolders_[2];
  std::unique_ptr<ScriptDataFile> sessionFile_;
};

// The manager, created on first use.
ContentsManager& GetContentsManager();
// Deletes the manager (the last teardown at quit) and puts the preference
// store back on its default; nothing when there is none. The next
// GetContentsManager makes a fresh one.
void DestroyContentsManager();

// Tests: a fresh manager, and the preference store back on its default.
void reset_contents_manager_for_tests();
