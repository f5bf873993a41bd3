#include "app/views/DocWindowServices.h"

#include <algorithm>
#include <map>

#include "app/document/model/Picture.h"
#include "app/fileio/DocumentWindows.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/DocWindow.h"
#include "app/views/ScreenGeometry.h"

namespace bp = bw::platform;

namespace {

bp::WindowRef open_window(DocumentWindow* window) {
  auto* w = reinterpret_cast<bp::WindowRef>(window);
  if (w == nullptr) return nullptr;
  const std::vector<bp::WindowRef>& order = bp::WindowOrder();
  return std::find(order.begin(), order.end(), w) != order.end() ? w : nullptr;
}

// The copies' windows, by copy.
std::map<canvas*, bp::WindowRef>& copy_windows() {
  static std::map<canvas*, bp::WindowRef> windows;
  return windows;
}

}  // namespace

void show_document_modified(canvas* document, bool changed) {
  if (document == nullptr) return;
  if (bp::WindowRef w = open_window(document->document_window)) bp::SetWindowModified(w, changed);
}

void show_document_title(canvas* document, const TVXStringUTF8& title) {
  if (document == nullptr || title.UTF8CString() == nullptr) return;
  if (bp::WindowRef w = open_window(document->document_window)) w->title = title.UTF8CString();
}

void show_opened_document_modified(canvas* document, bp::WindowRef window) {
  if (document != nullptr && window != nullptr)
    bp::SetWindowModified(window, document->change_marker.changed != 0);
}

bool GetDocumentWindowBounds(DocumentWindow* window, QDRect* out) {
  bp::WindowRef w = open_window(window);
  if (w == nullptr || out == nullptr) return false;
  *out = QDRect{bp::clamp_to_int16(w->bounds.top), bp::clamp_to_int16(w->bounds.left),
                bp::clamp_to_int16(w->bounds.bottom), bp::clamp_to_int16(w->bounds.right)};
  return true;
}

void SetDocumentWindowBounds(DocumentWindow* window, const QDRect& bounds) {
  bp::WindowRef w = open_window(window);
  if (w == nullptr || bounds.right <= bounds.left || bounds.bottom <= bounds.top) return;
  const bp::RegionRect old = w->bounds;
  w->bounds = bp::RegionRect{bounds.left, bounds.top, bounds.right, bounds.bottom};
  BwrkDocWindow* doc_window = FindDocWindow(w);
  if (doc_window != nullptr) {
    // The tree's bounds are the window's port: only a new size moves its
    // children, but the view is laid out again either way.
    const int32_t dw = (bounds.right - bounds.left) - (old.right - old.left);
    const int32_t dh = (bounds.bottom - bounds.top) - (old.bottom - old.top);
    if (!doc_window->ResizeBy(dw, dh, true, true)) doc_window->BoundsChanged();
  }
}

QDRect FitDocumentRectToDesktop(const QDRect& r) {
  QDShortRect s{r.top, r.left, r.bottom, r.right};
  GetScreenGeometry().FitRectToDesktop(&s, false);
  return QDRect{s.top, s.left, s.bottom, s.right};
}

bool OpenNewDocumentWindow(canvas* document) {
  return bw::views::open_document_window(document, nullptr);
}

bool OpenCopyWindow(canvas* copy) {
  if (copy == nullptr || copy_windows().count(copy) != 0) return false;
  // Never shown: the copy is a clone source, not something to look at.
  bp::WindowRef w =
      bp::NewWindow(bp::RegionRect{0, 0, copy->width, copy->height}, "", false, 0, true, true, 0);
  if (w == nullptr) return false;
  auto* doc_window = new BwrkDocWindow(w);
  doc_window->SetActivationFlag(false);
  CreateDocWindowViews(*doc_window, copy, false);
  copy->document_window = reinterpret_cast<DocumentWindow*>(w);
  copy_windows()[copy] = w;
  return true;
}

void CloseCopyWindow(canvas* copy) {
  auto it = copy_windows().find(copy);
  if (it == copy_windows().end()) return;
  bp::WindowRef w = it->second;
  copy_windows().erase(it);
  delete FindDocWindow(w);
  if (copy->document_window == reinterpret_cast<DocumentWindow*>(w))
    copy->document_window = nullptr;
  if (open_window(reinterpret_cast<DocumentWindow*>(w)) != nullptr) bp::DisposeWindow(w);
}

TVXStringUTF8 DocumentWindowName(canvas* document) {
  if (document == nullptr) return TVXStringUTF8();
  return document->sketchbook_page_name.Length() > 0 ? document->sketchbook_page_name
                                                     : document->file_name;
}

void reset_copy_windows_for_tests() {
  while (!copy_windows().empty()) CloseCopyWindow(copy_windows().begin()->first);
}
