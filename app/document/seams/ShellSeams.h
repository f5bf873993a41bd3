// What the document model needs of the shell (the cursor), in a table that owner installs with one
// bw::seams::install(...) from its install_<area>_services(). A member left null means that
// service is not in this process; each caller says what it does then. Main thread only.
#pragma once

#include "app/document/seams/SeamTypes.h"

// What the document model and its commands needs of the shell.
struct DocumentShellServices {
  // A cursor id: kBusyCursor, kArrowCursor or a cursor resource number.
  void (*set_cursor_by_id)(int16_t cursor) = nullptr;
};
BW_SEAM_TABLE(DocumentShellServices, set_cursor_by_id)
inline const DocumentShellServices& document_shell_services() {
  return bw::seams::current<DocumentShellServices>();
}

// The cursor ids the document model asks for.
constexpr int16_t kArrowCursor = -1;
constexpr int16_t kBusyCursor = 4;

// Sets the cursor; nothing without a shell.
inline void set_document_cursor(int16_t id) {
  if (auto f = document_shell_services().set_cursor_by_id) f(id);
}
