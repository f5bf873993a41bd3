#include "app/workspace/BrushwerkContents.h"

#include <utility>

#include "app/scriptcore/SessionDataFile.h"
#include "app/scripts/ScriptLibrary.h"
#include "app/services/ContentFolders.h"
#include "app/services/Status.h"
#include "app/workspace/SplashMessages.h"
#include "app/workspace/WorkspaceSeams.h"
#include "foundation/VXBundle.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/forks.h"
#include "platform/os/paths.h"

namespace {

using bw::platform::kDirNFErr;
using bw::platform::kFnfErr;
using bw::platform::kIOErr;

constexpr int kAccessRead = 1;
constexpr int kAccessShared = 4;
// The creator of the resource files the items make.
constexpr OSType kContentsCreator = 0x515A5043;  // 'QZPC'

// "The file ^3 could not be found": the missing item's name fills it.
constexpr int16_t kContentFileMissingAlert = 251;

bool Exists(const TVXStringUTF8& path, bool* isFolder = nullptr) {
  return bw::platform::ItemExists(path.UTF8CString(), isFolder);
}

// Reported, not shown: the caller that opens inside a FailureScope answers
// it as its own failure; without one it is shown at once.
void report_missing(const TVXStringUTF8& name) {
  report_failure(
      Status::alert_with(kContentFileMissingAlert, {}, {}, name.UTF8CString(), kVXErrNotFound));
}

// Where the defaults of the user's copies lie: the application's resources
// folder once the content folders are set up. An item set up on its own
// (a tool, a test) has only its home folder.
bool default_folder_path(const FSRef& home, TVXStringUTF8& out) {
  ContentFolders& folders = GetContentFolders();
  if (folders.IsSetUp() && folders.GetFolderPath(kFolderBundleResources, out)) return true;
  return FSRefToFolderPath(out, home);
}

}  // namespace

void BrushwerkContents::Init(const FSRef& homeFolder, int16_t homeResourceFile,
                             IVXFile* userFolder) {
  home_ = homeFolder;
  homeResourceFile_ = homeResourceFile;
  userFolder_ = userFolder;
  isFolder_ = false;
}

bool BrushwerkContents::InitFromBundleResource(const TVXStringUTF8& name, int16_t homeResourceFile,
                                               IVXFile* userFolder) {
  homeResourceFile_ = homeResourceFile;
  userFolder_ = userFolder;
  FSRef file;
  FSRef parent;
  if (name.Length() == 0 || !GetBundleResourceRef(name, &file) ||
      GetParentFolderRef(file, &parent) != 0)
    return false;
  home_ = parent;
  return true;
}

int16_t ResourceFile::OpenAt(const TVXStringUTF8& name, const FSRef& folder, int access) {
  TVXStringUTF8 path;
  ResFileRefNum opened = -1;
  if (FSRefToFolderPath(path, folder)) {
    path += name;
    // Opening a library leaves the file the application reads from
    // current. A file open already answers its own number, which is kept.
    const ResFileRefNum current = CurResFile();
    if (Exists(path)) opened = OpenResourceFileForPath(path, access != kAccessRead, true, true);
    if (current > 0) UseResFile(current);
  }
  if (opened <= 0) {
    SetRefNum(-1, true);
    report_missing(name);
    return kFnfErr;
  }
  SetRefNum(opened, true);
  return 0;
}

void ResourceFile::SetRefNum(int16_t refNum, bool closeOld) {
  if (closeOld && refNum_ > 0 && refNum_ != refNum) CloseResFile(refNum_);
  refNum_ = refNum;
}

void ResourceFile::Close() {
  SetRefNum(-1, true);
}

void BrushwerkContents::Close() {
  throw "Unimplemented Close() for this BrushwerkContents";
}

