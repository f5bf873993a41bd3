#include "app/services/wiring.h"

#include "app/services/BundleLocalization.h"
#include "foundation/VXBundle.h"
#include "platform/seams.h"

void install_application_services() {
  bw::seams::install(LocalizationServices{&GetPreferredBundleLocalization});
  bw::seams::mark_owner_wired("services");
}

void reset_application_for_tests() {}
