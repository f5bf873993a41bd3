// The current layer and the selected layers of a document: selecting and
// deselecting layers, the Info display's read-out of the selected layers,
// invalidating a layer, removing and deleting a layer, and moving a layer by
// an offset.
//
// A document has one current layer (canvas::current_floater, changed only
// through SetCurrentFloater) and any number of selected layers (each
// floater's `selected` byte). The document mirrors the current pixel,
// watercolour or liquid-ink layer's two masking options in
// current_layer_options (both 0 for other kinds).
//
// None of these routines fails visibly: without a document, a view or a
// current layer they do nothing. Expanded groups are never removed or
// deleted here. Main thread only.
#pragma once

#include <cstdint>

#include "app/services/DataSourceBridge.h"
#include "platform/os/signals.h"

class canvas;
class cruiser;

// Makes the layer current (`toggle`: Shift-click, which takes a selected
// layer out of the selection instead). A shape layer drops the document's
// pixel selection. `update_palettes` shows the shape's settings in the
// controls; `record_path` refreshes the recorded shape-selection path.
void select_layer(canvas* document, cruiser* floater, bool update_palettes, bool toggle,
                  bool record_path);
// Makes no layer current; `record` appends the deselect record (type 30,
// header flags 0).
void deselect_layer(canvas* document, bool record);
// Clears the selected byte of every layer (open groups and the pieces of
// pixel layers walked too).
void deselect_all_layers(canvas* document);
// A layer is selected (open groups searched, a pixel layer's pieces count).
bool any_layer_selected(const canvas* document);

// The union of the selected layers' picture bounds, a watercolour layer's
// spreading wet area included ({0, 0, 0, 0} when none)
// and `live`, for the Info display; the tools publish it.
inline bw::signals::Signal<InfoRect, bool> layer_info_bounds_changed{"layer_info_bounds_changed"};
void update_layer_info(bool live);

// Invalidates the layer's area on screen (the whole document for the
// document itself), dynamic layers depending on it included.
void invalidate_layer(canvas* document, cruiser* floater);

// The layer that becomes current when the current layer of the current
// document goes away: a neighbour in the holder's list (after: the one above
// first; before: the one below first), else the holder unless it is the
// document; null for any other layer.
cruiser* layer_after_removal(cruiser* floater, cruiser* holder);
cruiser* layer_before_removal(cruiser* floater, cruiser* holder);
// What remove_layer answers when the current layer did not change.
cruiser* current_layer_unchanged();
// Unlinks the layer from the current document (undoably while
// set_undoable_layer_removal is on); when it was current its neighbour
// becomes current. The caller (or the undo entry) then owns it.
cruiser* remove_layer(cruiser* floater);
// The plug-in host's switch around its own layer removals.
void set_undoable_layer_removal(bool on);

// Deletes the layer from the document: with undo an entry (undo 33) keeps
// it and the place it followed, and record 33 is appended; without, the
// caller owns the unlinked layer. A layer the brush engine paints into is
// forgotten first; no layer is current afterwards when it was.
void delete_layer(canvas* document, cruiser* floater, bool with_undo);

// The Clear of the current layer: with `delete_floater` set the current,
// unlocked layer is deleted undoably, its area drawn again; otherwise the
// Edit menu's Clear runs. Records nothing: the caller writes its Clear
// record (49) after it. `flag` is the caller's, passed to the record.
void clear_current_selection(canvas* document, bool delete_floater, bool flag);

// Moves the layer and everything it holds by (dh, dv) pixels: wet layers'
// planes, a transformed layer's 16.16 position, a shape's path (bounds
// following it, rounded outwards) and a text layer's layout.
void offset_layer(cruiser* floater, int32_t dv, int32_t dh);
// The mover of a move undo record: a shape's path moved by (a, b) in 16.16
// (a across, b down), its bounds following it; other objects stay.
void move_object_by(cruiser* object, int32_t a, int32_t b);
// Recomputes the bounds of the group holding the layer in the current
// document.
void update_parent_group_bounds(cruiser* floater);

void reset_layer_selection_for_tests();