TVXStringUTF8 BrushwerkContents::UserFolderPath() const {
  TVXStringUTF8 path;
  if (userFolder_ != nullptr) userFolder_->GetPath(path);
  if (path.Length() > 0 && path.CharAt(path.Length() - 1) != u'/') path.AppendUniChar(u'/');
  return path;
}

int16_t BrushwerkContents::Open(const TVXStringUTF8& name, int16_t mode, OSType createType,
                                bool isFolder) {
  if (!FSRefExists(home_)) throw "Uninitialized BrushwerkContents";
  isFolder_ = isFolder;
  int16_t status = kFnfErr;
  int access = kAccessShared;
  if (mode == kContentsOpenInHome) {
    location_ = home_;
    access = kAccessRead;
    status = 0;
  } else if (mode == kContentsOpenUserCopy) {
    status = ResolveLocation(name, location_);
  }
  // A missing file of a given type is made as an empty resource file; a
  // folder item is never made here, whatever type it is given.
  if (createType != 0 && status == kFnfErr && !isFolder)
    status = CreateResourceFileInFolder(location_, name, createType, kContentsCreator, true);
  if (status != 0) return status;
  return OpenAt(name, location_, access);
}

int16_t BrushwerkContents::ResolveLocation(const TVXStringUTF8& name, FSRef& location) {
  const TVXStringUTF8 folder = UserFolderPath();
  TVXStringUTF8 userPath = folder;
  userPath += name;
  if (isFolder_) userPath.AppendUniChar(u'/');

  if (folder.Length() > 0 && Exists(userPath)) {
    SetSplashMessage({}, {});
  } else if (folder.Length() > 0) {
    SetSplashMessage({}, name.UTF8CString());
    TVXStringUTF8 defaultPath;
    if (default_folder_path(home_, defaultPath)) {
      defaultPath += name;
      bool defaultIsFolder = false;
      if (Exists(defaultPath, &defaultIsFolder)) {
        if (isFolder_) {
          bw::platform::MakeDirs(userPath.UTF8CString());
        } else if (!defaultIsFolder) {
          TVXFileHolder source, copy;
          CreateVXFile(&source);
          CreateVXFile(&copy);
          if (source && copy && source->SetFullPath(defaultPath, false) == kVXNoErr &&
              copy->SetFullPath(userPath, false) == kVXNoErr)
            source->CopyTo(*copy, false);
        }
      }
    }
  }

  FSRef folderRef;
  if (folder.Length() == 0 || PathToFSRef(folder, &folderRef, nullptr) != 0) return kDirNFErr;
  location = folderRef;
  FSRef item;
  return PathToFSRef(userPath, &item, nullptr);
}

bool BrushwerkContents::IsValid() const {
  return FSRefExists(home_) && FSRefExists(location_);
}

int16_t BrushwerkContents::MakeFileRef(const TVXStringUTF8& name, FSRef& out) const {
  return MakeFSRefInFolder(location_, name, &out);
}

int16_t BrushwerkContents::GetFilePath(TVXStringUTF8& out, const TVXStringUTF8& name) const {
  FSRef ref;
  if (MakeFileRef(name, ref) != 0 || FSRefToPath(ref, out) != 0) return kFnfErr;
  return 0;
}

int16_t DataFile::OpenAt(const TVXStringUTF8& name, const FSRef& folder, int) {
  TVXStringUTF8 path;
  if (FSRefToFolderPath(path, folder)) {
    path += name;
    if (Exists(path)) return 0;
  }
  report_missing(name);
  return kFnfErr;
}

void PortfolioDataFile::SetLibraryFile(LibraryRecordFile* file, LibraryFileCloser close) {
  if (file != file_ && file_ != nullptr && close_ != nullptr) close_(file_);
  file_ = file;
  close_ = file != nullptr ? close : nullptr;
}

