#include "app/effects/dialogs/wiring.h"

#include "app/effects/dialogs/GridSnapping.h"

void install_fxdialogs_services() {
  // Only grid snapping of this area is built, and nothing below reaches it
  // through a table yet: it marks itself wired when it provides everything
  // the document model asks of it.
}

void reset_fxdialogs_for_tests() {
  reset_grid_snapping_for_tests();
}
