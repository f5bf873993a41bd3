#include "app/effects/image/ReshadeLiquidInk.h"

#include "app/document/model/Floater.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/Picture.h"

namespace fximage {
namespace {

void reshade_list(ListLinks* head) {
  if (head == nullptr) return;
  for (ListLinks* l = head->next; l != head; l = l->next) {
    cruiser* f = floater_of(l);
    if (f->kind == kFloaterLiquidInk)
      wet_layer_kind(kFloaterLiquidInk).shade_rect(f, nullptr);
    else if (f->kind == kFloaterGroup)
      reshade_list(child_list(f));
  }
}

}  // namespace

void reshade_liquid_ink_layers_of(canvas* document) {
  if (document != nullptr) reshade_list(child_list(document));
}

void reshade_liquid_ink_layers() {
  reshade_liquid_ink_layers_of(get_current_picture());
}

}  // namespace fximage
