// What the document model needs of the shell (cursors, feature switches, events), in tables that
// owner installs with one bw::seams::install(...) from its install_<area>_services(). A member left
// null means that service is not in this process; each caller says what it does then. Main thread
// only, unless a member says otherwise.
#pragma once

#include "app/document/seams/SeamTypes.h"

// What the document model and its commands needs of the shell.
struct DocumentShellServices {
  // 4 busy, -1 the standard arrow.
  void (*set_cursor_by_id)(int16_t cursor) = nullptr;
  // True when the named feature switch is on.
  bool (*feature_switch_on)(const char* name) = nullptr;
  // A waiting mouse-down or key-down; space bar presses are reported as
  // `space` and consumed by the caller's rules.
  bool (*next_input_event)(bool* space) = nullptr;
  // The system double-click time in ticks (1/60 s).
  uint32_t (*double_click_ticks)() = nullptr;
};
BW_SEAM_TABLE(DocumentShellServices, set_cursor_by_id, feature_switch_on, next_input_event,
              double_click_ticks)
inline const DocumentShellServices& document_shell_services() {
  return bw::seams::current<DocumentShellServices>();
}
