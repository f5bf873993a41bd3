#include "foundation/wiring.h"

#include "foundation/VXBundle.h"
#include "foundation/VXFlippers.h"
#include "foundation/VXFontList.h"
#include "foundation/VXMemMgr.h"
#include "platform/seams.h"

void install_foundation_services() {
  bw::seams::register_table<LocalizationServices>("LocalizationServices", "services");
  bw::seams::register_table<GlyphOutlineServices>("GlyphOutlineServices", "text");
  bw::seams::register_table<MemoryServices>("MemoryServices", "appcore");
  InstallResourceFlippers();
  InstallGrowZone();
  bw::seams::mark_owner_wired("foundation");
}

void reset_foundation_for_tests() {}
