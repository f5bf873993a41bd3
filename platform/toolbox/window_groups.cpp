// Window groups and window opacity of the headless window model.
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "platform/os/forks.h"
#include "platform/toolbox/window_classes.h"

namespace bw::platform {

namespace window_groups_detail {

struct Groups {
  std::vector<std::unique_ptr<WindowGroup>> made;
  std::map<int16_t, std::unique_ptr<WindowGroup>> of_class;
};

Groups& groups() {
  static Groups g;
  return g;
}

bool is_made(WindowGroupRef group) {
  const auto& made = groups().made;
  return std::any_of(made.begin(), made.end(), [group](const auto& g) { return g.get() == group; });
}

bool is_known(WindowGroupRef group) {
  if (group == nullptr) return false;
  if (is_made(group)) return true;
  for (const auto& entry : groups().of_class)
    if (entry.second.get() == group) return true;
  return false;
}

}  // namespace window_groups_detail

OSStatus SetWindowAlpha(WindowRef window, float alpha) {
  if (window == nullptr) return kParamErr;
  // A NaN is no opacity: the window is shown fully transparent then.
  window->alpha = alpha >= 0.0f ? std::min(alpha, 1.0f) : 0.0f;
  return kNoErr;
}

OSStatus GetWindowAlpha(WindowRef window, float* out) {
  if (window == nullptr || out == nullptr) return kParamErr;
  *out = window->alpha;
  return kNoErr;
}

OSStatus CreateWindowGroup(uint32_t attributes, WindowGroupRef* out) {
  if (out == nullptr) return kParamErr;
  auto group = std::make_unique<WindowGroup>();
  group->attributes = attributes;
  *out = group.get();
  window_groups_detail::groups().made.push_back(std::move(group));
  return kNoErr;
}

OSStatus ReleaseWindowGroup(WindowGroupRef group) {
  using namespace window_groups_detail;
  if (!is_made(group)) return kParamErr;
  for (WindowRef w : WindowOrder())
    if (w->group == group) w->group = nullptr;
  auto& made = groups().made;
  for (const auto& g : made)
    if (g->parent == group) g->parent = nullptr;
  std::erase_if(made, [group](const auto& g) { return g.get() == group; });
  return kNoErr;
}

OSStatus SetWindowGroupParent(WindowGroupRef group, WindowGroupRef parent) {
  using namespace window_groups_detail;
  if (!is_made(group) || (parent != nullptr && !is_known(parent))) return kParamErr;
  // A parent chain through the group itself would never end.
  for (WindowGroupRef p = parent; p != nullptr; p = p->parent)
    if (p == group) return kParamErr;
  group->parent = parent;
  return kNoErr;
}

WindowGroupRef GetWindowGroupOfClass(int16_t window_class) {
  auto& slot = window_groups_detail::groups().of_class[window_class];
  if (!slot) {
    slot = std::make_unique<WindowGroup>();
    slot->window_class = window_class;
  }
  return slot.get();
}

OSStatus SetWindowGroup(WindowRef window, WindowGroupRef group) {
  if (window == nullptr || (group != nullptr && !window_groups_detail::is_known(group)))
    return kParamErr;
  window->group = group;
  return kNoErr;
}

WindowGroupRef GetWindowGroup(WindowRef window) {
  if (window == nullptr) return nullptr;
  return window->group != nullptr ? window->group : GetWindowGroupOfClass(window->window_class);
}

OSStatus SetWindowGroupLevel(WindowGroupRef group, int32_t level) {
  if (!window_groups_detail::is_known(group)) return kParamErr;
  group->level = level;
  return kNoErr;
}

bool window_floats(WindowRef window) {
  return window_layer(window) == kFloatingLayer;
}

size_t window_group_count() {
  return window_groups_detail::groups().made.size();
}

void reset_window_groups_for_tests() {
  auto& g = window_groups_detail::groups();
  g.made.clear();
  g.of_class.clear();
}

}  // namespace bw::platform
