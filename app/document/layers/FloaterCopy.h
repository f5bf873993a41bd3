// Deep copies of floaters: pixel planes, attributes, outlines, annotations,
// mask, note and children, for duplicating layers, pasting, lifting a
// floater out of a plug-in, effects applied to a copy and undo.
//
// A copy is a new floater of the same kind, linked into no list: the caller
// links it, releases it (release_cruiser) or hands it to undo. Source and
// copy never share a plane: every plane is copied row by row, with progress
// and cancel.
//
// Main thread only.
#pragma once

#include "app/document/model/Picture.h"

// The copy, or null (no memory, cancelled, or a part could not be copied).
// With a rectangle, and only while a document is open, the copy is placed
// at the rectangle's top-left (pixel-kind copies get margin planes covering
// it in the current picture) and every child moves by the same amount.
cruiser* copy_layer(cruiser* floater, const QDRect* rect);
// The same copy of a pixel or watercolour layer built inside a layer object
// the caller allocated (the plug-in layer copies its base part so). Null,
// building nothing, for a null floater, another kind, or a rectangle.
cruiser* copy_layer_into(layer* destination, cruiser* floater, const QDRect* rect);
// A pixel-kind floater's planes copied into a new margin layer of the
// current picture over the floater's bounds, with neutral attributes
// (opacity and mask modes 0, composite method 8, depth 0). Null on failure.
layer* copy_layer_to_current_picture(cruiser* floater);

// The planes a pixel-kind layer may hold besides its colour plane, in the
// order they are copied: the second (wet-media) plane, the wet plane, the
// fourth plane and the depth plane.
constexpr int kOptionalPlanes = 4;
TilePictureRef* optional_plane(picture* p, int index);
