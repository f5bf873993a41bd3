#include "platform/wiring.h"

#include "platform/seams.h"

void install_platform_services() {
  // The platform layer reaches nothing above it yet.
  bw::seams::mark_owner_wired("platform");
}

void reset_platform_for_tests() {}
