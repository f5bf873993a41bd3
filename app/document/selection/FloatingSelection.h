// Floating selections: lifting the selected pixels of the canvas or of a
// layer into a new pixel layer that can be moved (float_selection_to_layer),
// and merging such a floating piece back into the pixel layer holding it
// (drop_layer).
//
// Where the new layer goes: under the "Scriblo-UI" feature switch always to
// the document's top-level layers; otherwise a float from a layer becomes a
// piece of that layer (a child in its list of pieces) and a float from the
// canvas a top-level layer. A piece is only ever dropped into its holder;
// layers are dropped into the canvas elsewhere (the Drop commands).
//
// Undo: a copy float pushes a floater-added entry (undo 31); a cut pushes a
// pixels-and-floater-added entry for the canvas, or a layer entry of that
// kind for a layer, holding the source tiles under the area; undo removes
// the new layer and restores those tiles. A drop pushes a layer entry for
// the holder (undo 89, kind 10 unless the piece is kept) that re-inserts the
// piece. Main thread only.
#pragma once

#include "app/services/Status.h"

#include <cstdint>

class canvas;
class cruiser;
class picture;

// Lifts the selected pixels of `source` (the document or one of its
// layers) into a new pixel layer, which becomes current. With `use_rect`
// and drawing not limited by the selection the area is target_rect and the
// copy unmasked (opaque); otherwise the area is the marquee's bounds and
// every pixel takes at least the transparency of the mask under it (and
// `switch_tool` makes a selection tool current first). `copy`
// keeps the source pixels, otherwise they are cleared through the
// selection (a cut). Appends the float record (kRecordFloatSelection: header
// {31, 0, 18}, byte use_rect, byte copy, the document's target_rect as four
// int16 top, left, bottom, right). A failure, nothing changed and nothing
// recorded: for an empty area (cancelled(), nothing to tell); alert 249
// when the layer or the undo entry cannot be made, alert 11 when the row
// buffers cannot be had, or when a cut cannot clear its source (the float
// is then undone, so a cut never acts as a copy). The caller shows it.
Status float_selection_to_layer(canvas* document, picture* source, bool use_rect, bool copy,
                                bool switch_tool, bool with_undo);

// Merges the piece (the current layer when null) into the pixel layer
// holding it, by the piece's opacity and transparency over the holder's
// white amount (composite method 1: as a dye through the density tables),
// its depth combined into the holder's. With the drop-and-select switch the
// dropped pixels become the selection. `keep` leaves the piece in place.
// True once dropped; false, nothing changed, when there is no piece to drop
// (the piece is not a pixel layer, or its holder is the document or not a
// pixel layer). A failure, nothing changed, when undo (alert 249) or the row
// buffers (alert 11) cannot be had: a caller that drops something else when
// there is no piece must not do so then.
Result<bool> drop_layer(canvas* document, cruiser* piece, bool keep);
