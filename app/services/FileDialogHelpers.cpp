#include "app/services/FileDialogHelpers.h"

#include <filesystem>
#include <memory>

#include "app/databinding/FileTypes.h"
#include "platform/display/file_dialog_window.h"
#include "platform/os/finderinfo.h"
#include "platform/os/forks.h"
#include "platform/toolbox/file_dialog.h"
#include "platform/toolbox/region.h"

namespace bp = bw::platform;

namespace {

constexpr size_t kSaveNameLimit = 31;
constexpr size_t kDoubleByteSaveNameLimit = 27;
constexpr size_t kFirstKeptDot = 18;

struct NavigationDialogState {
  std::vector<uint32_t> allowed;
  NavUpdateHandler update = nullptr;
  NavEventCallback callback = nullptr;
  std::unique_ptr<bp::Region> mouse_region;
};

NavigationDialogState& nav_state() {
  static NavigationDialogState state;
  return state;
}

std::string folder_of(const std::string& path) {
  const std::filesystem::path p(path);
  return p.has_parent_path() ? p.parent_path().string() : std::string();
}

}  // namespace

bool modal_wait_next_event(uint16_t mask, bp::EventRecord* event, uint32_t sleep_ticks) {
  NavigationDialogState& s = nav_state();
  int32_t h = 0, v = 0;
  bp::LastMouseLocation(&h, &v);
  if (s.mouse_region == nullptr) s.mouse_region = std::make_unique<bp::Region>();
  s.mouse_region->set_rect(bp::RegionRect{h, v, h + 1, v + 1});
  const bool got = bp::wait_next_event(mask, sleep_ticks, s.mouse_region.get(), event);
  if (bp::is_mouse_moved_event(*event)) {
    event->what = bp::kNullEvent;
    event->message = 0;
  }
  return got;
}

void dialog_hook_noop() {}

bool file_type_of_file(const std::string& path, uint32_t* type) {
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  uint32_t found = 0;
  if (!Quarn::Brushwerk::DataBinding::file_type_from_extension(name, &found) || found == 0)
    return false;
  *type = found;
  return true;
}

bool shorten_save_name(std::string* name, bool double_byte_script) {
  const size_t limit = double_byte_script ? kDoubleByteSaveNameLimit : kSaveNameLimit;
  if (name == nullptr || name->size() <= limit) return false;
  const size_t excess = name->size() - limit;
  const size_t dot = name->rfind('.');
  if (dot != std::string::npos && dot >= kFirstKeptDot && dot >= excess) {
    name->erase(dot - excess, excess);
  } else {
    name->resize(limit);
  }
  return true;
}

std::string navigation_dialog_title(const std::string& title) {
  if (!title.empty() && title.back() == '/') return title.substr(0, title.size() - 1);
  return title;
}

bool nav_file_filter(const std::string& path, const std::vector<uint32_t>& allowed) {
  bool is_folder = false;
  if (!bp::ItemExists(path, &is_folder)) return false;
  bp::FinderInfo info;
  const bool has_info = bp::ReadFinderInfo(path, &info) == 0;
  const std::string name = std::filesystem::path(path).filename().string();
  // Invisible items (the Finder flag, or a dot name) are never listed.
  if ((has_info && (info.flags & bp::kFinderFlagInvisible) != 0) || name.empty() || name[0] == '.')
    return false;
  if (is_folder || allowed.empty()) return true;
  auto listed = [&](uint32_t t) {
    for (uint32_t a : allowed)
      if (a == t) return true;
    return false;
  };
  if (has_info && info.type != 0 && listed(info.type)) return true;
  uint32_t from_name = 0;
  return file_type_of_file(path, &from_name) && listed(from_name);
}

bp::FileDialogOutcome run_desktop_navigation_dialog(const bp::FileDialogRequest& request,
                                                    bp::FileDialogReply* reply) {
  if (request.kind != bp::FileDialogKind::kOpen || request.filter != nullptr)
    return bp::run_desktop_file_dialog(request, reply);
  bp::FileDialogRequest filtered = request;
  filtered.filter = &nav_file_filter;
  return bp::run_desktop_file_dialog(filtered, reply);
}

namespace {

// The caller's buttons (the customise call) and their clicks go through its
// event callback, as the dialog's custom area does.
void add_custom_area(bp::FileDialogRequest* request) {
  NavEventCallback callback = nav_state().callback;
  if (callback == nullptr) return;
  NavCustomArea area;
  callback(kNavCBCustomize, &area);
  request->custom_buttons = std::move(area.buttons);
  request->custom_button_hit = [callback](size_t button) {
    NavCustomClick click;
    click.button = button;
    callback(kNavCBEvent, &click);
    return click.cancel;
  };
}

bool run_navigation_dialog(bp::FileDialogRequest& request, bp::FileDialogReply* reply) {
  add_custom_area(&request);
  const bool chosen = bp::RunFileDialog(request, reply) == bp::FileDialogOutcome::kChosen &&
                      !reply->paths.empty() && !reply->paths.front().empty();
  if (NavEventCallback callback = nav_state().callback) callback(kNavCBTerminate, nullptr);
  return chosen;
}

}  // namespace

bool run_nav_get_file(std::string* path, uint32_t* type, const std::string& title,
                      const std::vector<uint32_t>& allowed, NavUpdateHandler update,
                      NavEventCallback callback, FolderRef* remembered) {
  NavigationDialogState& s = nav_state();
  s.allowed = allowed;
  s.update = update;
  s.callback = callback;
  bp::FileDialogRequest request;
  request.kind = bp::FileDialogKind::kOpen;
  request.title = navigation_dialog_title(title);
  // The dialog starts in the remembered folder.
  if (remembered != nullptr) request.folder = remembered->path;
  request.types = allowed;
  request.filter = &nav_file_filter;
  bp::FileDialogReply reply;
  if (!run_navigation_dialog(request, &reply)) return false;
  const std::string& chosen = reply.paths.front();
  if (!bp::ItemExists(chosen)) return false;
  if (path != nullptr) *path = chosen;
  if (remembered != nullptr) remembered->path = folder_of(chosen);
  if (type != nullptr) {
    bp::FinderInfo info;
    uint32_t found = 0;
    if (bp::ReadFinderInfo(chosen, &info) == 0 && info.type != 0)
      found = info.type;
    else
      file_type_of_file(chosen, &found);
    *type = found;
  }
  return true;
}

bool run_nav_put_file(std::string* path, const std::string& title, const std::string& default_name,
                      NavUpdateHandler update, NavEventCallback callback, uint32_t file_type,
                      FolderRef* remembered) {
  NavigationDialogState& s = nav_state();
  s.allowed.clear();
  s.update = update;
  s.callback = callback;
  bp::FileDialogRequest request;
  request.kind = bp::FileDialogKind::kSave;
  request.title = navigation_dialog_title(title);
  request.name = default_name;
  shorten_save_name(&request.name);
  if (remembered != nullptr) request.folder = remembered->path;
  if (file_type != 0) {
    request.types = {file_type};
    request.selected_type = file_type;
  }
  bp::FileDialogReply reply;
  if (!run_navigation_dialog(request, &reply)) return false;
  const std::string& chosen = reply.paths.front();
  if (path != nullptr) *path = chosen;
  if (remembered != nullptr) remembered->path = folder_of(chosen);
  return true;
}

void reset_file_dialog_helpers_for_tests() {
  nav_state() = NavigationDialogState{};
}
