#include "app/services/ContentFolders.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/services/StringTables.h"
#include "foundation/TextEncoding.h"
#include "platform/os/forks.h"
#include "platform/os/paths.h"

namespace {

// A numbered string as UTF-8; empty when the entry is missing.
std::string numbered(int16_t table, int16_t index) {
  TVXStringUTF8 text;
  if (!LoadIndexedStringWide(text, table, index)) return {};
  return text.UTF8CString();
}

std::string real_path(const std::string& path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) != nullptr ? std::string(buffer) : std::string();
}

// Deletes the folder tree at `path` only when it really lies inside `root`
// (links resolved): a link planted in the support folder never leads the
// deletion elsewhere.
void remove_inside(const std::string& path, const std::string& root) {
  const std::string real = real_path(path);
  const std::string inside = real_path(root);
  if (real.empty() || inside.empty() || real.size() <= inside.size() + 1 ||
      real.compare(0, inside.size() + 1, inside + "/") != 0)
    return;
  RemoveFileAtPath(TVXStringUTF8(path.c_str()));
}

// A folder of the support tree, made when missing.
// The current workspace: the first line of "Workspace.name" in the
// workspaces folder, ended by a carriage return (at most 1022 bytes of it);
// string 1 of table 1006 while there is no file or no usable name, and
// "Default" when that string is missing too.

bool make_folder(const std::string& path) {
  return bw::platform::MakeDirs(path);
}

// Table / entry of a content kind's name and of its variant-1 name (0: none).
struct ContentName {
  int16_t table = 0, entry = 0, variant_entry = 0;
  const char* builtin = nullptr;
};

// Every content kind has its row.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch-enum"
ContentName content_name(int kind) {
  switch (static_cast<ContentKind>(kind)) {
    case kContentSupportLibraries:
      return {3, 7};
    case kContentSeparations:
      return {3, 11};
    case kContentSelectionLibrary:
      return {3, 6, 5};
    case kContentGradientLibrary:
      return {1003, 3};
    case kContentLooksLibrary:
      return {1003, 4};
    case kContentPaperLibrary:
      return {3, 4, 3};
    case kContentImageLibrary:
      return {3, 41, 41};
    case kContentPatternLibrary:
      return {3, 27, 26};
    case kContentSessionFile:
      return {3, 10, 9};
    case kContentFloaterLibrary:
      return {3, 39, 39};
    case kContentWeaveLibrary:
      return {1003, 5};
    case kContentColourSet:
      return {3, 29, 28};
    case kContentBrushesFolder:
      return {3, 75};
    case kContentDefaultBrushLibrary:
      return {3, 1};
    case kContentGradientAndWeaveFolder:
      return {3, 77, 76};
    case kContentBundleData:
      return {3, 78};
    case kContentUnclaimed:
      return {1003, 1};
    case kContentColourManagement:
      return {1003, 7};
    case kContentSharedFolder:
      return {9880, 5};
    case kContentWorkspaceFile:
      return {0, 0, 0, "Workspace.xml"};
    case kContentUserPreferences:
      return {0, 0, 0, "UserPrefs.xml"};
    case kContentAutoPaintingStyles:
      return {0, 0, 0, "Auto Painting Styles"};
    case kContentSmartStrokeStyles:
      return {0, 0, 0, "Smart Stroke Styles"};
    case kContentAutoPaintingPresets:
      return {0, 0, 0, "Auto Painting Presets"};
    case kContentCustomAutoPaintingStyle:
      return {0, 0, 0, "Custom AP Style.xml"};
    case kContentDigestList:
      return {0, 0, 0, "Brushwerk Keys.keys"};
    case kContentPresets:
      return {0, 0, 0, "Presets"};
    case kContentPapersCache:
      return {0, 0, 0, "Papers Cache"};
    default:
      return {};  // 5, 11 and anything outside 1-30 have no name
  }
}
#pragma GCC diagnostic pop

