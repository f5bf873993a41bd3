#include "app/views/DocWindowFit.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/fileio/DocumentWindows.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/DocWindow.h"
#include "app/views/DocWindowRefresh.h"
#include "app/views/DocWindowSeams.h"
#include "app/views/ScreenGeometry.h"
#include "app/views/ViewZoom.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/window_classes.h"

namespace bp = bw::platform;

namespace doc_window_fit_detail {

constexpr uint32_t kNormalFormAttributes =
    bp::kWindowFullZoomAttribute | bp::kWindowCollapseBoxAttribute | bp::kWindowResizableAttribute;

int64_t overlap_area(const bp::RegionRect& a, const bp::RegionRect& b) {
  const int64_t w = std::min(a.right, b.right) - std::max(a.left, b.left);
  const int64_t h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}

// The display the frame overlaps most, the first on ties (the main one
// when it overlaps none).
size_t display_of(const bp::RegionRect& frame) {
  const auto& displays = bp::Displays();
  size_t best = size_t(bp::MainDisplayIndex());
  int64_t most = 0;
  for (size_t i = 0; i < displays.size(); ++i) {
    const int64_t a = overlap_area(frame, displays[i].bounds);
    if (a > most) {
      most = a;
      best = i;
    }
  }
  return best;
}

bp::RegionRect frame_of(bp::WindowRef window) {
  bp::RegionRect r = window->bounds;
  r.top -= bp::window_title_bar_height(window);
  return r;
}

// The attributes rewrite the close box's flag: a window that has one keeps
// it through both forms.
uint32_t close_box_of(bp::WindowRef window) {
  return window->has_close_box ? bp::kWindowCloseBoxAttribute : 0;
}

}  // namespace doc_window_fit_detail

namespace dwf = doc_window_fit_detail;

void FitDocWindowToDisplay(BwrkDocWindow& w) {
  bp::WindowRef window = w.window();
  if (window == nullptr || bp::Displays().empty()) return;
  // A second fit keeps the bounds of the normal form.
  if (!w.fittedToDisplay) w.savedBounds = window->bounds;
  const size_t index = dwf::display_of(dwf::frame_of(window));
  bp::RegionRect target = bp::Displays()[index].bounds;
  if (int32_t(index) == bp::MainDisplayIndex()) target.top += bp::MenuBarHeight();
  bp::ChangeWindowAttributes(window, bp::kWindowNoShadowAttribute | dwf::close_box_of(window),
                             dwf::kNormalFormAttributes);
  if (auto margins = doc_window_shell_services().apply_desk_margins) margins(target);
  // The whole frame, its title bar too, lies within the target.
  target.top += bp::window_title_bar_height(window);
  if (target.right <= target.left || target.bottom <= target.top) return;
  w.fittedToDisplay = true;
  SetDocWindowBounds(w, target);
  // A legacy window hides its bars and rows; the full-area window keeps
  // its bars as the Preferences dialog sets them.
  RelayoutDocWindowChildren(w, DocWindowBarsShown(w, doc_window_shows_scroll_bars()));
  RefreshMarkedRectInView(w);
}

void RestoreDocWindowFromFit(BwrkDocWindow& w) {
  bp::WindowRef window = w.window();
  if (window == nullptr || !w.fittedToDisplay) return;
  bp::ChangeWindowAttributes(window, dwf::kNormalFormAttributes | dwf::close_box_of(window),
                             bp::kWindowNoShadowAttribute);
  w.fittedToDisplay = false;
  if (w.savedBounds.right > w.savedBounds.left && w.savedBounds.bottom > w.savedBounds.top)
    SetDocWindowBounds(w, w.savedBounds);
  UpdateDocScrollBars(w);
  RelayoutDocWindowChildren(w, DocWindowBarsShown(w, doc_window_shows_scroll_bars()));
  RefreshMarkedRectInView(w);
}

void FollowDisplayChange(BwrkDocWindow& w) {
  bp::WindowRef window = w.window();
  if (window == nullptr) return;
  if (w.fittedToDisplay) {
    const bp::RegionRect before = dwf::frame_of(window);
    FitDocWindowToDisplay(w);
    const bp::RegionRect after = dwf::frame_of(window);
    if (w.editArea != nullptr) {
      if (after.bottom - after.top < before.bottom - before.top)
        bw::views::fit_view_to_window(w.editArea, false, false);
      else
        bw::views::set_view_scale(0x10000, w.editArea, true, nullptr, false);
    }
  } else {
    // A window left beside the desktop (its display went) comes back onto
    // it by the shift that brings its frame there.
    const bp::RegionRect frame = dwf::frame_of(window);
    QDShortRect r{int16_t(frame.top), int16_t(frame.left), int16_t(frame.bottom),
                  int16_t(frame.right)};
    if (GetScreenGeometry().FitRectToDesktop(&r, false)) {
      const int32_t dh = r.left - frame.left;
      const int32_t dv = r.top - frame.top;
      bp::RegionRect content = window->bounds;
      content.left += dh;
      content.right += dh;
      content.top += dv;
      content.bottom += dv;
      SetDocWindowBounds(w, content);
    }
  }
  // The desktop may show more (or less) of the window than before.
  w.MatchSurface();
  RefreshDocWindow(w, doc_window_shows_scroll_bars());
}

void FollowDisplayChangeInAllDocWindows() {
  // A copy: refreshing may reach code that opens or closes a window.
  const std::vector<bw::views::OpenDocumentWindow> open =
      bw::views::document_windows_state().documents;
  for (const bw::views::OpenDocumentWindow& entry : open)
    if (BwrkDocWindow* w = FindDocWindow(entry.window)) FollowDisplayChange(*w);
}

bool DocWindowZoom(bp::WindowRef window, bp::WindowPart part) {
  BwrkDocWindow* w = FindDocWindow(window);
  if (w == nullptr) return false;
  if (w->editArea != nullptr) bw::views::set_window_standard_state(w->editArea);
  const bp::RegionRect before = window->bounds;
  bp::ZoomWindow(window, part);
  const bp::RegionRect after = window->bounds;
  // The tree follows from the old size to the new.
  window->bounds = before;
  SetDocWindowBounds(*w, after);
  return true;
}

bool current_doc_window_fitted() {
  const BwrkDocWindow* w = GetCurrentDocWindow();
  return w != nullptr && w->fittedToDisplay;
}

void toggle_screen_mode() {
  BwrkDocWindow* w = GetCurrentDocWindow();
  if (w == nullptr || w->editArea == nullptr) return;
  // The area is hidden while the window changes form, so that no half-laid
  // view is drawn.
  w->editArea->Show(false);
  if (w->fittedToDisplay)
    RestoreDocWindowFromFit(*w);
  else
    FitDocWindowToDisplay(*w);
  w->editArea->Show(true);
  w->editArea->Invalidate();
}

void SetDocWindowHilite(BwrkDocWindow& w, bool on) {
  if (w.window() != nullptr && bp::IsWindowHilited(w.window()) != on)
    bp::HiliteWindow(w.window(), on);
}

void reset_doc_window_fit_for_tests() {
  bw::seams::clear<DocWindowShellServices>();
}
