#include "app/views/DocWindowClickActivation.h"

#include <set>

#include "app/views/WindowRegistry.h"

namespace bw::views {

namespace doc_window_click_activation_detail {

std::set<bw::platform::WindowRef>& ignoring() {
  static std::set<bw::platform::WindowRef> windows;
  return windows;
}

}  // namespace doc_window_click_activation_detail

using doc_window_click_activation_detail::ignoring;

void set_window_click_activation(bw::platform::WindowRef window, bool on) {
  if (window == nullptr) return;
  if (on)
    ignoring().erase(window);
  else
    ignoring().insert(window);
}

ClickActivation doc_window_click_activation(bw::platform::WindowRef window) {
  // A window closed while it ignored clicks may come back at its address
  // as another window: only a document window's entry counts.
  if (window == nullptr || FindViewOfWindow(window) == nullptr || ignoring().count(window) == 0)
    return ClickActivation::kActivateAndHandle;
  return ClickActivation::kIgnore;
}

void set_other_doc_windows_click_activation(const EditArea* kept, bool on) {
  if (on) {
    ignoring().clear();
    return;
  }
  for (bw::platform::WindowRef window : bw::platform::stacked_windows()) {
    EditArea* area = FindViewOfWindow(window);
    if (area != nullptr && area != kept) set_window_click_activation(window, false);
  }
}

void reset_doc_window_click_activation_for_tests() {
  ignoring().clear();
}

}  // namespace bw::views
