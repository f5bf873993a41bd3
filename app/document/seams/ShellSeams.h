// What the document model needs of the shell (the cursor and settings), in tables that
// owner installs with one bw::seams::install(...) from its install_<area>_services(). A member left
// null means that service is not in this process; each caller says what it does then. Main thread
// only, unless a member says otherwise.
#pragma once

#include "app/document/seams/SeamTypes.h"

// What the document model and its commands needs of the shell.
struct DocumentShellServices {
  // A cursor id: kBusyCursor, kArrowCursor or a cursor resource number.
  void (*set_cursor_by_id)(int16_t cursor) = nullptr;
  // --- Application settings ---
  // The unit preference (1 pixels .. 7 percent). Null: pixels.
  int16_t (*unit_preference)() = nullptr;
  // The interface's "ClipboardWithAlphaTransparency" option. Null: on.
  bool (*alpha_option)() = nullptr;
  // Cut and Clear fill a pixel layer's selection with the paper colour
  // instead of making it transparent. Null: transparent.
  bool (*clear_fills_with_paper)() = nullptr;
};
BW_SEAM_TABLE(DocumentShellServices, set_cursor_by_id, unit_preference, alpha_option,
              clear_fills_with_paper)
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
