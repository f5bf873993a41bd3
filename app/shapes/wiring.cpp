#include "app/shapes/wiring.h"

void install_shapes_services() {
  // Only the frisket geometry of this area is built, called directly by the
  // areas above: it marks itself wired when it provides everything the
  // document model asks of it.
}
