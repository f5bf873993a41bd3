// Committing a watercolour layer: it is replaced in the layer list by a
// pixel layer with its colour plane, as Commit and the conversions of the
// layer commands do it.
//
// Main thread.
#pragma once

#include "app/document/model/Picture.h"

// Copies the layer as a pixel layer (its wet planes left out) and links the
// copy in its place, appending to the undo entry the caller prepared an
// undoable unlink of the layer and an undoable insertion of the copy; the
// copy becomes current when the layer was. False, changing nothing, when
// the layer is no watercolour layer of the current picture or the copy
// cannot be made.
bool commit_watercolor_layer(layer* l);
// The same for a liquid-ink layer.
bool commit_liquid_ink_layer(layer* l);
