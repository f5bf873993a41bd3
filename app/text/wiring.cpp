#include "app/text/wiring.h"

void install_text_services() {}

void reset_text_for_tests() {}
