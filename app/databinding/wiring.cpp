#include "app/databinding/wiring.h"

void install_databinding_services() {}

void reset_databinding_for_tests() {}
