#include "BrushEngine/Source/LayerUnderRows.h"

#include "BrushEngine/Source/TextureFetch.h"
#include "app/document/compositing/UnderLayerRows.h"
#include "platform/seams.h"

void install_composite_under_layer_row() {
  LayerUnderServices services;
  services.composite_under_layer_row = &composite_under_layer_row;
  bw::seams::install(services);
}
