#include "BrushEngine/wiring.h"

void install_brushengine_services() {}

void reset_brushengine_for_tests() {}
