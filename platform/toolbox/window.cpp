#include "platform/toolbox/window.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/toolbox/controls.h"
#include "platform/toolbox/desktop.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/overlay.h"
#include "platform/toolbox/port_context.h"
#include "platform/toolbox/theme.h"
#include "platform/toolbox/window_classes.h"
#include "platform/toolbox/window_content.h"

namespace bw::platform {
namespace {

struct WindowManager {
  std::vector<std::unique_ptr<Window>> owned;
  std::vector<WindowRef> order;  // front to back
};

constexpr int32_t kDefaultPixelsPerInch = 72;

struct Screen {
  int32_t pixels_per_inch = kDefaultPixelsPerInch;
};

Screen& screen() {
  static Screen s;
  return s;
}

WindowManager& manager() {
  static WindowManager m;
  return m;
}

// The classes the layers know beside those window_classes.h names.
constexpr int16_t kMovableAlertClass = 2;
constexpr int16_t kModalClass = 3;
constexpr int16_t kMovableModalClass = kMovableModalWindowClass;
constexpr int16_t kHelpClass = 10;

bool has_title_bar(WindowRef w) {
  // The plain window has no frame; a help tag is a bare box beside the
  // pointer, whatever definition it was made with.
  return w->definition_id != 1104 && w->window_class != kHelpClass;
}

int32_t floating_title_bar_height() {
  int32_t height = kTitleBarHeight;
  GetThemeMetric(kThemeMetricFloatingTitleBarHeight, &height);
  return height;
}

}  // namespace

int32_t window_title_bar_height(WindowRef window) {
  if (window == nullptr || !has_title_bar(window)) return 0;
  const int16_t c = window->window_class;
  return c == kFloatingWindowClass || c == kUtilityWindowClass ? floating_title_bar_height()
                                                               : kTitleBarHeight;
}

WindowLayer window_layer(WindowRef window) {
  if (window == nullptr) return kDocumentLayer;
  int16_t window_class = window->window_class;
  for (WindowGroupRef g = GetWindowGroup(window); g != nullptr; g = g->parent)
    if (g->window_class != 0) {
      window_class = g->window_class;
      break;
    }
  switch (window_class) {
    case kFloatingWindowClass:
      return kFloatingLayer;
    case kAlertWindowClass:
    case kMovableAlertClass:
    case kModalClass:
    case kMovableModalClass:
      return kModalLayer;
    case kUtilityWindowClass:
      return kUtilityLayer;
    case kHelpClass:
      return kHelpLayer;
    default:
      return kDocumentLayer;
  }
}

std::vector<WindowRef> stacked_windows() {
  const std::vector<WindowRef>& order = manager().order;
  std::vector<std::pair<WindowLayer, WindowRef>> layered;
  layered.reserve(order.size());
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    layered.emplace_back(window_layer(*it), *it);
  // Stable: back to front within a layer, as selected.
  std::stable_sort(layered.begin(), layered.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<WindowRef> out;
  out.reserve(layered.size());
  for (const auto& entry : layered) out.push_back(entry.second);
  return out;
}

WindowRef NewWindow(const RegionRect& bounds, const std::string& title, bool visible,
                    int16_t definition_id, bool in_front, bool has_close_box, uintptr_t refcon) {
  auto w = std::make_unique<Window>();
  w->bounds = bounds;
  w->title = title;
  w->visible = visible;
  w->definition_id = definition_id;
  w->has_close_box = has_close_box;
  w->refcon = refcon;
  WindowRef ref = w.get();
  WindowManager& m = manager();
  m.owned.push_back(std::move(w));
  if (in_front)
    m.order.insert(m.order.begin(), ref);
  else
    m.order.push_back(ref);
  return ref;
}

void DisposeWindow(WindowRef window) {
  dispose_window_controls(window);
  forget_window_content(window);
  // A later window at the same address must not show this one's outline.
  DesktopOutlineOverlay().Forget(window);
  WindowManager& m = manager();
  std::erase(m.order, window);
  std::erase_if(m.owned, [window](const auto& w) { return w.get() == window; });
}

void ShowWindow(WindowRef window) {
  if (window != nullptr) window->visible = true;
}

void HideWindow(WindowRef window) {
  if (window != nullptr) window->visible = false;
}

void ShowHide(WindowRef window, bool show) {
  if (window != nullptr) window->visible = show;
}

bool IsWindowVisible(WindowRef window) {
  return window != nullptr && window->visible;
}

void SelectWindow(WindowRef window) {
  WindowManager& m = manager();
  auto it = std::find(m.order.begin(), m.order.end(), window);
  if (it == m.order.end()) return;
  m.order.erase(it);
  m.order.insert(m.order.begin(), window);
}

void SendBehind(WindowRef window, WindowRef behind) {
  WindowManager& m = manager();
  auto it = std::find(m.order.begin(), m.order.end(), window);
  if (it == m.order.end() || window == behind) return;
  m.order.erase(it);
  auto at = std::find(m.order.begin(), m.order.end(), behind);
  m.order.insert(at == m.order.end() ? at : at + 1, window);
}

uintptr_t GetWRefCon(WindowRef window) {
  return window != nullptr ? window->refcon : 0;
}

void SetWRefCon(WindowRef window, uintptr_t refcon) {
  if (window != nullptr) window->refcon = refcon;
}

void SetWindowProxyCreatorAndType(WindowRef window, uint32_t creator, uint32_t type,
                                  int16_t volume) {
  if (window == nullptr) return;
  window->proxy_creator = creator;
  window->proxy_type = type;
  window->proxy_volume = volume;
}

int16_t GetWindowKind(WindowRef window) {
  return window != nullptr ? window->kind : 0;
}

void SetWindowKind(WindowRef window, int16_t kind) {
  if (window != nullptr) window->kind = kind;
}

void SetWindowClass(WindowRef window, int16_t window_class) {
  if (window != nullptr) window->window_class = window_class;
}

WindowRef FrontWindow() {
  for (WindowRef w : manager().order)
    if (w->visible) return w;
  return nullptr;
}

WindowRef FrontNonFloatingWindow() {
  for (WindowRef w : manager().order) {
    // A see-through overlay (the enhanced ghost's) shows, but is no window
    // of its own to the user.
    if (!w->visible || w->window_class == kOverlayWindowClass) continue;
    const WindowLayer layer = window_layer(w);
    if (layer == kDocumentLayer || layer == kModalLayer) return w;
  }
  return nullptr;
}

WindowRef GetNextWindow(WindowRef window) {
  const auto& order = manager().order;
  auto it = std::find(order.begin(), order.end(), window);
  if (it == order.end()) return nullptr;
  for (++it; it != order.end(); ++it)
    if ((*it)->visible) return *it;
  return nullptr;
}

const std::vector<WindowRef>& WindowOrder() {
  return manager().order;
}

WindowPart window_part_at(WindowRef w, int32_t h, int32_t v) {
  if (w == nullptr || !w->visible) return kInNoWindow;
  const RegionRect& b = w->bounds;
  const int32_t title = window_title_bar_height(w);
  if (h < b.left || h >= b.right || v < b.top - title || v >= b.bottom) return kInNoWindow;
  if (w->kind < 0) return kInSystemWindow;
  if (v < b.top && (w->attributes & kWindowFullZoomAttribute) != 0 &&
      h >= b.right - 2 * kZoomBoxInset - kZoomBoxSize)
    return w->bounds == w->standard_state ? kInZoomIn : kInZoomOut;
  if (v < b.top)
    return w->has_close_box && h < b.left + 2 * kCloseBoxInset + kCloseBoxSize ? kInGoAway
                                                                               : kInDrag;
  if (h >= b.right - kGrowBoxSize && v >= b.bottom - kGrowBoxSize && has_title_bar(w))
    return kInGrow;
  return kInContent;
}

WindowPart FindWindow(int32_t h, int32_t v, WindowRef* window) {
  *window = nullptr;
  const RegionRect& bar = Displays()[MainDisplayIndex()].bounds;
  if (h >= bar.left && h < bar.right && v >= bar.top && v < bar.top + MenuBarHeight())
    return kInMenuBar;
  const std::vector<WindowRef> stacked = stacked_windows();
  for (auto it = stacked.rbegin(); it != stacked.rend(); ++it) {
    if (((*it)->attributes & kWindowIgnoreClicksAttribute) != 0) continue;
    const WindowPart part = window_part_at(*it, h, v);
    if (part == kInNoWindow) continue;
    *window = *it;
    return part;
  }
  return kInNoWindow;
}

void HiliteWindow(WindowRef window, bool on) {
  if (window != nullptr) window->hilited = on;
}

bool IsWindowHilited(WindowRef window) {
  return window != nullptr && window->hilited;
}

void SetWindowModified(WindowRef window, bool modified) {
  if (window == nullptr) return;
  window->modified = modified;
}

bool IsWindowModified(WindowRef window) {
  return window != nullptr && window->modified;
}

RegionRect window_close_box_bounds(WindowRef window) {
  if (window == nullptr || !window->has_close_box) return {0, 0, 0, 0};
  const int32_t title = window_title_bar_height(window);
  if (title <= 0) return {0, 0, 0, 0};
  const RegionRect& b = window->bounds;
  const int32_t top = b.top - title + (title - 1 - kCloseBoxSize) / 2;
  return {b.left + kCloseBoxInset, top, b.left + kCloseBoxInset + kCloseBoxSize,
          top + kCloseBoxSize};
}

void SetWindowStandardState(WindowRef window, const RegionRect& state) {
  if (window != nullptr) window->standard_state = state;
}

void SetWindowUserState(WindowRef window, const RegionRect& state) {
  if (window != nullptr) window->user_state = state;
}

void ZoomWindow(WindowRef window, WindowPart part) {
  if (window == nullptr || window->standard_state.right <= window->standard_state.left) return;
  if (part == kInZoomOut) {
    window->user_state = window->bounds;
    window->bounds = window->standard_state;
  } else if (part == kInZoomIn && window->user_state.right > window->user_state.left) {
    window->bounds = window->user_state;
  }
}

Region window_visible_region(WindowRef window) {
  Region r;
  if (window == nullptr || !window->visible) return r;
  const RegionRect& b = window->bounds;
  r.set_rect({0, 0, b.right - b.left, b.bottom - b.top});
  return r;
}

void GlobalToLocal(WindowRef window, int32_t* h, int32_t* v) {
  *h -= window->bounds.left;
  *v -= window->bounds.top;
}

void LocalToGlobal(WindowRef window, int32_t* h, int32_t* v) {
  *h += window->bounds.left;
  *v += window->bounds.top;
}

void InvalWindowRegion(WindowRef window, const Region& global) {
  if (window != nullptr) window->update_region.union_with(global);
}

void BeginUpdate(WindowRef window) {
  if (window != nullptr) ++window->begin_update_count;
}

void EndUpdate(WindowRef window) {
  if (window == nullptr) return;
  ++window->end_update_count;
  window->update_region.set_empty();
}

RegionRect DesktopBounds() {
  Region all;
  for (const DisplayInfo& d : Displays()) all.union_with(d.bounds);
  return all.bounds();
}

int32_t ScreenPixelsPerInch() {
  return screen().pixels_per_inch;
}

void SetHeadlessScreen(const RegionRect& bounds, int32_t pixels_per_inch) {
  DisplayInfo d;
  d.bounds = bounds;
  d.main = true;
  SetHeadlessDisplays({d});
  screen().pixels_per_inch = pixels_per_inch > 0 ? pixels_per_inch : kDefaultPixelsPerInch;
}

void reset_windows_for_tests() {
  reset_controls_for_tests();
  reset_event_targets_for_tests();
  WindowManager& m = manager();
  m.order.clear();
  m.owned.clear();
  reset_window_groups_for_tests();
  reset_port_contexts_for_tests();
  reset_window_content_for_tests();
  reset_desktop_titles_for_tests();
  screen() = Screen{};
  reset_displays_for_tests();
}

}  // namespace bw::platform
