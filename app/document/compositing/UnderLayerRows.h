// The paint a brush dab on a layer sees when the layer samples what lies
// below it: one row of everything visible under the layer, with the layer's
// own row composited over it by the layer's composite method.
//
// Main thread only (the compositing scratch rows).
#pragma once

#include <cstdint>

class canvas;
class picture;

// `count` pixels of layer row `row` from layer column `column` (layer
// coordinates): the composite of the canvas and its layers below `layer`
// with the layer's row drawn over it into `composite`, and the layer's own
// row (with its wet paint) into `layer_row`. For the canvas itself both get
// its own row. Nothing for a null argument or a count of 0 or less.
void composite_under_layer_row(canvas* c, picture* layer, int16_t row, int16_t column,
                               int16_t count, uint32_t* composite, uint32_t* layer_row);
