#include "app/document/compositing/UnderLayerRows.h"

#include "app/document/compositing/CompositeKernelChoice.h"
#include "app/document/compositing/LayerRowCompositing.h"
#include "app/document/compositing/WetDepthRows.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "rip/CompositeMethods.h"
#include "rip/RIPGlobals.h"

void composite_under_layer_row(canvas* c, picture* layer, int16_t row, int16_t column,
                               int16_t count, uint32_t* composite, uint32_t* layer_row) {
  if (c == nullptr || layer == nullptr || composite == nullptr || layer_row == nullptr ||
      count <= 0)
    return;
  if (layer == static_cast<picture*>(c)) {
    get_layer_row_wet_paint(c, row, column, count, layer_row);
    for (int16_t i = 0; i < count; ++i) composite[i] = layer_row[i];
    return;
  }
  const int32_t canvas_row = int32_t(row) + layer->origin_v;
  const int32_t canvas_column = int32_t(column) + layer->origin_h;
  composite_row_below_layer(c, layer, int16_t(canvas_row), int16_t(canvas_column), count,
                            composite);
  get_layer_row_wet(layer, row, column, count, layer_row);
  if (floater_hidden(layer)) return;
  select_layer_composite_kernel(layer, false);
  CallCompositePrologue(GetRIPGlobals(), column, row);
  GetCompositeKernel(GetRIPGlobals())(composite, layer_row, count);
}
