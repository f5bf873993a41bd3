#include "app/workspace/ContentsManager.h"

#include <memory>
#include <string>

#include "app/brushes/VariantDigests.h"
#include "app/databinding/PaletteServices.h"
#include "app/databinding/PreferencesContents.h"
#include "app/materials/paper/PaperLibrary.h"
#include "app/services/InterfaceState.h"
#include "app/services/MessageBoxes.h"
#include "app/services/StringTables.h"
#include "app/tools/StrokeLibrary.h"
#include "app/tools/SubstitutedTools.h"
#include "app/workspace/WorkspaceManager.h"
#include "foundation/TextEncoding.h"
#include "platform/os/fonts.h"
#include "platform/os/forks.h"

namespace {

namespace db = Quarn::Brushwerk::DataBinding;

constexpr int16_t kShiftKey = 0x0200;

// The preference store's view of the contents manager.
class ManagerPreferences final : public db::IPreferencesContents {
 public:
  TVXStringUTF8 GetPreferencesFileName() override {
    return ContentFolders::GetContentPath(kContentUserPreferences, 0);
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
    if (IVXFile* f = GetContentFolders().GetFileObject()) f->GetPath(path);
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

WorkspaceResetMode AskWorkspaceReset() {
  if ((db::CurrentKeyModifiers() & kShiftKey) == 0) return kResetNone;
  // Nobody can answer in chromeless mode, where the message box answers
  // on its own: never reset on that.
  if (is_chromeless_mode()) return kResetNone;
  const bool three = GetStringTables().Contains(L"Message Boxes", L"ResetCurrent");
  // Yes (the first caption) resets all, No (the third) the current
  // workspace; Cancel and no answer reset nothing.
  enum : int16_t { kFirstButton = 1, kSecondButton = 2 };
  switch (
      ShowAlertByKey("Reset Workspace", three ? kMessageBoxThreeChoices : kMessageBoxOkCancel)) {
    case kFirstButton:
      return kResetAll;
    case kSecondButton:
      return kResetCurrentWorkspace;
    default:
      return kResetNone;
  }
}

ContentsManager::ContentsManager()
    : imagePortfolio_(std::make_unique<PortfolioDataFile>()),
      portfolioFolders_{std::make_unique<PortfolioFolder>(), std::make_unique<PortfolioFolder>()},
      sessionFile_(std::make_unique<ScriptDataFile>()) {}

ContentsManager::~ContentsManager() {
  if (initialised_) db::SetPreferencesContents(nullptr);
  if (fontsActive_) bw::platform::DeactivateApplicationFonts();
}

int16_t ContentsManager::SetUpFolders(int16_t resourceFile, WorkspaceResetMode mode) {
  int16_t status = 0;
  if (!GetContentFolders().SetUp(mode, &status)) return status;
  // The workspace manager learns where the workspaces are and reads the
  // current name, which the folders were just set up for.
  std::string workspaces;
  if (content_folder_path(kFolderUserSupport, &workspaces))
    CWorkspaceManager::GetInstance().SetWorkspacesFolder(workspaces);
  resourceFile_ = resourceFile;
  SetUpItems();
  ActivateFonts();
  initialised_ = true;
  db::SetPreferencesContents(&PreferencesView());
  // The stroke library keeps its strokes in the settings file, the
  // substituted tools their variants and the brush library the digests of
  // saved variant files in the primary file.
  set_stroke_settings_file(GetSettingsFile().GetRefNum());
  set_substituted_variant_file(GetPrimaryResourceFile().GetRefNum());
  set_variant_digest_file(GetPrimaryResourceFile().GetRefNum());
  return status;
}

void ContentsManager::SetUpItems() {
  ContentFolders& folders = GetContentFolders();
  IVXFile* file = folders.GetFileObject();
  const FSRef app = folders.FolderRef(kFolderApplication);
  const FSRef res = folders.FolderRef(kFolderBundleResources);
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
  separations_.InitFromBundleResource(ContentFolders::GetContentPath(kContentSeparations, 0),
                                      resourceFile_, file);
  bundleData_.InitFromBundleResource(ContentFolders::GetContentPath(kContentBundleData, 0),
                                     resourceFile_, file);
}

// Every run activates the font folder again; the earlier activation is
// cleared first, so only one is ever held.
void ContentsManager::ActivateFonts() {
  if (fontsActive_) bw::platform::DeactivateApplicationFonts();
  fontsActive_ = false;
  TVXStringUTF8 name;
  if (!LoadIndexedStringWide(name, 4000, 4)) return;
  const std::string fonts = name.UTF8CString();
  TVXStringUTF8 resources;
  if (!usable_folder_name(fonts) ||
      !GetContentFolders().GetFolderPath(kFolderBundleResources, resources))
    return;
  fontsActive_ =
      bw::platform::ActivateApplicationFontFolder(std::string(resources.UTF8CString()) + fonts);
}

void ContentsManager::Reload() {
  // The paper's adjustments go to the library before it is closed.
  shutdown_paper_grain();
  for (int slot : {6, 5, 1, 2, 3, 4, 0}) library_[slot].Close();
  set_stroke_settings_file(GetSettingsFile().GetRefNum());
  set_substituted_variant_file(GetPrimaryResourceFile().GetRefNum());
  set_variant_digest_file(GetPrimaryResourceFile().GetRefNum());
  SetUpFolders(resourceFile_, kResetNone);
}

ContentsManager& GetContentsManager() {
  auto& m = Instance();
  if (!m) m = std::make_unique<ContentsManager>();
  return *m;
}

void DestroyContentsManager() {
  if (!Instance()) return;
  Instance().reset();
  set_stroke_settings_file(0);
  set_substituted_variant_file(0);
  set_variant_digest_file(0);
  DestroyContentFolders();
  db::SetPreferencesContents(nullptr);
}

void reset_contents_manager_for_tests() {
  Instance().reset();
  reset_content_folders_for_tests();
  db::SetPreferencesContents(nullptr);
}
