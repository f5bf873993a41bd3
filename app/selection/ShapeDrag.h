// The shape tools' rectangle and oval drag, which makes a shape layer
// (ShapeCreation.h) from the rectangle the pointer spans.
#pragma once

#include <cstdint>

struct AdjusterPress;
struct EditArea;

// The shape tools' drag from a press in the view: the outline of the kind
// (101 rectangle, 102 oval; `constrain` squares it) follows the pointer to
// the release, and a rectangle more than one pixel high or wide becomes a
// shape layer of the deselected document. True when a layer was made.
bool drag_shape_layer(EditArea* view, const AdjusterPress& press, int16_t kind, bool constrain);
