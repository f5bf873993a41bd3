#include "platform/window_groups.h"

#include <algorithm>
#include <map>
#include <memory>

namespace bw::platform {

namespace window_groups_detail {

struct Groups {
  std::map<int16_t, std::unique_ptr<WindowGroup>> of_class;
  std::map<WindowRef, WindowGroupRef> of_window;
};
Groups& groups() {
  static Groups g;
  return g;
}

}  // namespace window_groups_detail

using window_groups_detail::groups;

OSStatus CreateWindowGroup(uint32_t attributes, WindowGroupRef* out) {
  if (out == nullptr) return kParamErr;
  *out = new WindowGroup{attributes, nullptr, 0, 0};
  return kNoErr;
}

void ReleaseWindowGroup(WindowGroupRef group) {
  if (group == nullptr || group->window_class != 0) return;
  auto& windows = groups().of_window;
  std::erase_if(windows, [group](const auto& entry) { return entry.second == group; });
  delete group;
}

WindowGroupRef GetWindowGroupOfClass(int16_t window_class) {
  auto& slot = groups().of_class[window_class];
  if (!slot) slot = std::make_unique<WindowGroup>(WindowGroup{0, nullptr, 0, window_class});
  return slot.get();
}

OSStatus SetWindowGroupParent(WindowGroupRef group, WindowGroupRef parent) {
  if (group == nullptr || parent == group) return kParamErr;
  group->parent = parent;
  return kNoErr;
}

OSStatus SetWindowGroupLevel(WindowGroupRef group, int32_t level) {
  if (group == nullptr) return kParamErr;
  group->level = level;
  return kNoErr;
}

OSStatus SetWindowGroup(WindowRef window, WindowGroupRef group) {
  if (window == nullptr || group == nullptr) return kParamErr;
  groups().of_window[window] = group;
  return kNoErr;
}

WindowGroupRef GetWindowGroup(WindowRef window) {
  if (window == nullptr) return nullptr;
  const auto& windows = groups().of_window;
  const auto it = windows.find(window);
  return it != windows.end() ? it->second : GetWindowGroupOfClass(window->window_class);
}

void ForgetWindowGroup(WindowRef window) {
  groups().of_window.erase(window);
}

void ForgetAllWindowGroups() {
  groups().of_window.clear();
}

}  // namespace bw::platform
