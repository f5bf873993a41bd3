#include "app/shell/ContentsManager.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/databinding/PaletteServices.h"
#include "app/databinding/PreferencesContents.h"
#include "app/services/InterfaceState.h"
#include "app/services/StringTables.h"
#include "app/views/DocumentWindows.h"
#include "foundation/TextEncoding.h"
#include "platform/fonts.h"
#include "platform/forks.h"
#include "platform/paths.h"

namespace {

namespace db = Quarn::Brushwerk::DataBinding;

constexpr int16_t kShiftKey = 0x0200;

// The preference store's view of the contents manager.
class ManagerPreferences final : public db::IPreferencesContents {
 public:
  TVXStringUTF8 GetPreferencesFileName() override {
    return GetContentsManager().GetContentPath(kContentUserPreferences, 0);
  }
  int16_t OpenPreferencesFile(const TVXStringUTF8& name) override {
    try {
      return GetContentsManager().GetPreferencesDataFile().Open(name, kContentsOpenUserCopy, 0,
                                                                false);
    } catch (const char*) {
      return bw::platform::kFnfErr;  // the item was never set up
    }
  }
  int16_t MakePreferencesFileRef(const TVXStringUTF8& name, FSRef& out) override {
    return GetContentsManager().GetPreferencesDataFile().MakeFileRef(name, out);
  }
  TVXStringUTF8 GetContentsFolderPath() override {
    TVXStringUTF8 path;
    if (IVXFile* f = GetContentsManager().GetFileObject()) f->GetPath(path);
    return path;
  }
  bool IsPreferencesItemUsable() override {
    return GetContentsManager().GetPreferencesDataFile().IsUsable();
  }
};

ManagerPreferences& PreferencesView() {
  static ManagerPreferences view;
  return view;
}

std::unique_ptr<ContentsManager>& Instance() {
  static std::unique_ptr<ContentsManager> manager;
  return manager;
}

// A numbered string as UTF-8; empty when the entry is missing.
std::string numbered(int16_t table, int16_t index) {
  TVXStringUTF8 text;
  if (!LoadIndexedStringWide(text, table, index)) return {};
  return text.UTF8CString();
}

// A folder name from the string tables: one path component, never "." or
// "..", so the support folders cannot be pointed elsewhere by a string file.
bool usable_folder_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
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
bool make_folder(const std::string& path) {
  return bw::platform::MakeDirs(path);
}

// Table / entry of a content kind's name and of its variant-1 name (0: none).
struct ContentName {
  int16_t table = 0, entry = 0, variant_entry = 0;
  const char* builtin = nullptr;
};

ContentName content_name(int kind) {
  switch (kind) {
    case 1:
      return {3, 7};
    case 2:
      return {3, 11};
    case 3:
      return {3, 6, 5};
    case 4:
      return {1003, 3};
    case 6:
      return {1003, 4};
    case 7:
      return {3, 4, 3};
    case 8:
      return {3, 41, 41};
    case 9:
      return {3, 27, 26};
    case 10:
      return {3, 10, 9};
    case 12:
      return {3, 39, 39};
    case 13:
      return {1003, 5};
    case 14:
      return {3, 29, 28};
    case 15:
      return {3, 75};
    case 16:
      return {3, 1};
    case 17:
      return {3, 77, 76};
    case 18:
      return {3, 78};
    case 19:
      return {1003, 1};
    case 20:
      return {1003, 7};
    case 21:
      return {9880, 5};
    case 22:
      return {0, 0, 0, "Workspace.xml"};
    case 23:
      return {0, 0, 0, "UserPrefs.xml"};
    case 24:
      return {0, 0, 0, "Auto Painting Styles"};
    case 25:
      return {0, 0, 0, "Smart Stroke Styles"};
    case 26:
      return {0, 0, 0, "Auto Painting Presets"};
    case 27:
      return {0, 0, 0, "Custom AP Style.xml"};
    case 28:
      return {0, 0, 0, "Brushwerk Keys.keys"};
    case 29:
      return {0, 0, 0, "Presets"};
    case 30:
      return {0, 0, 0, "Papers Cache"};
    default:
      return {};  // 5, 11 and anything outside 1-30
  }
}

}  // namespace

WorkspaceResetMode AskWorkspaceReset() {
  if ((db::CurrentKeyModifiers() & kShiftKey) == 0) return kResetNone;
  // Nobody can answer in chromeless mode, where the message box answers
  // on its own: never reset on that.
  if (is_chromeless_mode()) return kResetNone;
  const bool three = GetStringTables().Contains(L"Message Boxes", L"ResetCurrent");
  switch (bw::views::show_alert_by_key("Reset Workspace",
                                       three ? kAlertStyleThreeChoices : kAlertStyleTwoChoices)) {
    case 1:
      return kResetAll;
    case 2:
      return kResetCurrentWorkspace;
    default:
      return kResetNone;
  }
}

ContentsManager::ContentsManager()
    : imagePortfolio_(std::make_unique<PortfolioDataFile>()),
      portfolioFolders_{std::make_unique<PortfolioFolder>(), std::make_unique<PortfolioFolder>()},
      sessionFile_(std::make_unique<ScriptDataFile>()) {
  CreateVXFile(&fileObject_);
}

ContentsManager::~ContentsManager() {
  if (initialised_) db::SetPreferencesContents(nullptr);
  if (fontsActive_) bw::platform::DeactivateApplicationFonts();
}

