// What the document model needs of the document windows, in tables that owner installs
// with one bw::seams::install(...) from its install_<area>_services(). A member
// left null means that service is not in this process; each caller says what
// it does then. Main thread only, unless a member says otherwise.
#pragma once

#include "app/document/seams/SeamTypes.h"

// What the document model and its commands needs of the document windows.
struct DocumentWindowServices {
  // Sets the text of the document window's title bar.
  void (*set_window_title)(canvas* document, const TVXStringUTF8& title) = nullptr;
  // The window's structure bounds {top, left, bottom, right}; false when
  // it has none.
  bool (*get_window_bounds)(DocumentWindow* window, QDRect* out) = nullptr;
  void (*set_window_bounds)(DocumentWindow* window, const QDRect& bounds) = nullptr;
  // The rectangle moved onto the desktop.
  QDRect (*fit_rect_to_desktop)(const QDRect& r) = nullptr;
  // The height of a document window's top frame.
  int16_t (*window_top_frame_height)() = nullptr;
  // --- Document windows ---
  // Opens the new document's window and makes it current; false when it
  // cannot be opened.
  bool (*open_document_window)(canvas* document) = nullptr;
  // The window of a canvas's flattened copy: made invisible at the copy's
  // size (false when it cannot be), and closed without asking to save.
  bool (*open_copy_window)(canvas* copy) = nullptr;
  void (*close_copy_window)(canvas* copy) = nullptr;
  // The window's save format and menu after a rename.
  void (*name_changed)(canvas* document) = nullptr;
  // The document's name as its window shows it.
  TVXStringUTF8 (*document_name)(canvas* document) = nullptr;
  // True while window titles are not to be rebuilt. Null: never.
  bool (*titles_suppressed)() = nullptr;
};
BW_SEAM_TABLE(DocumentWindowServices, set_window_title, get_window_bounds, set_window_bounds,
              fit_rect_to_desktop, window_top_frame_height, open_document_window, open_copy_window,
              close_copy_window, name_changed, document_name, titles_suppressed)
inline const DocumentWindowServices& document_window_services() {
  return bw::seams::current<DocumentWindowServices>();
}
