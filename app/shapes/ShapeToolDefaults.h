// What the rectangle and oval shape tools' new layers take from the vector
// shapes (app/document/selection/ShapeCreation.h): the default shape's
// attributes, and the outline bounds and direction of a shape just made.
// Main thread only.
#pragma once

#include "app/document/selection/ShapeCreation.h"

// The default shape's attributes as a new rectangle or oval starts from
// them.
NewShapeDefaults new_shape_defaults_from_default_shape();
// The outline bounds computed and, when `orient`, the outline turned to run
// in direction 1.
void finish_new_tool_shape(shape* s, bool orient);
// Hands both to the shape creation (the shapes' install).
void install_shape_tool_defaults();
