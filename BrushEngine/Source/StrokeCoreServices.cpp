#include "BrushEngine/Source/StrokeCoreServices.h"

namespace {

stroke_core_services& Services() {
  static stroke_core_services services;
  return services;
}

}  // namespace

void install_stroke_core_services(const stroke_core_services& services) {
  Services() = services;
}

const stroke_core_services& current_stroke_core_services() {
  return Services();
}

void reset_stroke_core_services_for_tests() {
  Services() = stroke_core_services{};
}
