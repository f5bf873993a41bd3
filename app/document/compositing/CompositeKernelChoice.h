// Choosing the compositing kernel for a layer or a shape: the colour code's
// choice when it is installed, otherwise the floater's own settings.
#pragma once

class picture;
class shape;

// The colour code's selection when installed; otherwise the layer's opacity,
// full-composite byte and composite method through its pixels' transparency
// (a picture that is not a layer: full opacity, normal method).
void select_layer_composite_kernel(const picture* layer, bool transparent_destination);
// The same for a shape's fill or stroke; otherwise normal at full opacity.
void select_shape_composite_kernel(const shape* s, bool stroke);
