#include "app/workspace/WorkspaceManager.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "app/brushes/BrushCategoryLookup.h"
#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/VariantLists.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/databinding/StringPreferences.h"
#include "app/document/selection/SelectionLibrary.h"
#include "app/scriptcore/ScriptAlerts.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/scripts/RecordingSessions.h"
#include "app/services/ContentFolders.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "app/services/MessageBoxes.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "app/workspace/ContentDigests.h"
#include "app/workspace/ContentsManager.h"
#include "app/workspace/GridControlsRefresh.h"
#include "app/workspace/WorkspaceOrder.h"
#include "app/workspace/WorkspaceSeams.h"
#include "app/workspace/WorkspaceSettings.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TextEncoding.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/paths.h"

namespace {

namespace fs = std::filesystem;
namespace db = Quarn::Brushwerk::DataBinding;
namespace bp = bw::platform;

constexpr const char* kVersionMismatchKey = "Error Messages|Workspace Version Mismatch";
constexpr const char* kWorkspaceCommand = "MenuWorkspace|Default";
constexpr uint32_t kShortcutSetType = 0x53434B54;  // 'SCKT'
constexpr const char* kMainShortcutTable = "MainShortcutKeyTable";
// The plain name and name1 to name998.
constexpr int kImportNameTries = 999;

struct ManagerState {
  std::unique_ptr<CWorkspaceManager> instance;
  WorkspaceArchiveExpander expander = nullptr;
};

ManagerState& state() {
  static ManagerState s;
  return s;
}

std::string table_string(int16_t table, int16_t index) {
  TVXStringUTF8 text;
  if (!LoadIndexedStringWide(text, table, index) || text.UTF8CString() == nullptr) return {};
  return text.UTF8CString();
}

bool is_folder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(fs::symlink_status(path, ec));
}

// The older product versions whose library paths live in 'PLIB' 2.
bool migrates_library_paths(const std::string& version) {
  return version.empty() || version == "Quarn Brushwerk 11" || version == "Quarn Brushwerk 10";
}

// A zero-terminated text of at most `size` bytes.
std::string bounded_text(const uint8_t* bytes, size_t size) {
  const void* end = std::memchr(bytes, 0, size);
  const size_t n = end != nullptr ? size_t(static_cast<const uint8_t*>(end) - bytes) : size;
  return std::string(reinterpret_cast<const char*>(bytes), n);
}

// The seven library paths of 'PLIB' 2, system-encoded; a missing record
// gives seven empty paths, one of another size is removed first.
std::array<std::string, kLibraryPathCount> read_library_paths(int16_t file) {
  std::array<std::string, kLibraryPathCount> paths;
  TVXResourceMap* map = file > 0 ? ResourceMapOf(file) : nullptr;
  TVXResource* record = nullptr;
  if (map == nullptr || map->Get(kLibraryPathsType, kLibraryPathsId, &record, true) != kVXNoErr ||
      record == nullptr)
    return paths;
  if (record->Size() != kLibraryPathsSize || record->Data() == nullptr) {
    if (map->Remove(record) == kVXNoErr) (void)map->Update();
    record->Release();
    return paths;
  }
  const auto* bytes = static_cast<const uint8_t*>(record->Data());
  for (size_t i = 0; i < kLibraryPathCount; ++i)
    paths[i] = bounded_text(bytes + i * kLibraryPathSize, kLibraryPathSize);
  record->Release();
  return paths;
}

void set_string_preference(const char* name, const std::string& utf8) {
  db::StringPreference* preference = db::FindStringPreference(name);
  if (preference == nullptr) return;
  TVXStringUTF8 text;
  text.AssignUTF8(utf8.c_str());
  db::SetStringPreference(*preference, text);
}

// The order, names and visibility the current workspace gives a content
// kind's items: "brushes" is the current brush library's categories,
// "images" the image portfolio's items, any other kind the group of that
// tag.
bool order_from_tree(const std::string& kind, const std::string& sub_key,
                     std::vector<WorkspaceOrderEntry>* children) {
  if (!CWorkspaceManager::HasInstance()) return false;
  CWSMRootElement& root = CWorkspaceManager::GetInstance().GetRootElement();
  CWSMElement* element = nullptr;
  if (kind == "brushes") {
    CWSMElement* brushes = root.Find("brushes", "");
    if (brushes == nullptr || brushes->GetChildCount() == 0) return false;
    const std::string library =
        sub_key.empty() ? current_library_folder_name() : std::string(sub_key);
    element = brushes->FindInChildren("brushlibrary", library);
  } else {
    element = root.Find(kind == "images" ? "imageportfolio" : kind, "");
  }
  if (element == nullptr || element == &root) return false;
  for (size_t i = 0; i < element->GetChildCount(); ++i) {
    CWSMElement* child = element->GetChild(i);
    if (child->IsPlaceholder()) continue;
    children->push_back({child->GetKey(), child->GetName(), child->IsVisible()});
  }
  return true;
}

}  // namespace