std::unique_ptr<ContentFolders>& Instance() {
  static std::unique_ptr<ContentFolders> folders;
  return folders;
}

}  // namespace

bool usable_folder_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

std::string current_workspace_name(const std::string& workspaces) {
  std::string fallback = numbered(1006, 1);
  if (!usable_folder_name(fallback)) fallback = "Default";
  std::FILE* f = std::fopen((workspaces + "/" + kWorkspaceNameFile).c_str(), "rb");
  if (f == nullptr) return fallback;
  char line[1024];
  const size_t n = std::fread(line, 1, kWorkspaceNameLimit, f);
  std::fclose(f);
  std::string name(line, n);
  name = name.substr(0, name.find_first_of("\r\n"));
  return usable_folder_name(name) ? name : fallback;
}

ContentFolders::ContentFolders() {
  CreateVXFile(&fileObject_);
}

int16_t ContentFolders::SetUpSupportFolders(WorkspaceResetMode mode) {
  const std::string support = bw::platform::UserDataHome();
  if (!make_folder(support)) return bw::platform::kDirNFErr;
  const std::string product = numbered(400, 223);
  const std::string version = numbered(400, 224);
  if (!usable_folder_name(product) || !usable_folder_name(version)) return bw::platform::kFnfErr;
  const std::string productPath = support + "/" + product;
  if (!make_folder(productPath)) return bw::platform::kDirNFErr;
  const std::string userPath = productPath + "/" + version;
  if (mode == kResetAll) remove_inside(userPath, productPath);
  if (!make_folder(userPath)) return bw::platform::kDirNFErr;
  if (fileObject_) fileObject_->SetFullPath(TVXStringUTF8(userPath.c_str()), true);
  if (PathToFSRef(TVXStringUTF8(userPath.c_str()), &folderRefs_[kFolderUserSupport]) != 0)
    return bw::platform::kDirNFErr;

  const std::string workspacePath = userPath + "/" + current_workspace_name(userPath);
  if (mode == kResetCurrentWorkspace) remove_inside(workspacePath, userPath);
  if (!make_folder(workspacePath)) return bw::platform::kDirNFErr;
  if (fileObject_) fileObject_->SetFullPath(TVXStringUTF8(workspacePath.c_str()), true);
  return PathToFSRef(TVXStringUTF8(workspacePath.c_str()), &folderRefs_[kFolderWorkspace]);
}

bool ContentFolders::SetUp(WorkspaceResetMode mode, int16_t* result) {
  // The first error is the result: a failed support folder is not hidden
  // by the later steps succeeding.
  int16_t status = SetUpSupportFolders(mode);

  TVXStringUTF8 executableFolder;
  FSRef executable;
  if (GetApplicationPath(executableFolder, false) == kVXNoErr &&
      PathToFSRef(executableFolder, &executable) == 0)
    GetParentFolderRef(executable, &folderRefs_[kFolderApplication]);

  FSRef resources;
  bool isFolder = false;
  if (PathToFSRef(TVXStringUTF8(bw::platform::ResourcesDir().c_str()), &resources, &isFolder) !=
          0 ||
      !isFolder) {
    *result = status != 0 ? status : int16_t(bw::platform::kDirNFErr);
    return false;
  }
  folderRefs_[kFolderBundleResources] = resources;

  folderRefs_[kFolderContentRoot] = resources;
  const std::string root = numbered(1003, 2);
  FSRef contentRoot;
  if (!folderRefs_[kFolderApplication].IsEmpty() && usable_folder_name(root) &&
      MakeFSRefInFolder(folderRefs_[kFolderApplication], TVXStringUTF8(root.c_str()),
                        &contentRoot) == 0 &&
      FSRefExists(contentRoot))
    folderRefs_[kFolderContentRoot] = contentRoot;

  const std::string sub = numbered(1003, 6);
  const int16_t subStatus = usable_folder_name(sub)
                                ? MakeFSRefInFolder(resources, TVXStringUTF8(sub.c_str()),
                                                    &folderRefs_[kFolderResourcesSubfolder])
                                : int16_t(bw::platform::kFnfErr);
  if (status == 0 && subStatus == 0 && !FSRefExists(folderRefs_[kFolderResourcesSubfolder]))
    status = bw::platform::kFnfErr;
  if (status == 0) status = subStatus;

  const std::string presets =
      WStringToUTF8(GetStringTables().Lookup(L"Folder Names", L"PresetsFolder"));
  FSRef presetsRef;
  if (usable_folder_name(presets) &&
      MakeFSRefInFolder(resources, TVXStringUTF8(presets.c_str()), &presetsRef) == 0)
    folderRefs_[kFolderPresets] = presetsRef;

  set_up_ = true;
  *result = status;
  return true;
}

