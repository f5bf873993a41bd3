// What the document model needs of the document windows that only the
// windows can answer or do, in a table that owner installs with one
// bw::seams::install(...) from its install_<area>_services(). A member left
// null means that service is not in this process; each caller says what it
// does then. Main thread only.
//
// The windows' titles and metrics the document keeps itself, with the
// signals that tell the windows of a change (view/ViewState.h).
#pragma once

#include "app/document/seams/SeamTypes.h"

// What the document model and its commands needs of the document windows.
struct DocumentWindowServices {
  // The window's structure bounds {top, left, bottom, right}; false when
  // it has none.
  bool (*get_window_bounds)(DocumentWindow* window, QDRect* out) = nullptr;
  void (*set_window_bounds)(DocumentWindow* window, const QDRect& bounds) = nullptr;
  // The rectangle moved onto the desktop.
  QDRect (*fit_rect_to_desktop)(const QDRect& r) = nullptr;
  // Opens the new document's window and makes it current; false when it
  // cannot be opened.
  bool (*open_document_window)(canvas* document) = nullptr;
  // The window of a canvas's flattened copy: made invisible at the copy's
  // size (false when it cannot be), and closed without asking to save.
  bool (*open_copy_window)(canvas* copy) = nullptr;
  void (*close_copy_window)(canvas* copy) = nullptr;
  // The document's name as its window shows it.
  TVXStringUTF8 (*document_name)(canvas* document) = nullptr;
};
BW_SEAM_TABLE(DocumentWindowServices, get_window_bounds, set_window_bounds, fit_rect_to_desktop,
              open_document_window, open_copy_window, close_copy_window, document_name)
inline const DocumentWindowServices& document_window_services() {
  return bw::seams::current<DocumentWindowServices>();
}
