#include "app/effects/image/wiring.h"

#include "app/effects/image/CubicWeightTable.h"
#include "platform/seams.h"

void install_fximage_services() {
  // The raster library's cubic samplers read this table (64 KiB, built once).
  build_cubic_weight_table();
  // Only the cubic weights of this area are built: it marks itself wired when it
  // provides everything the document model asks of it.
}
