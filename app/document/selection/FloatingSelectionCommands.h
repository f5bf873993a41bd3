// The script commands named after floating selections, beyond
// "float_selection" (SelectionScriptCommands.h):
//
//   34 "drop_floating_selection" [masked]   header, i16 masked (total 10):
//      the current layer's pixels into the canvas under it
//   32 "float_move_delta x X y Y"            header, i16 x, i16 y (total 12)
//      "float_move top T left L bottom B right R"
//                                            header, rectangle (total 16):
//      the selected layers moved by (x, y), or by the rectangle's top-left
//      corner less target_rect's
//   33 "delete_floating_selection"          header only: the selected
//      layers deleted
//   96 "floating_duplicate_selection"       header only: the selected
//      layers duplicated in place
//
// Both need a document and a current layer. Main thread only.
#pragma once

#include <cstdint>

#include "app/scriptcore/ScriptRecordTypes.h"

class canvas;

using bw::scriptcore::kRecordDropFloatingSelection;
using bw::scriptcore::kRecordFloatMove;
inline constexpr int16_t kUndoDropFloatingSelection = 34;
inline constexpr int16_t kUndoFloatMove = 32;
inline constexpr int16_t kUndoDeleteFloatingSelection = 49;
using bw::scriptcore::kRecordDuplicateFloatingSelection;
inline constexpr int16_t kUndoDuplicateFloatingSelection = 96;

// The current layer's pixels over the part of the canvas it covers,
// undoably (undo 34), the layer left in place: `masked` composites them
// with the layer's kernel, keeping the canvas's mask bytes; otherwise every
// canvas pixel takes the layer pixel's colour and keeps its own mask byte.
// Appends record 34. False, nothing changed and nothing recorded, without
// a current layer over the canvas or when the row buffers cannot be had
// (alert 11).
bool drop_floating_selection_into_canvas(canvas* document, bool masked);

// Moves every selected layer by (dx, dy) pixels, undoably (undo 32), and
// appends record 32 in its delta form. False when nothing is selected.
bool move_selected_layers_by(canvas* document, int16_t dx, int16_t dy);

// Deletes every selected layer as one undo step (undo 49) and appends
// record 33 once. False when nothing is selected.
bool delete_selected_layers(canvas* document);

// Copies every selected layer (a piece with its holder) right after it in
// its list, as one undo step (undo 96); the copies become selected, and the
// current one current. Cancelled or short of memory (alert 11), the step
// is undone and false answered; appends record 96 otherwise. False when
// nothing is selected.
bool duplicate_selected_layers(canvas* document);

void register_floating_selection_script_commands();
