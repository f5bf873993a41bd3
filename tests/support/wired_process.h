// A wired process for tests of the areas above the document model: runs the
// start-up wiring root once, as main does, and gives the command table's
// keys the menu-data records the shipped menu data holds (the start-up
// phase that reads it does not run here). Only test programs that link the
// shell (every area) may include this.
#pragma once

#include "app/shell/shell_wiring.h"
#include "support/menu_data_records.h"

namespace bwtest {

// Installing is idempotent, so a test may wire again after a reset.
inline void WireProcess() {
  wire_application();
  give_table_keys_menu_data();
}

}  // namespace bwtest
