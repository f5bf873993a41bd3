#include "foundation/wiring.h"

void install_foundation_services() {}

void reset_foundation_for_tests() {}