void set_workspace_archive_expander(WorkspaceArchiveExpander expander) {
  state().expander = expander;
}

std::string default_workspace_name() {
  const std::string name = table_string(1006, 1);
  return usable_folder_name(name) ? name : std::string("Default");
}

// --- The singleton -----------------------------------------------------------

CWorkspaceManager::CWorkspaceManager() : current_(default_workspace_name()) {}

CWorkspaceManager::~CWorkspaceManager() = default;

CWorkspaceManager& CWorkspaceManager::GetInstance() {
  auto& instance = state().instance;
  if (!instance) instance.reset(new CWorkspaceManager());
  return *instance;
}

void CWorkspaceManager::DestroyInstance() {
  set_workspace_order_lookup(nullptr);
  state().instance.reset();
}

bool CWorkspaceManager::HasInstance() {
  return state().instance != nullptr;
}

// --- Names and files ---------------------------------------------------------

void CWorkspaceManager::SetWorkspacesFolder(const std::string& path) {
  // From now on the selectors and lists arrange their items as the
  // workspace says.
  set_workspace_order_lookup(&order_from_tree);
  folder_ = path;
  while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
  current_ = default_workspace_name();
  ReadCurrentName();
}

void CWorkspaceManager::ReadCurrentName() {
  if (folder_.empty()) return;
  // The content folders read the same line for the folder they set up, so
  // the manager and the content items always agree on the workspace.
  current_ = current_workspace_name(folder_);
}

bool CWorkspaceManager::WriteCurrentName(std::string* error) {
  if (folder_.empty()) return false;
  const std::string line = current_ + '\r';
  return bp::WriteFileAtomically(folder_ + "/" + kWorkspaceNameFile, line.data(), line.size(),
                                 error);
}

std::string CWorkspaceManager::GetWorkspaceFilePath() const {
  return folder_ + "/" + current_ + "/" + "Workspace.xml";
}

CWSMRootElement& CWorkspaceManager::GetRootElement() {
  if (!root_) root_ = std::make_unique<CWSMRootElement>();
  return *root_;
}

void CWorkspaceManager::LoadWorkspaceFile() {
  if (folder_.empty()) return;
  // A missing or damaged file leaves the tree as the content gives it.
  (void)LoadWorkspaceTree(GetRootElement(), GetWorkspaceFilePath());
}

void CWorkspaceManager::RefreshElement(const std::string& tag) {
  CWSMRootElement& root = GetRootElement();
  CWSMElement* element = root.Find(tag, "");
  if (element == nullptr) element = &root;
  element->ClearChildren();
  element->BuildChildren();
  LoadWorkspaceFile();
}

void refresh_workspace_element(const std::string& tag) {
  if (CWorkspaceManager::HasInstance()) CWorkspaceManager::GetInstance().RefreshElement(tag);
}

void refresh_workspace_looks() {
  refresh_workspace_element("looks");
}

bool CWorkspaceManager::SaveCurrentWorkspace() {
  if (auto save = workspace_shell_services().save_application_state; save != nullptr && !save())
    return false;
  if (folder_.empty()) return true;
  std::string error;
  if (!SaveWorkspaceTree(GetRootElement(), GetWorkspaceFilePath(), &error)) {
    std::fprintf(stderr, "brushwerk: %s: %s\n", GetWorkspaceFilePath().c_str(), error.c_str());
    return false;
  }
  return true;
}

std::vector<std::string> CWorkspaceManager::ListWorkspaces() const {
  std::vector<std::string> names;
  std::error_code ec;
  if (folder_.empty()) return names;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    // Hidden folders are an import's temporary (left by a crash), never a
    // workspace.
    if (name.front() != '.' && is_folder(it->path())) names.push_back(std::move(name));
  }
  return names;
}

