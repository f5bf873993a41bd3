// A wired process for tests of the areas above the document model: runs the
// start-up wiring root once, as main does. Only test programs that link the
// shell (every area) may include this.
#pragma once

#include "app/shell/wiring.h"

namespace bwtest {

// Installing is idempotent, so a test may wire again after a reset.
inline void WireProcess() {
  wire_application();
}

}  // namespace bwtest
