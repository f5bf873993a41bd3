#include "app/document/LayerCreation.h"

#include "app/document/DocumentServices.h"
#include "app/document/FloaterWalk.h"

namespace {

TVXStringUTF8 localized(int16_t table, int16_t index, const char* fallback) {
  TVXStringUTF8 text;
  const DocumentServices& s = document_services();
  if (s.app.localized_string == nullptr || !s.app.localized_string(table, index, &text))
    text.AssignUTF8(fallback);
  return text;
}

}  // namespace

void set_default_layer_name(cruiser* floater, cruiser* document) {
  if (floater == nullptr) return;
  TVXStringUTF8 name_template;
  switch (floater->kind) {
    case kFloaterPixel:
      name_template = localized(1, 239, "Layer %d");
      break;
    case kFloaterWaterColour:
      name_template = localized(1, 631, "Watercolor Layer %d");
      break;
    case kFloaterLiquidInk:
      name_template = localized(1, 624, "Liquid Ink Layer %d");
      break;
    default:
      return;
  }
  unsigned char counted[256];
  if (!name_template.ToPascalString(counted)) return;
  make_unique_layer_name(document, counted, floater->name);
}
