#include "app/document/compositing/CompositeKernelChoice.h"

#include "app/document/model/Picture.h"
#include "app/document/seams/ColourSeams.h"
#include "rip/CompositeMethods.h"

void select_layer_composite_kernel(const picture* l, bool transparent_destination) {
  if (document_colour_services().select_layer_kernel) {
    document_colour_services().select_layer_kernel(l, transparent_destination);
    return;
  }
  const layer* ly = dynamic_cast<const layer*>(l);
  SelectCompositeKernelEx(GetRIPGlobals(), ly ? ly->layer_opacity : kFullOpacity,
                          l->full_composite != 0, ly ? ly->composite_method : int16_t(0), true,
                          false, false, false, transparent_destination);
}

// Shapes are drawn with the normal method until the colour-management core
// chooses their kernels.
void select_shape_composite_kernel(const shape*, bool) {
  SelectCompositeKernelEx(GetRIPGlobals(), kFullOpacity, false, 0, true, false, false, false,
                          false);
}
