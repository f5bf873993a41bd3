#include "app/shapes/wiring.h"

void install_shapes_services() {
  // The vector shapes are not built: their kind and their tables come with
  // them, and the area marks itself wired when it provides them.
}
