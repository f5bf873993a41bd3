#include "app/brushes/BrushLibrary.h"

#include "app/brushes/BrushAlerts.h"
#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/BrushPreviewSeams.h"
#include "app/brushes/VariantLists.h"
#include "app/databinding/DataSourceSerializer.h"
#include "app/services/ContentFolders.h"
#include "app/services/Status.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/TextEncoding.h"

namespace db = Quarn::Brushwerk::DataBinding;

namespace {

constexpr const char* kBrushFilePreference = "brush_file";

// The name a category folder path ends with ("/a/b/Oils/" gives "Oils").
std::string last_folder_name(std::string path) {
  if (!path.empty() && path.back() == '/') path.pop_back();
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool equal_ignoring_case(const std::string& a, const std::string& b) {
  TVXStringUTF8 x;
  TVXStringUTF8 y;
  x.AssignUTF8(a.c_str());
  y.AssignUTF8(b.c_str());
  return x.EqualsIgnoreCase(y);
}

// The brushes folder name, for alert 117.
std::string brushes_folder_name() {
  std::string name;
  content_name(kContentBrushesFolder, 0, &name);
  return name;
}

void reload_after_opening() {
  // The category selector comes with the category code; what this area
  // holds of the reload is the variant lists.
  clear_variant_list_cache();
  refresh_variant_selector();
  if (auto sync = brush_preview_services().sync_brush_creator_selectors) sync(true);
}

}  // namespace

Status open_brush_library_folder(const std::string& folder, bool reload) {
  std::string roots[2];
  if (!brush_library_root_path(&roots[0], kApplicationLocation) ||
      !brush_library_root_path(&roots[1], kUserLocation) || !brush_folder_exists(roots[0]) ||
      !brush_folder_exists(roots[1])) {
    return Status::alert_with(kAlertBrushesFolderMissing, brushes_folder_name());
  }
  // A name that cannot be one folder of the brushes folder is no library.
  if (!checked_path_component(folder)) {
    return Status::alert_with(kAlertLibraryNotFound, folder);
  }
  const std::string app_library = roots[0] + folder + "/";
  const std::string user_library = roots[1] + folder + "/";
  const bool in_app = brush_folder_exists(app_library);
  const bool in_user = brush_folder_exists(user_library);
  if (!in_app && !in_user) {
    return Status::alert_with(kAlertLibraryNotFound, folder);
  }
  if (in_app && !in_user && !create_brush_folder(user_library)) {
    return Status::alert_with(kAlertBrushFolderNotCreated);
  }

  std::string first_app;
  std::string first_user;
  // The application library is read once for its first category and for
  // the mirroring.
  CompanionFolderListings listings;
  const bool has_app_category = first_category_folder(app_library, &first_app, &listings);
  const bool has_user_category =
      !has_app_category && first_category_folder(user_library, &first_user);
  if (!has_app_category && !has_user_category) {
    return Status::alert_with(kAlertLibraryHasNoCategory);
  }
  if (!mirror_category_folders(app_library, user_library, &listings)) {
    return Status::alert_with(kAlertBrushFolderNotCreated);
  }
  const std::string& first = has_user_category ? first_user : first_app;
  if (!folder_has_variant_file(first)) {
    return Status::alert_with(kAlertCategoryHasNoVariant, {}, {}, last_folder_name(first));
  }

  set_current_library_folder_name(folder);
  set_brush_file_preference(folder);
  if (reload) reload_after_opening();
  return Status::success();
}

Status open_brush_library_by_name(const std::string& library_name, bool reload) {
  return open_brush_library_folder(brush_library_folder_name(library_name), reload);
}

Status make_library_current(const std::string& library_name) {
  const std::string folder = brush_library_folder_name(library_name);
  const std::string previous = current_library_folder_name();
  if (!previous.empty() && equal_ignoring_case(folder, previous)) return Status::success();
  Status opened = open_brush_library_folder(folder, false);
  if (opened.ok()) {
    reload_after_opening();
    return opened;
  }
  // The previous library is opened by its folder name as it stands: run
  // through the naming rule again, a folder name with a "." would name
  // another library. Its own failure would only hide why this one failed.
  if (!previous.empty()) (void)open_brush_library_folder(previous, false);
  // A library that is not there is named as the caller named it.
  if (opened.message == kAlertLibraryNotFound)
    opened = Status::alert_with(kAlertLibraryNotFound, library_name);
  return opened;
}

Status sync_library_with_preference() {
  const std::string folder = brush_file_preference();
  if (folder == current_library_folder_name()) return Status::success();
  return open_brush_library_folder(folder, true);
}

std::string brush_file_preference() {
  std::string value = db::GetStringPreference(kBrushFilePreference).UTF8String();
  if (!value.empty()) return value;
  std::string fallback;
  content_name(kContentDefaultBrushLibrary, 0, &fallback);
  return fallback;
}

void set_brush_file_preference(const std::string& folder) {
  TVXStringUTF8 text;
  text.SetUTF8(folder.c_str());
  db::SetStringPreference(kBrushFilePreference, text);
}
