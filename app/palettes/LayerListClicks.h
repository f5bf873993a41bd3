// What a click in the Layers list does beside its rows' own boxes
// (CFloThumbList::Click, ThumbLists.h): a layer's transparency loaded as the
// selection. Main thread only.
#pragma once

#include <cstdint>

#include "rip/GeometryTypes.h"

class canvas;
class cruiser;

// The selection operation of a Command-click right of a row's eye column
// (without a row: within the list's bounds less 24 pixels at the left and
// 2 at the right): 0 replace with Command alone, + 1 with Shift, + 2 with
// Option; 4 when Command is up or the point lies outside.
int16_t transparency_click_operation(uint16_t modifiers, const QDRect* row, const QDRect& bounds,
                                     LongPoint where);
// Loads the transparency of the selected layers (two or more: their
// union) or else of the clicked layer (not the canvas) into the selection
// with the operation (0 replace, 1 add, 2 subtract, 3 intersect). False
// when nothing could be loaded.
bool load_transparency_as_selection(canvas* document, cruiser* clicked, int16_t operation);
// A double click's dialog for the floater, by its kind: the shape
// attributes for a shape, nothing for a text or plug-in layer, else the
// attribute dialog of its kind through the entry points
// "run_watercolor_layer_attributes", "run_liquid_ink_layer_attributes" and
// "run_layer_attributes" (numbers none, the document and the layer), which
// the dialogs' owner binds.
void open_layer_dialog(canvas* document, cruiser* floater);
// Declares those entry points (the palettes' install).
void declare_layer_list_entry_points();
