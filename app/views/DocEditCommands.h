// The document operations the menus, the keyboard and script playback
// share: moving the selection by a view pixel (Move, ten at a time, and
// Nudge), clearing the selection or deleting the selected layers, clearing
// the whole canvas, and the script commands "delete" / "delete_btn"
// (record 49), "delay" (parameter 51) and "view_mask" (record 219).
//
// A held key's repeated Move or Nudge adds to the undo step its first press
// opened, so one undo takes the whole held move back.
//
// The "delay" of a played script waits with the event queue read and the
// display kept live, and a Command-period (or any cancel) ends both the
// wait and the playback: a scripted delay of hours never holds the
// application.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "app/menus/CommandTable.h"
#include "app/scriptcore/ScriptRecordTypes.h"

class canvas;

namespace bw::views {

using bw::scriptcore::kRecordDeleteCommand;
using bw::scriptcore::kRecordViewMask;
inline constexpr int16_t kDelayParameter = 51;
inline constexpr int16_t kUndoClearCanvas = 49;
inline constexpr int32_t kMoveStepsAtOnce = 10;
inline constexpr int32_t kDelayTicksPerSecond = 60;

// Moves the selection by (dx, dy) in 16.16 picture units, ten times that
// with `times_ten`: the selected shape points while a path-editing tool
// other than the layer adjuster is chosen; else the selected layers
// (rounded to whole pixels) when the document has a current layer; else
// the selected friskets. Nothing without a current edit area. Unless the
// call's key repeats, the layer move opens undo 32 (the friskets save the
// selection, undo 240).
void nudge_selection(const Quarn::Brushwerk::Menus::CommandCall& call, int32_t dx, int32_t dy,
                     bool times_ten);
// The picture units of one view pixel for the current edit area's
// document: its pixels per view pixel with a current layer, else its
// inverse zoom (16.16). 0 without an edit area.
int32_t nudge_step();

// Clear and Delete: `delete_layers` with a current layer deletes the
// selected layers; `legacy` (an older script's line) deletes them with a
// current layer and does nothing else; otherwise a mask channel or the
// selection is cleared (the canvas to the paper colour, a layer to
// transparent pixels) and, without a selection, deletable selected layers
// are deleted. Nothing is recorded on the way (the caller records);
// answers whether anything changed.
bool clear_selection(canvas* document, bool delete_layers, bool legacy);
// File > Clear: the whole canvas takes the paper colour (wet paint dried
// first), undoably (undo 49); the selection ends empty.
bool clear_canvas(canvas* document);

// Script records: header {49, flag, 8}; parameter {6, 51, 10} and seconds.
void record_delete(bool button);
void record_delay(int16_t seconds);
// The played "delay": waits `seconds` (a negative value waits nothing)
// reading the event queue; false when the user cancelled, and playback is
// then asked to stop.
bool play_delay(int16_t seconds);

// The script commands, the Move and Nudge keys and "MenuFile|Clear".
void register_doc_edit_commands();
// The eight Move and Nudge keys, the ones a held key repeats.
std::span<const std::string_view> nudge_command_keys();

}  // namespace bw::views