TVXStringUTF8 ContentFolders::GetContentPath(int kind, int variant) {
  const ContentName name = content_name(kind);
  if (name.builtin != nullptr) return TVXStringUTF8(name.builtin);
  if (name.table == 0) return TVXStringUTF8();
  const int16_t entry = variant == 1 && name.variant_entry != 0 ? name.variant_entry : name.entry;
  TVXStringUTF8 text;
  if (!HasIndexedString(name.table, entry) || !LoadIndexedStringWide(text, name.table, entry))
    return TVXStringUTF8();
  return text;
}

FSRef ContentFolders::FolderRef(int kind) const {
  if (!set_up_) throw ContentsError{"Uninitialized ContentsManager"};
  if (kind < 0 || kind >= kContentFolderKinds) throw ContentsError{"File Ref Error"};
  return folderRefs_[kind];
}

TVXStringUTF8 ContentFolders::FolderSpec(int kind) const {
  TVXStringUTF8 path;
  if (!FSRefToFolderPath(path, FolderRef(kind))) throw ContentsError{"File Ref Error"};
  return path;
}

int16_t ContentFolders::FolderVolume(int kind) const {
  int16_t volume = 0;
  if (GetVolumeOfFSRef(FolderRef(kind), &volume) != 0) throw ContentsError{"File Ref Error"};
  return volume;
}

int32_t ContentFolders::FolderDirID(int kind) const {
  uint32_t node = 0;
  bool isFolder = false;
  if (GetFSRefNodeInfo(FolderRef(kind), &node, &isFolder) != 0 || !isFolder)
    throw ContentsError{"File Ref Error"};
  return int32_t(node);
}

bool ContentFolders::GetFolderPath(int kind, TVXStringUTF8& out) const {
  if (!set_up_ || kind < 0 || kind >= kContentFolderKinds) return false;
  return FSRefToFolderPath(out, folderRefs_[kind]);
}

ContentFolders& GetContentFolders() {
  auto& f = Instance();
  if (!f) f = std::make_unique<ContentFolders>();
  return *f;
}

void DestroyContentFolders() {
  Instance().reset();
}

namespace {

bool utf8_out(const TVXStringUTF8& text, std::string* out) {
  const char* utf8 = text.UTF8CString();
  if (utf8 == nullptr || *utf8 == '\0') return false;
  *out = utf8;
  return true;
}

}  // namespace

bool user_content_folder_path(std::string* out) {
  ContentFolders& folders = GetContentFolders();
  TVXStringUTF8 path;
  if (!folders.IsSetUp() || folders.GetFileObject() == nullptr) return false;
  folders.GetFileObject()->GetPath(path);
  return utf8_out(path, out);
}

bool content_folder_path(int kind, std::string* out) {
  TVXStringUTF8 path;
  return GetContentFolders().GetFolderPath(kind, path) && utf8_out(path, out);
}

bool content_name(int kind, int variant, std::string* out) {
  return utf8_out(ContentFolders::GetContentPath(kind, variant), out);
}

void reset_content_folders_for_tests() {
  Instance().reset();
}
