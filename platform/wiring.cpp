#include "platform/wiring.h"

void install_platform_services() {}

void reset_platform_for_tests() {}
