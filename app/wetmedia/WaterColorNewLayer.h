// New Watercolour Layer: a watercolour layer over the whole canvas (see
// new_watercolor_layer_for_canvas), named "Watercolor Layer N", linked into
// the current picture and made current.
//
// Main thread.
#pragma once

#include "app/document/model/Picture.h"
#include "app/services/Status.h"

// Links the new layer after the last layer; with `after_current` right
// after the current layer (after the group that holds it, the current
// layer deselected), or at the front of the list when there is none.
// Prepares an undo entry with the layer's insertion, selects the layer
// (with `select` clear the selection is recorded), invalidates it, marks
// the document changed and records the command. Without a current picture
// nothing to tell (cancelled()); alert 11 when memory is short, nothing
// left behind: the command, tool or script that asked shows it.
Result<water_color_layer*> new_watercolor_layer(bool select, bool after_current);

// Links a new wet-media layer as New Watercolour Layer does (above), with
// `record_type` as its undo operation and script record.
void link_new_wet_layer(canvas* document, layer* l, bool select, bool after_current,
                        int16_t record_type);
