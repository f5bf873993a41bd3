#include "app/colour/management/wiring.h"

#include <new>

#include "app/colour/management/CMDocument.h"
#include "app/document/model/Picture.h"
#include "app/document/seams/ColourSeams.h"
#include "platform/seams.h"

namespace {

ColourManagement* new_colour_management(canvas* document) {
  return new (std::nothrow) ColourManagement(document);
}

void release_colour_management(ColourManagement* cm) {
  delete cm;
}

const bw::platform::ColourProfile* source_profile(canvas* c) {
  return c != nullptr && c->colour_management != nullptr
             ? c->colour_management->EffectiveReference()
             : nullptr;
}

ColourManagement* copy_colour_management(const ColourManagement* cm) {
  if (cm == nullptr) return nullptr;
  auto* copy = new (std::nothrow) ColourManagement(nullptr);
  if (copy != nullptr) copy->CopyColorState(*cm);
  return copy;
}

}  // namespace

ICMDocument* get_cm_document(const canvas* picture) {
  return picture != nullptr ? picture->colour_management : nullptr;
}

void install_colourmanagement_services() {
  DocumentColourManagementServices services;
  services.new_colour_management = new_colour_management;
  services.release_colour_management = release_colour_management;
  services.source_profile = source_profile;
  services.copy_colour_management = copy_colour_management;
  bw::seams::install(services);
}

void reset_colourmanagement_for_tests() {
  profile_questions() = ProfileQuestions{};
}
