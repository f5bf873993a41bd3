// The content folders: where the application's content and the user's
// content live, by kind, and the names of the content files and folders.
//
// Early in start-up (the contents manager's SetUpFolders) SetUp finds (and
// makes where needed) the folders by kind, in this order:
//   4 the user support folder: $XDG_DATA_HOME (the user's application data),
//     then the folders named by numbered strings 400/223 and 400/224;
//   3 the workspace folder, "Default", inside it;
//   0 the folder holding the application's executable folder;
//   1 the bundle resources (ResourcesDir());
//   2 the content root, numbered string 1003/2 inside kind 0, or kind 1
//     when there is none;
//   5 numbered string 1003/6 inside kind 1 (a missing one fails set-up);
//   6 "Folder Names" / "PresetsFolder" inside kind 1.
//
// Folder queries before set-up throw ContentsError("Uninitialized
// ContentsManager"); a folder whose catalog query fails throws
// ContentsError("File Ref Error"). Content names (GetContentPath) work in
// both states. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/TVXStringUTF8.h"
#include "foundation/VXFile.h"
#include "foundation/VXFolders.h"

// Content kinds: the content files and folders named by the string tables
// or built in, by what asks for them.
enum ContentKind : int {
  kContentSupportLibraries = 1,  // gradient and weave libraries, splash screen, workspaces
  kContentSeparations = 2,
  kContentSelectionLibrary = 3,
  kContentGradientLibrary = 4,
  kContentLooksLibrary = 6,
  kContentPaperLibrary = 7,
  kContentImageLibrary = 8,  // pattern, nozzle and image libraries
  kContentPatternLibrary = 9,
  kContentSessionFile = 10,
  kContentFloaterLibrary = 12,  // pattern, nozzle and floater libraries
  kContentWeaveLibrary = 13,
  kContentColourSet = 14,
  kContentBrushesFolder = 15,
  kContentDefaultBrushLibrary = 16,
  kContentGradientAndWeaveFolder = 17,
  kContentBundleData = 18,
  kContentUnclaimed = 19,  // named, asked for by nothing
  kContentColourManagement = 20,
  kContentSharedFolder = 21,  // the Templates folders
  kContentWorkspaceFile = 22,
  kContentUserPreferences = 23,
  kContentAutoPaintingStyles = 24,
  kContentSmartStrokeStyles = 25,
  kContentAutoPaintingPresets = 26,
  kContentCustomAutoPaintingStyle = 27,
  kContentDigestList = 28,
  kContentPresets = 29,
  kContentPapersCache = 30,
};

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

// A folder name from the string tables: one path component, never "." or
// "..", so the content folders cannot be pointed elsewhere by a string file.
bool usable_folder_name(const std::string& name);

// The file of the workspaces folder naming the current workspace: one line
// ended by a carriage return, of which the first 1022 bytes are read. A
// name that is not a usable folder name gives the default workspace.
inline constexpr const char* kWorkspaceNameFile = "Workspace.name";
inline constexpr size_t kWorkspaceNameLimit = 1022;
// The name "Workspace.name" in `workspaces` gives (the default one when it
// is missing or names no usable folder).
std::string current_workspace_name(const std::string& workspaces);

// The text a folder query throws.
struct ContentsError {
  const char* what;
};

class ContentFolders {
 public:
  ContentFolders();
  ContentFolders(const ContentFolders&) = delete;
  ContentFolders& operator=(const ContentFolders&) = delete;

  // Finds the folders; mode 1 deletes the user support folder and mode 3 the
  // workspace folder first (never anything outside the support folder).
  // `status` gets the first error, or 0. False when the bundle resources are
  // missing: nothing else is set up then (a set-up done before stays).
  bool SetUp(WorkspaceResetMode mode, int16_t* status);
  bool IsSetUp() const { return set_up_; }

  // The name of a content file or folder (kinds 1-30; variant 1 picks the
  // second name where the kind has one); empty for kinds without a name.
  static TVXStringUTF8 GetContentPath(int kind, int variant);

  // Folder of kind 0-6 (throws ContentsError, see above).
  FSRef FolderRef(int kind) const;
  // The folder's path, ending in "/".
  TVXStringUTF8 FolderSpec(int kind) const;
  // The volume and directory id of kinds 0-3.
  int16_t FolderVolume(int kind) const;
  int32_t FolderDirID(int kind) const;
  // FolderSpec without throwing: false before set-up or for a bad kind.
  bool GetFolderPath(int kind, TVXStringUTF8& out) const;

  // The working file object; after set-up it names the workspace folder
  // (the user's content folder).
  IVXFile* GetFileObject() { return fileObject_.get(); }

 private:
  int16_t SetUpSupportFolders(WorkspaceResetMode mode);

  bool set_up_ = false;
  TVXFileHolder fileObject_;
  FSRef folderRefs_[kContentFolderKinds];
};

// The folders, made (not set up) on first use.
ContentFolders& GetContentFolders();
// Forgets them (the contents manager's last teardown at quit); the next
// GetContentFolders makes fresh ones.
void DestroyContentFolders();

// The same in UTF-8 for callers that work with std::string paths; each is
// false when there is no text to give (folder paths end with "/"):
// the user's content folder (the workspace folder), false before set-up;
bool user_content_folder_path(std::string* out);
// the folder of a kind (GetFolderPath);
bool content_folder_path(int kind, std::string* out);
// the name of a content kind (GetContentPath).
bool content_name(int kind, int variant, std::string* out);

void reset_content_folders_for_tests();
