#include "app/materials/PatternLibraries.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "app/databinding/FeatureSwitches.h"
#include "app/databinding/FileTypes.h"
#include "app/databinding/StringPreferences.h"
#include "app/materials/LibraryFileDialog.h"
#include "app/materials/PatternCommands.h"
#include "app/materials/PatternItems.h"
#include "app/materials/PatternSelectors.h"
#include "app/services/Alerts.h"
#include "app/services/ContentFolders.h"
#include "app/workspace/BrushwerkContents.h"
#include "app/workspace/ContentsManager.h"
#include "platform/os/finderinfo.h"
#include "platform/os/folder_entries.h"

namespace db = Quarn::Brushwerk::DataBinding;

namespace {

struct PortfolioKindState {
  std::string library_file_name;
  std::string app_folder;
  std::string user_folder;
};

struct PatternLibrariesState {
  PortfolioKindState kinds[2];
  void reset() {
    for (PortfolioKindState& k : kinds) k = {};
  }
};

PatternLibrariesState& libraries_state() {
  static PatternLibrariesState s;
  return s;
}

PortfolioKindState& kind_state(PortfolioKind kind) {
  return libraries_state().kinds[kind == PortfolioKind::kPatterns ? 0 : 1];
}

std::string parent_folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string with_slash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

bool is_regular_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool is_library_of_kind(const std::string& path, const std::string& name, uint32_t kind) {
  bw::platform::FinderInfo info;
  if (bw::platform::ReadFinderInfo(path, &info) == 0 && info.type == kind) return true;
  uint32_t by_extension = 0;
  return db::file_type_from_extension(name, &by_extension) && by_extension == kind;
}

// The regular files of a folder by name, the hidden sidecars left out.
std::vector<std::string> sorted_file_names(const std::string& folder) {
  std::vector<std::string> names;
  bw::platform::FolderEntries entries(AT_FDCWD, folder.c_str());
  while (const dirent64* e = entries.next()) {
    const std::string name = e->d_name;
    if (name == "." || name == ".." || name.starts_with("._") ||
        bw::platform::IsFinderInfoSidecarName(name))
      continue;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct KindNames {
  uint32_t type;
  int content_kind;
  int content_item;
  const char* preference;
  const char* feature;
};
constexpr KindNames kPatternNames{kPatternLibraryKind, kContentFloaterLibrary, 0,
                                  "UserLibraries/pattern_file", "PatternLibrary"};
constexpr KindNames kNozzleNames{kNozzleLibraryKind, kContentImageLibrary, 1,
                                 "UserLibraries/nozzle_file", "NozzleLibrary"};
const KindNames& names_of(PortfolioKind kind) {
  return kind == PortfolioKind::kPatterns ? kPatternNames : kNozzleNames;
}

std::unique_ptr<portfolio_folder> new_library_object(uint32_t kind, const std::string& folder,
                                                     const std::string& default_name,
                                                     const std::string& file_name) {
  auto object = file_name.empty()
                    ? std::make_unique<portfolio_folder>(folder, kind, default_name)
                    : std::make_unique<portfolio_folder>(with_slash(folder) + file_name);
  if (object->file == nullptr) return nullptr;
  return object;
}

bool open_default_libraries(PortfolioKind kind, const std::string& name,
                            const PortfolioFolder& item) {
  TVXStringUTF8 app_root, user_root;
  if (!item.GetAppFolderPath(app_root) || !item.GetUserFolderPath(user_root)) return false;
  return open_default_libraries_in(kind, app_root.UTF8CString(), user_root.UTF8CString(), name);
}

// Opening an item before it has its home folder is a programming error the
// item throws for; before the content is set up there is nothing to open.
bool has_home(const PortfolioFolder& item) {
  TVXStringUTF8 home;
  return item.GetAppFolderPath(home);
}

PortfolioFolder& content_item(PortfolioKind kind) {
  return GetContentsManager().GetPortfolioFolder(names_of(kind).content_item);
}

bool restore_default_library(PortfolioKind kind) {
  const KindNames& n = names_of(kind);
  const TVXStringUTF8 name = ContentFolders::GetContentPath(n.content_kind, 0);
  PortfolioFolder& item = content_item(kind);
  if (name.Length() == 0 || !has_home(item)) return false;
  if (item.Open(name, kContentsOpenUserCopy, n.type, true) != 0) return false;
  const bool ok = open_default_libraries(kind, name.UTF8CString(), item);
  if (ok) {
    if (db::StringPreference* p = db::FindStringPreference(n.preference))
      db::SetStringPreference(*p, TVXStringUTF8());
  }
  if (kind == PortfolioKind::kPatterns) {
    refresh_pattern_selector();
    refresh_pattern_selectors(true);
  } else {
    refresh_nozzle_selector();
    refresh_nozzle_selectors(true);
  }
  return ok;
}

bool open_libraries_at_start(PortfolioKind kind) {
  const KindNames& n = names_of(kind);
  if (!IsFeatureEnabled(n.feature)) return true;
  std::string remembered;
  if (db::StringPreference* p = db::FindStringPreference(n.preference))
    remembered = db::GetStringPreference(*p).UTF8CString();
  if (!remembered.empty()) {
    const size_t slash = remembered.rfind('/');
    auto object =
        new_library_object(n.type, parent_folder(remembered), "",
                           slash == std::string::npos ? remembered : remembered.substr(slash + 1));
    if (object != nullptr) {
      portfolio_pair(kind).SetFirstFile(std::move(object));
      return true;
    }
    // A library that has gone since the last run: the default pair stands in.
  }
  const TVXStringUTF8 name = ContentFolders::GetContentPath(n.content_kind, 0);
  PortfolioFolder& item = content_item(kind);
  if (name.Length() == 0 || !has_home(item)) return false;
  if (item.Open(name, kContentsOpenUserCopy, n.type, true) != 0) return false;
  if (!open_default_libraries(kind, name.UTF8CString(), item)) return false;
  notify_current_item(kind);
  return true;
}

constexpr int16_t kLibraryNotOpenedAlert = 19;

bool open_library_command(PortfolioKind kind) {
  const bool patterns = kind == PortfolioKind::kPatterns;
  const auto refresh = [patterns] {
    if (patterns)
      refresh_pattern_selector();
    else
      refresh_nozzle_selector();
  };
  LibraryFileChoice choice;
  if (!choose_library_file(patterns ? kLibraryKindPatterns : kLibraryKindNozzles, &choice)) {
    refresh();
    return false;
  }
  auto object =
      new_library_object(names_of(kind).type, parent_folder(choice.path), "", choice.name);
  if (object == nullptr) {
    show_alert(kLibraryNotOpenedAlert);
    refresh();
    return false;
  }
  if (db::StringPreference* p = db::FindStringPreference(names_of(kind).preference))
    db::SetStringPreference(*p, TVXStringUTF8(choice.path.c_str()));
  portfolio_pair(kind).SetFirstFile(std::move(object));
  refresh();
  if (patterns)
    refresh_pattern_selectors(true);
  else
    refresh_nozzle_selectors(true);
  return true;
}

}  // namespace

bool open_pattern_library_command() {
  return open_library_command(PortfolioKind::kPatterns);
}

bool open_nozzle_library_command() {
  return open_library_command(PortfolioKind::kNozzles);
}

portfolio_folder::portfolio_folder(const std::string& file_path)
    : file(open_library_file(file_path)) {
  if (file != nullptr) path = file_path;
}

portfolio_folder::portfolio_folder(const std::string& folder, uint32_t kind,
                                   const std::string& default_name) {
  const std::string dir = with_slash(folder);
  for (const std::string& name : sorted_file_names(dir)) {
    const std::string full = dir + name;
    if (!is_regular_file(full) || !is_library_of_kind(full, name, kind)) continue;
    names.push_back(name);
    if (path.empty()) path = parent_folder(full);
  }
  if (names.empty() && !default_name.empty()) {
    const std::string p = dir + default_name;
    if (!exists(p) && create_library_file(p, kind)) {
      names.push_back(default_name);
      path = parent_folder(p);
    }
  }
  if (!names.empty()) file = open_library_file(path + names[0]);
}

portfolio_folder::~portfolio_folder() {
  if (file != nullptr) delete_library_file(std::move(file));
}

std::unique_ptr<portfolio_folder> new_pattern_library_object(const std::string& folder,
                                                             const std::string& default_name,
                                                             const std::string& file_name) {
  return new_library_object(kPatternLibraryKind, folder, default_name, file_name);
}

std::unique_ptr<portfolio_folder> new_nozzle_library_object(const std::string& folder,
                                                            const std::string& default_name,
                                                            const std::string& file_name) {
  return new_library_object(kNozzleLibraryKind, folder, default_name, file_name);
}

LibraryRecordFile* library_object_file(const PortfolioLibrary* object) {
  return object != nullptr ? object->RecordFile() : nullptr;
}

std::string library_object_path(const PortfolioLibrary* object) {
  // Every library the items hold is one of ours.
  const auto* ours = dynamic_cast<const portfolio_folder*>(object);
  return ours != nullptr ? ours->path : std::string();
}

std::string library_object_file_name(const PortfolioLibrary* object) {
  const LibraryRecordFile* file = library_object_file(object);
  if (file == nullptr) return {};
  const std::string& p = file->path;
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

PortfolioFolder& portfolio_pair(PortfolioKind kind) {
  return content_item(kind);
}

const std::string& get_pattern_library_path() {
  return kind_state(PortfolioKind::kPatterns).library_file_name;
}
const std::string& get_nozzle_library_path() {
  return kind_state(PortfolioKind::kNozzles).library_file_name;
}
const std::string& get_app_pattern_folder() {
  return kind_state(PortfolioKind::kPatterns).app_folder;
}
const std::string& get_user_pattern_folder() {
  return kind_state(PortfolioKind::kPatterns).user_folder;
}
const std::string& get_app_nozzle_folder() {
  return kind_state(PortfolioKind::kNozzles).app_folder;
}
const std::string& get_user_nozzle_folder() {
  return kind_state(PortfolioKind::kNozzles).user_folder;
}

LibraryRecordFile* get_user_pattern_library_file() {
  return portfolio_pair(PortfolioKind::kPatterns).GetSecondFile();
}
LibraryRecordFile* get_app_pattern_library_file() {
  return portfolio_pair(PortfolioKind::kPatterns).GetFirstFile();
}
LibraryRecordFile* get_current_pattern_library_file() {
  return portfolio_pair(PortfolioKind::kPatterns).GetCurrentFile();
}
LibraryRecordFile* get_user_nozzle_library_file() {
  return portfolio_pair(PortfolioKind::kNozzles).GetSecondFile();
}
LibraryRecordFile* get_app_nozzle_library_file() {
  return portfolio_pair(PortfolioKind::kNozzles).GetFirstFile();
}
LibraryRecordFile* get_current_nozzle_library_file() {
  return portfolio_pair(PortfolioKind::kNozzles).GetCurrentFile();
}

bool open_default_libraries_in(PortfolioKind kind, const std::string& app_root,
                               const std::string& user_root, const std::string& name) {
  const uint32_t type = names_of(kind).type;
  auto app = new_library_object(type, with_slash(app_root) + name, "", "");
  if (app == nullptr) return false;
  const std::string fname = library_object_file_name(app.get());
  auto user = new_library_object(type, with_slash(user_root) + name, fname, "");
  if (user == nullptr) return false;
  PortfolioKindState& k = kind_state(kind);
  k.library_file_name = fname;
  k.app_folder = app->path;
  k.user_folder = user->path;
  portfolio_pair(kind).SetFirstFile(std::move(app));
  portfolio_pair(kind).SetSecondFile(std::move(user));
  return true;
}

bool open_default_pattern_libraries(const std::string& name, const PortfolioFolder& item) {
  return open_default_libraries(PortfolioKind::kPatterns, name, item);
}

bool open_default_nozzle_libraries(const std::string& name, const PortfolioFolder& item) {
  return open_default_libraries(PortfolioKind::kNozzles, name, item);
}

bool restore_default_pattern_library() {
  return restore_default_library(PortfolioKind::kPatterns);
}

bool restore_default_nozzle_library() {
  return restore_default_library(PortfolioKind::kNozzles);
}

bool open_pattern_and_nozzle_libraries_at_start() {
  const bool patterns = open_libraries_at_start(PortfolioKind::kPatterns);
  const bool nozzles = open_libraries_at_start(PortfolioKind::kNozzles);
  // The selectors list what the pairs hold now, their first items current:
  // a selector made before the pairs opened (a palette drawn early) would
  // otherwise stay empty until the user restored a library.
  if (patterns) GetPatternSelector().LoadItems();
  if (nozzles) GetNozzleSelector().LoadItems();
  return patterns && nozzles;
}

LibraryRecordFile* find_open_record_library(const std::string& path) {
  if (path.empty()) return nullptr;
  if (LibraryRecordFile* portfolio = get_image_portfolio_file();
      portfolio != nullptr && ::strcasecmp(portfolio->path.c_str(), path.c_str()) == 0)
    return portfolio;
  // The objects' folder paths never equal a file's path: each object's
  // file is compared by its own full path.
  for (PortfolioKind kind : {PortfolioKind::kPatterns, PortfolioKind::kNozzles}) {
    const PortfolioFolder& pair = portfolio_pair(kind);
    for (const PortfolioLibrary* object : {pair.First(), pair.Second()}) {
      LibraryRecordFile* f = library_object_file(object);
      if (f != nullptr && ::strcasecmp(f->path.c_str(), path.c_str()) == 0) return f;
    }
  }
  return nullptr;
}

void reset_pattern_libraries_for_tests() {
  libraries_state().reset();
  for (PortfolioKind kind : {PortfolioKind::kPatterns, PortfolioKind::kNozzles})
    portfolio_pair(kind).Clear();
}
