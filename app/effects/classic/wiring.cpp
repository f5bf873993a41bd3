#include "app/effects/classic/wiring.h"

#include "app/document/selection/FrisketRaster.h"
#include "app/effects/classic/SoftenRect.h"
#include "platform/seams.h"

void install_fxclassic_services() {
  bw::seams::install(SelectionEffectServices{&soften_rect});
  // Only the softening of this area is built: it marks itself wired when it
  // provides everything the document model asks of it.
}
