#include "app/shell/ContentsManager.h"

#include <memory>

#include "app/databinding/PreferencesContents.h"
#include "platform/forks.h"
#include "platform/paths.h"

namespace {

namespace db = Quarn::Brushwerk::DataBinding;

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

}  // namespace

ContentsManager::ContentsManager() {
  CreateVXFile(&fileObject_);
}

ContentsManager::~ContentsManager() {
  if (initialised_) db::SetPreferencesContents(nullptr);
}

VXStatus ContentsManager::SetUpFolders(const TVXStringUTF8& applicationContent,
                                       const TVXStringUTF8& userContent) {
  FSRef application;
  bool isFolder = false;
  if (PathToFSRef(applicationContent, &application, &isFolder) != 0 || !isFolder)
    return kVXErrNotFound;
  if (!bw::platform::MakeDirs(userContent.UTF8CString())) return kVXErrNotFound;
  if (!fileObject_) return kVXErrNoMemory;
  fileObject_->SetFullPath(userContent, true);
  preferences_.Init(application, -1, fileObject_.get());
  initialised_ = true;
  db::SetPreferencesContents(&PreferencesView());
  return kVXNoErr;
}

TVXStringUTF8 ContentsManager::GetContentPath(int kind, int variant) const {
  if (variant == 0 && kind == kContentUserPreferences) return TVXStringUTF8("UserPrefs.xml");
  if (variant == 0 && kind == kContentWorkspaceFile) return TVXStringUTF8("Workspace.xml");
  if (variant == 0 && kind == kContentBrushesFolder) return TVXStringUTF8("Brushes");
  if (variant == 0 && kind == kContentDefaultBrushLibrary)
    return TVXStringUTF8("Brushwerk Brushes");
  return TVXStringUTF8();
}

bool ContentsManager::GetFolderPath(int kind, TVXStringUTF8& out) const {
  if (!initialised_ || kind != 1) return false;
  return preferences_.GetAppFolderPath(out);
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