bool CWorkspaceManager::CreateWorkspace(const std::string& name, const std::string& base) {
  if (folder_.empty() || !usable_folder_name(name)) return false;
  const fs::path target = fs::path(folder_) / name;
  std::error_code ec;
  bool made = false;
  if (!base.empty()) {
    if (!usable_folder_name(base) || !is_folder(fs::path(folder_) / base) ||
        fs::exists(fs::symlink_status(target, ec)))
      return false;
    fs::copy(fs::path(folder_) / base, target,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    made = !ec;
    // A copy cut short would be a workspace with half its content.
    if (!made) fs::remove_all(target, ec);
  } else {
    made = is_folder(target) || bp::MakeDirs(target.string());
  }
  RebuildMenu();
  return made;
}

bool CWorkspaceManager::DeleteWorkspace(const std::string& name) {
  if (folder_.empty() || !usable_folder_name(name) || name == current_) return false;
  const fs::path target = fs::path(folder_) / name;
  if (!is_folder(target)) return false;
  std::error_code ec;
  fs::remove_all(target, ec);
  RebuildMenu();
  return !ec;
}

// --- Import -------------------------------------------------------------------

std::string CWorkspaceManager::ImportName(const std::string& archive) const {
  const std::string stem = fs::path(archive).stem().string();
  if (!usable_folder_name(stem)) return {};
  std::error_code ec;
  for (int n = 0; n < kImportNameTries; ++n) {
    std::string name = n == 0 ? stem : stem + std::to_string(n);
    if (!fs::exists(fs::symlink_status(fs::path(folder_) / name, ec))) return name;
  }
  return {};
}

bool CWorkspaceManager::ImportWorkspace(std::string* name, const std::string& archive,
                                        Status* why) {
  if (!initialised_ && !archive.empty()) {
    pendingArchive_ = archive;
    pending_ = true;
    return false;
  }
  const auto fail = [why](Status status) {
    if (why != nullptr) *why = std::move(status);
    return false;
  };
  const std::string& path = archive;
  if (path.empty() || folder_.empty()) return fail(Status::from_code(kVXErrParameter, path));
  if (state().expander == nullptr) return fail(Status::from_code(kVXErrNotSupported, path));
  const std::string imported = ImportName(path);
  if (imported.empty()) return fail(Status::from_code(kVXErrParameter, path));
  const std::string target = folder_ + "/" + imported;
  if (Status status = state().expander(path, target); !status.ok()) {
    // An expansion that failed leaves no half workspace behind.
    std::error_code ec;
    if (is_folder(target)) fs::remove_all(target, ec);
    return fail(std::move(status));
  }
  if (name != nullptr) *name = imported;
  RebuildMenu();
  return true;
}

bool CWorkspaceManager::ImportAndSwitchWorkspace(const std::string& archive, Status* why) {
  std::string name;
  return ImportWorkspace(&name, archive, why) && SwitchWorkspace(name, true);
}

void CWorkspaceManager::RunPendingImport() {
  if (!initialised_ || !pending_) return;
  pending_ = false;
  const std::string archive = std::move(pendingArchive_);
  pendingArchive_.clear();
  Status why;
  if (!ImportAndSwitchWorkspace(archive, &why) && !why.ok()) report_failure(why);
}

// --- The menu -----------------------------------------------------------------

void CWorkspaceManager::InstallMenu(bp::MenuRef menu) {
  menu_ = menu;
  if (menu_ != nullptr) {
    bp::AppendMenuItemText(menu_, "(-");
    fixed_ = bp::CountMenuItems(menu_);
    checked_ = 0;
    RebuildMenu();
    initialised_ = true;
  }
  LoadWorkspaceFile();
}

void CWorkspaceManager::RebuildMenu() {
  if (menu_ == nullptr) return;
  const WorkspaceShellServices& shell = workspace_shell_services();
  // The workspace items carry their command as an item property, which
  // goes with the item: the registry keeps nothing of them to forget.
  for (uint16_t item = bp::CountMenuItems(menu_); item > fixed_; --item)
    bp::DeleteMenuItem(menu_, item);
  const uint32_t command =
      shell.menu_command_number != nullptr ? shell.menu_command_number(kWorkspaceCommand) : 0;
  uint16_t current = 0;
  uint16_t index = 0;
  for (const std::string& name : ListWorkspaces()) {
    ++index;
    // The placeholder first: the text is set afterwards so that the item
    // shows the name as it is, never read for item marks ("(", ";", "!").
    bp::AppendMenuItemText(menu_, " ");
    const uint16_t item = bp::CountMenuItems(menu_);
    bp::SetMenuItemText(menu_, item, name);
    if (command != 0) (void)bp::SetMenuItemCommandNumber(menu_, item, command);
    if (name == current_) current = index;
  }
  checked_ = 0;
  SetCheckedItem(current);
}

void CWorkspaceManager::SetCheckedItem(uint16_t index) {
  if (menu_ == nullptr) return;
  if (checked_ != 0) bp::CheckMenuItem(menu_, uint16_t(fixed_ + checked_), false);
  checked_ = index;
  if (checked_ != 0) bp::CheckMenuItem(menu_, uint16_t(fixed_ + checked_), true);
}

bool CWorkspaceManager::SwitchToMenuItem(uint16_t item) {
  if (menu_ == nullptr || item <= fixed_ || item > bp::CountMenuItems(menu_)) return false;
  return SwitchWorkspace(bp::GetMenuItemText(menu_, item), true);
}

// --- Switching ----------------------------------------------------------------

bool CWorkspaceManager::SwitchWorkspace(const std::string& name, bool check_version) {
  if (name == current_ || folder_.empty() || !usable_folder_name(name)) return false;
  const WorkspaceShellServices& shell = workspace_shell_services();
  // The user may cancel saving the workspace being left: then it stays.
  if (!SaveCurrentWorkspace()) return false;
  // The name is written before anything is torn down: a name that cannot
  // be written leaves the current workspace loaded as it was.
  const std::string previous = current_;
  current_ = name;
  std::string error;
  if (!WriteCurrentName(&error)) {
    std::fprintf(stderr, "brushwerk: %s/%s: %s\n", folder_.c_str(), kWorkspaceNameFile,
                 error.c_str());
    current_ = previous;
    return false;
  }

  stop_script();
  // The stored selections are the old workspace's library file: the new
  // workspace opens its own.
  close_selection_library();
  CWSMRootElement& root = GetRootElement();
  root.ClearChildren();
  if (CStringSubstitution* substitution = GetStringSubstitution()) substitution->ClearCache();
  BrushCategoryLookup::GetInstance().ClearOverrides();

  dispose_variant_selector();
  db::ReleaseStringPreferences();

  // The content manager's set-up reads the name back from "Workspace.name"
  // (SetWorkspacesFolder), which is why the name was written first.
  GetContentsManager().Reload();

  root.BuildChildren();
  LoadWorkspaceFile();
  if (shell.reset_colour_mixer != nullptr) shell.reset_colour_mixer();

  // A workspace whose settings or libraries did not open is switched to
  // but reported: the caller must not take it for a loaded one. The menu
  // data follow the settings file, whose shortcut sets they read.
  bool loaded = OpenWorkspaceSettings();
  if (loaded && shell.load_menu_data != nullptr) loaded = shell.load_menu_data();
  loaded = loaded && OpenWorkspaceLibraries();

  // A workspace never saved with a version starts from the default
  // shortcuts and the default palette arrangement.
  const bool layout_is_new = root.GetVersion().empty();
  if (layout_is_new) {
    (void)remove_resources_of_type(GetContentsManager().GetPrimaryResourceFile().GetRefNum(),
                                   kShortcutSetType);
    if (shell.reset_menu_model != nullptr) shell.reset_menu_model();
  }
  if (shell.load_shortcut_table != nullptr) (void)shell.load_shortcut_table(kMainShortcutTable);
  if (shell.reset_interface_resources != nullptr) shell.reset_interface_resources();
  if (shell.reload_workspace_interface != nullptr && !shell.reload_workspace_interface())
    loaded = false;
  (void)refresh_grid_controls();
  if (shell.reload_library_selectors != nullptr) shell.reload_library_selectors();
  RefreshBrushesElement();
  if (shell.refresh_brush_selectors != nullptr) shell.refresh_brush_selectors();
  if (!layout_is_new && shell.apply_palette_layout != nullptr) shell.apply_palette_layout();
  RebuildMenu();
  if (shell.move_palettes_onscreen != nullptr) shell.move_palettes_onscreen();
  if (shell.refresh_colour_management != nullptr) shell.refresh_colour_management();

  MigrateLibraryPreferences(root.GetVersion());
  if (check_version && root.GetVersion() != kWorkspaceVersion)
    (void)ShowAlertByKey(kVersionMismatchKey, kMessageBoxInfo);
  return loaded;
}

void CWorkspaceManager::MigrateLibraryPreferences(const std::string& version) {
  if (!migrates_library_paths(version)) return;
  static constexpr const char* kLibraryPreferences[kLibraryPathCount] = {
      "UserLibraries/image_port_file", "UserLibraries/sel_port_file", "UserLibraries/look_file",
      "UserLibraries/grad_file",       "UserLibraries/weave_file",    "UserLibraries/nozzle_file",
      "UserLibraries/pattern_file"};
  const auto paths = read_library_paths(GetContentsManager().GetPrimaryResourceFile().GetRefNum());
  for (size_t i = 0; i < kLibraryPathCount; ++i) {
    // The record's paths are in the system text encoding.
    const std::string utf8 = WStringToUTF8(SystemStringToWString(paths[i]));
    set_string_preference(kLibraryPreferences[i], utf8);
  }
  // The general record keeps its five file names as UTF-8.
  struct FilePath {
    const char* preference;
    size_t offset;
    size_t size;
  };
  static constexpr FilePath kFilePaths[] = {
      {"color_set_file", gp::kColourSetName, gp::kLibraryNameSize},
      {"portfolio_file", gp::kPatternLibraryName, gp::kLibraryNameSize},
      {"brush_file", gp::kDefaultLibraryName, gp::kLibraryNameSize},
      {"grain_file", gp::kPaperLibraryName, gp::kLibraryNameSize},
      {"frisket_file", gp::kSelectionLibraryName, gp::kLibraryNameSize},
  };
  const GeneralPreferences& record = general_preferences();
  for (const FilePath& f : kFilePaths)
    set_string_preference(f.preference, bounded_text(record.bytes() + f.offset, f.size));
}

// --- Loading ------------------------------------------------------------------

bool CWorkspaceManager::OpenWorkspaceSettings() {
  // The script engine's tables come first: the libraries opened below
  // read scripts.
  if (!script_engine_ready() && !InitScriptEngine()) return false;
  ContentsManager& contents = GetContentsManager();
  if (!open_workspace_settings(contents.GetPrimaryResourceFile())) return false;
  if (IsFeatureEnabled("Hashing")) {
    try {
      if (contents.GetDigestListFile().Open(ContentFolders::GetContentPath(kContentDigestList, 0),
                                            kContentsOpenInHome) != 0)
        return false;
    } catch (const char*) {
      return false;  // the items were never set up
    }
  }
  if (IsFeatureEnabled("BrushwerkPresets") &&
      !open_presets_file(contents.GetSettingsFile(), IsFeatureEnabled("UserContent"),
                         IsFeatureEnabled("Hashing")))
    return false;
  load_undo_levels_setting(contents.GetPrimaryResourceFile().GetRefNum());
  return true;
}

bool CWorkspaceManager::OpenWorkspaceLibraries() {
  // The shipped content is checked before any of it is opened; the check
  // has shown "Error Messages|Hashing Mismatch" when it fails.
  if (IsFeatureEnabled("Hashing") && !check_shipped_content_digests()) return false;
  auto open = workspace_shell_services().open_workspace_libraries;
  bool opened = open == nullptr || open();
  // Recordings go into the new workspace's own session file from now on,
  // made when it has none yet.
  if (IsFeatureEnabled("Scripting")) {
    bool session = false;
    try {
      session =
          GetContentsManager().GetSessionFile().Open(
              ContentFolders::GetContentPath(kContentSessionFile, 0), kContentsOpenUserCopy) == 0;
    } catch (const char*) {
      // The items were never set up: no library, no sessions.
    }
    if (!session) report_failure(Status::alert(kAlertSessionFileUnavailable));
    opened = opened && session;
  }
  return opened;
}

namespace {

bool run_pending_import() {
  CWorkspaceManager::GetInstance().RunPendingImport();
  return true;
}

}  // namespace

const bw::startup::Phase kPendingImportPhase{"pending workspace switch", 0, &run_pending_import};
const bw::startup::Teardown kWorkspaceManagerTeardown{"workspace manager",
                                                      &CWorkspaceManager::DestroyInstance};

void reset_workspace_manager_for_tests() {
  set_workspace_order_lookup(nullptr);
  state() = ManagerState{};
}
