#include "app/menus/wiring.h"

#include "platform/seams.h"

void install_menus_services() {}

void reset_menus_for_tests() {}