int16_t ContentsManager::SetUpSupportFolders(WorkspaceResetMode mode) {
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

  const ShellContentsServices& workspaces = bw::seams::current<ShellContentsServices>();
  if (workspaces.set_workspaces_root != nullptr) workspaces.set_workspaces_root(userPath.c_str());
  std::string name;
  if (workspaces.current_workspace_name == nullptr || !workspaces.current_workspace_name(&name) ||
      !usable_folder_name(name))
    name = "Default";
  const std::string workspacePath = userPath + "/" + name;
  if (mode == kResetCurrentWorkspace) remove_inside(workspacePath, userPath);
  if (!make_folder(workspacePath)) return bw::platform::kDirNFErr;
  if (fileObject_) fileObject_->SetFullPath(TVXStringUTF8(workspacePath.c_str()), true);
  return PathToFSRef(TVXStringUTF8(workspacePath.c_str()), &folderRefs_[kFolderWorkspace]);
}

int16_t ContentsManager::SetUpFolders(int16_t resourceFile, WorkspaceResetMode mode) {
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
      !isFolder)
    return status != 0 ? status : int16_t(bw::platform::kDirNFErr);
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

  resourceFile_ = resourceFile;
  SetUpItems();
  ActivateFonts();
  initialised_ = true;
  db::SetPreferencesContents(&PreferencesView());
  return status;
}

void ContentsManager::SetUpItems() {
  IVXFile* file = fileObject_.get();
  const FSRef& app = folderRefs_[kFolderApplication];
  const FSRef& res = folderRefs_[kFolderBundleResources];
  library_[0].Init(app, resourceFile_, file);
  library_[6].Init(res, resourceFile_, file);
  colourSet_.Init(res, resourceFile_, file);
  folders_[0].Init(res, resourceFile_, file);
  workspaceData_[0].Init(res, resourceFile_, file);
  preferences_.Init(res, resourceFile_, file);
  folders_[1].Init(res, resourceFile_, file);
  workspaceData_[1].Init(res, resourceFile_, file);
  library_[5].Init(res, resourceFile_, file);
  imagePortfolio_->Init(res, resourceFile_, file);
  portfolioFolders_[0]->Init(res, resourceFile_, file);
  portfolioFolders_[1]->Init(res, resourceFile_, file);
  sessionFile_->Init(res, resourceFile_, file);
  scriptLibrary_.Init(res, resourceFile_, file);
  for (int slot : {1, 2, 3, 4}) library_[slot].Init(res, resourceFile_, file);
  folders_[2].Init(res, resourceFile_, file);
  folders_[3].Init(app, resourceFile_, file);
  digestList_.Init(res, resourceFile_, file);
  separations_.InitFromBundleResource(GetContentPath(2, 0), resourceFile_, file);
  bundleData_.InitFromBundleResource(GetContentPath(18, 0), resourceFile_, file);
}

// Every run activates the font folder again; the earlier activation is
// cleared first, so only one is ever held.
void ContentsManager::ActivateFonts() {
  if (fontsActive_) bw::platform::DeactivateApplicationFonts();
  fontsActive_ = false;
  const std::string fonts = numbered(4000, 4);
  TVXStringUTF8 resources;
  if (!usable_folder_name(fonts) ||
      !FSRefToFolderPath(resources, folderRefs_[kFolderBundleResources]))
    return;
  fontsActive_ =
      bw::platform::ActivateApplicationFontFolder(std::string(resources.UTF8CString()) + fonts);
}

void ContentsManager::Reload() {
  for (int slot : {6, 5, 1, 2, 3, 4, 0}) library_[slot].Close();
  SetUpFolders(resourceFile_, kResetNone);
}

TVXStringUTF8 ContentsManager::GetContentPath(int kind, int variant) const {
  const ContentName name = content_name(kind);
  if (name.builtin != nullptr) return TVXStringUTF8(name.builtin);
  if (name.table == 0) return TVXStringUTF8();
  const int16_t entry = variant == 1 && name.variant_entry != 0 ? name.variant_entry : name.entry;
  TVXStringUTF8 text;
  if (!HasIndexedString(name.table, entry) || !LoadIndexedStringWide(text, name.table, entry))
    return TVXStringUTF8();
  return text;
}

FSRef ContentsManager::FolderRef(int kind) const {
  if (!initialised_) throw ContentsError{"Uninitialized ContentsManager"};
  if (kind < 0 || kind >= kContentFolderKinds) throw ContentsError{"File Ref Error"};
  return folderRefs_[kind];
}

TVXStringUTF8 ContentsManager::FolderSpec(int kind) const {
  TVXStringUTF8 path;
  if (!FSRefToFolderPath(path, FolderRef(kind))) throw ContentsError{"File Ref Error"};
  return path;
}

int16_t ContentsManager::FolderVolume(int kind) const {
  int16_t volume = 0;
  if (GetVolumeOfFSRef(FolderRef(kind), &volume) != 0) throw ContentsError{"File Ref Error"};
  return volume;
}

int32_t ContentsManager::FolderDirID(int kind) const {
  uint32_t node = 0;
  bool isFolder = false;
  if (GetFSRefNodeInfo(FolderRef(kind), &node, &isFolder) != 0 || !isFolder)
    throw ContentsError{"File Ref Error"};
  return int32_t(node);
}

bool ContentsManager::GetFolderPath(int kind, TVXStringUTF8& out) const {
  if (!initialised_ || kind < 0 || kind >= kContentFolderKinds) return false;
  return FSRefToFolderPath(out, folderRefs_[kind]);
}

ContentsManager& GetContentsManager() {
  auto& m = Instance();
  if (!m) m = std::make_unique<ContentsManager>();
  return *m;
}

void DestroyContentsManager() {
  if (!Instance()) return;
  Instance().reset();
  db::SetPreferencesContents(nullptr);
}

void reset_contents_manager_for_tests() {
  Instance().reset();
  db::SetPreferencesContents(nullptr);
}
