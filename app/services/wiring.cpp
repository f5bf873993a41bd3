#include "app/services/wiring.h"

void install_application_services() {}

void reset_application_for_tests() {}
