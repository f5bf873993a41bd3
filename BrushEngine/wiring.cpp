#include "BrushEngine/wiring.h"

#include "BrushEngine/Source/DocumentSeams.h"

void install_brushengine_services() {
  install_brushengine_document_seams();
}

void reset_brushengine_for_tests() {}
