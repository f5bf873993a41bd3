#include "app/views/WindowRegistry.h"

#include <map>

#include "app/document/view/ViewState.h"

namespace {

std::map<bw::platform::WindowRef, EditArea*>& registry() {
  static std::map<bw::platform::WindowRef, EditArea*> r;
  return r;
}

}  // namespace

void register_window_edit_area(bw::platform::WindowRef window, EditArea* area) {
  registry()[window] = area;
}

void unregister_window_edit_area(bw::platform::WindowRef window, EditArea* area) {
  auto it = registry().find(window);
  if (it != registry().end() && it->second == area) registry().erase(it);
}

EditArea* FindViewOfWindow(bw::platform::WindowRef window) {
  auto it = registry().find(window);
  return it == registry().end() ? nullptr : it->second;
}

EditArea* FindEditAreaAtPoint(int16_t v, int16_t h) {
  // Front to back, shown windows only: a hidden window (a flattened copy's,
  // a scratch view's) covers no point of the desktop.
  for (bw::platform::WindowRef window : bw::platform::WindowOrder()) {
    if (window == nullptr || !bw::platform::IsWindowVisible(window)) continue;
    auto it = registry().find(window);
    if (it == registry().end() || it->second == nullptr) continue;
    const bw::platform::RegionRect& b = window->bounds;
    if (h >= b.left && h < b.right && v >= b.top && v < b.bottom) return it->second;
  }
  return nullptr;
}

void SetCurrentEditArea(EditArea* area) {
  set_current_edit_area(area);
}

EditArea* GetCurrentEditArea() {
  return current_edit_area();
}

bool IsCurrentEditArea(const EditArea* area) {
  return area == current_edit_area();
}

void reset_window_registry_for_tests() {
  registry().clear();
}
