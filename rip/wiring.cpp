#include "rip/wiring.h"

void install_rip_services() {}

void reset_rip_for_tests() {}
