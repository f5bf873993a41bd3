#include "app/document/palettes/documentpalettes_wiring.h"

#include "app/document/palettes/ToolOptionPane.h"

void reset_documentpalettes_for_tests() {
  reset_tool_option_pane_for_tests();
}