int16_t PortfolioDataFile::OpenAt(const TVXStringUTF8& name, const FSRef& folder, int) {
  auto open = workspace_shell_services().open_portfolio_library_file;
  TVXStringUTF8 path;
  if (open == nullptr || !FSRefToFolderPath(path, folder)) return kFnfErr;
  path += name;
  LibraryFileCloser close = nullptr;
  LibraryRecordFile* file = open(path.UTF8CString(), &close);
  if (file == nullptr) return kFnfErr;
  SetLibraryFile(file, close);
  return 0;
}

namespace {

LibraryRecordFile* record_file(const PortfolioLibrary* library) {
  return library != nullptr ? library->RecordFile() : nullptr;
}

}  // namespace

void PortfolioFolder::SetFirstFile(std::unique_ptr<PortfolioLibrary> library) {
  first_ = std::move(library);
  current_ = first_.get();
}

void PortfolioFolder::SetSecondFile(std::unique_ptr<PortfolioLibrary> library) {
  second_ = std::move(library);
  current_ = second_.get();
}

LibraryRecordFile* PortfolioFolder::GetFirstFile() {
  current_ = first_.get();
  return record_file(current_);
}

LibraryRecordFile* PortfolioFolder::GetSecondFile() {
  current_ = second_.get();
  return record_file(current_);
}

LibraryRecordFile* PortfolioFolder::GetCurrentFile() const {
  return record_file(current_);
}

bool PortfolioFolder::SelectByFile(const LibraryRecordFile* file) {
  if (file == nullptr) return false;
  for (PortfolioLibrary* slot : {second_.get(), first_.get()}) {
    if (record_file(slot) == file) {
      current_ = slot;
      return true;
    }
  }
  return false;
}

void PortfolioFolder::Clear() {
  current_ = nullptr;
  first_.reset();
  second_.reset();
}

int16_t ContentsFolder::ResolveLocation(const TVXStringUTF8& name, FSRef& location) {
  TVXStringUTF8 path = UserFolderPath();
  if (path.Length() == 0) return kDirNFErr;
  path += name;
  path.AppendUniChar(u'/');
  if (!Exists(path)) bw::platform::MakeDirs(path.UTF8CString());
  FSRef item;
  const int16_t status = PathToFSRef(path, &item, nullptr);
  if (status != 0) return status;
  FSRef folderRef;
  if (PathToFSRef(UserFolderPath(), &folderRef, nullptr) != 0) return kDirNFErr;
  location = folderRef;
  return 0;
}

int16_t ContentsFolder::OpenAt(const TVXStringUTF8& name, const FSRef& folder, int) {
  TVXStringUTF8 path;
  if (!FSRefToFolderPath(path, folder)) return kFnfErr;
  path += name;
  bool isFolder = false;
  return Exists(path, &isFolder) && isFolder ? 0 : kFnfErr;
}

SessionDataFile* ScriptDataFile::GetSessionFile() const {
  return script_library_session_file();
}

void ScriptDataFile::SetSessionFile(SessionDataFile* file) {
  set_script_library_session_file(file);
}

int16_t ScriptDataFile::ResolveLocation(const TVXStringUTF8& name, FSRef& location) {
  const int16_t status = DataFile::ResolveLocation(name, location);
  return status == kFnfErr ? 0 : status;
}

int16_t ScriptDataFile::OpenAt(const TVXStringUTF8& name, const FSRef& folder, int) {
  TVXStringUTF8 path;
  if (FSRefToFolderPath(path, folder)) path += name;
  const std::string file = path.Length() > 0 ? std::string(path.UTF8CString()) : std::string();
  bool open = !file.empty() && open_script_library(file, true);
  // Only a missing file is made anew: one that exists but does not open
  // (damaged, or not readable now) keeps the sessions it holds. A workspace
  // switched to without one gets its own, not the last workspace's.
  if (!open && !file.empty() && !Exists(path))
    open = create_session_data_file(file) && open_script_library(file, true);
  if (open) opened_ = true;
  // A file that once opened stays the library; the start that asked tells
  // a first one that cannot be had.
  return opened_ ? 0 : kIOErr;
}
