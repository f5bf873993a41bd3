// The contents manager: the content items that stand for files in the
// content folders (app/services/ContentFolders.h).
//
// Early in start-up SetUpFolders sets the content folders up, then gives
// each of its 23 content items its folder, activates the fonts shipped in
// the resources for this process (Fontconfig), and makes itself the
// preference store's contents. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "app/services/ContentFolders.h"
#include "app/workspace/BrushwerkContents.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXFile.h"
#include "foundation/VXFolders.h"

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

  int16_t GetResourceFileNumber() const { return resourceFile_; }

 private:
  void SetUpItems();
  void ActivateFonts();

  bool initialised_ = false;
  int16_t resourceFile_ = -1;
  bool fontsActive_ = false;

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
// Deletes the manager and the content folders (the last teardown at quit)
// and puts the preference store back on its default; nothing when there is
// no manager. The next GetContentsManager makes a fresh one.
void DestroyContentsManager();

// Tests: a fresh manager and fresh folders, and the preference store back on
// its default.
void reset_contents_manager_for_tests();
