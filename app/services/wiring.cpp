#include "app/services/wiring.h"

#include "app/services/BundleLocalization.h"
#include "app/services/Primitives.h"
#include "foundation/VXBundle.h"
#include "platform/seams.h"

void install_application_services() {
  bw::seams::install(LocalizationServices{&GetPreferredBundleLocalization});
  // Only the bundle localisation of the application services is built: the
  // alerts, progress and numbered data sources the document model asks for
  // come with the rest of the area, which then marks itself wired.
}

void reset_application_for_tests() {
  reset_primitives_for_tests();
}
