// The contents manager: where the application's content and the user's
// content live, and the content items that stand for files in them.
//
// So far it knows the folders it is given by SetUpFolders (the application's
// content and the current workspace's folder) and the preferences item; the
// search for those folders at start-up and the other items come with the
// rest of the start-up.
#pragma once

#include <cstdint>

#include "app/workspace/BrushwerkContents.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXFile.h"

// Content kinds whose file names are known.
inline constexpr int kContentBrushesFolder = 15;
inline constexpr int kContentDefaultBrushLibrary = 16;
inline constexpr int kContentWorkspaceFile = 22;
inline constexpr int kContentUserPreferences = 23;

class ContentsManager {
 public:
  ContentsManager();
  ~ContentsManager();
  ContentsManager(const ContentsManager&) = delete;
  ContentsManager& operator=(const ContentsManager&) = delete;

  // Points the manager at the application's content folder (the bundle
  // resources) and the user's content folder (the current workspace's,
  // created when missing), sets the content items up and makes the manager
  // the preference store's contents. kVXErrNotFound when a folder cannot
  // be found or made.
  VXStatus SetUpFolders(const TVXStringUTF8& applicationContent, const TVXStringUTF8& userContent);
  bool IsInitialised() const { return initialised_; }

  // The file name of a content item; the empty text for a kind (or
  // variant) without a known name.
  TVXStringUTF8 GetContentPath(int kind, int variant) const;

  // The folder of a content-folder kind, ending with "/": kind 1 is the
  // application's content folder. False before set-up and for a kind
  // without a folder (kind 0, the workspace's support folder, comes with
  // the workspaces).
  bool GetFolderPath(int kind, TVXStringUTF8& out) const;

  // The item of the preferences file.
  DataFile& GetPreferencesDataFile() { return preferences_; }

  // The working file object; after set-up it names the user's content
  // folder.
  IVXFile* GetFileObject() { return fileObject_.get(); }

 private:
  bool initialised_ = false;
  TVXFileHolder fileObject_;
  DataFile preferences_;
};

// The manager, created on first use.
ContentsManager& GetContentsManager();
// Deletes the manager (the last teardown at quit) and puts the preference
// store back on its default; nothing when there is none. The next
// GetContentsManager makes a fresh one.
void DestroyContentsManager();

// Tests: a fresh manager, and the preference store back on its default.
void reset_contents_manager_for_tests();
