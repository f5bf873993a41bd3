#include "app/document/wiring.h"

void install_document_services() {}

void reset_document_for_tests() {}
