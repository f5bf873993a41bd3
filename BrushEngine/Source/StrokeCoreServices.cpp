#include "BrushEngine/Source/StrokeCoreServices.h"

const stroke_core_services& current_stroke_core_services() {
  return bw::seams::current<stroke_core_services>();
}

void reset_stroke_core_services_for_tests() {
  bw::seams::install(stroke_core_services{});
}
