// Layer commands that change the tree's structure or turn floaters into
// plain pixels: commit, trim, drop all and moving a floater to another
// place in the tree (the layer list's drag, also played from scripts), with
// the records of the move and of the list attributes.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "app/document/model/DocumentAlerts.h"
#include "app/scriptcore/ScriptRecordTypes.h"

class cruiser;

// By the kind of the current floater: a reference pixel layer, the
// selected shapes, the dynamic layers, a watercolour or liquid-ink layer
// (kAlertConversionFailed when it cannot be converted) or a text layer becomes pixels.
// Plain pixel layers and groups: nothing.
void commit_current_layer();

// Collapses the selection into one pixel layer: one selected group is
// collapsed in place; several floaters are grouped first, and the result
// takes the name of the topmost selected top-level floater. Declined in
// the confirmation: nothing changes and nothing is recorded. The menu and
// script commands pass (0, 0, true, 0xFFFF, true). True when collapsed;
// a collapse that failed has reported why (a played one then stops).
bool collapse_layers(int16_t method, int16_t depth_method, bool keep, uint16_t opacity, bool full);
// Groups the selected floaters; records "floating_group_items" when it did
// and no undo entry was open.
bool group_and_record(bool undo_open);
void group_command();

// Shrinks the current floater to its painted area with one undo entry and
// a "trim" record. Null without a current edit area and layer; a shape is
// returned unchanged. Without an undo entry: null, kAlertUndoFailed
// reported, nothing changes.
cruiser* trim_current_layer();

// Puts the floater's friskets back into the selection, undoably. False
// with kAlertNoActiveFrisket when it has no active frisket, or kAlertUndoFailed when no undo
// entry could be made; nothing changes then.
bool restore_layer_frisket(cruiser* floater);

// True when no floater of the current picture is locked, at any level.
bool can_drop_all_layers();
void drop_all_layers();

// Moves `item` to just above `destination` (the current picture itself:
// to the bottom of its stack) with one undo entry (kUndoFloaterMoved, kRecordFloaterMove).
// False, and nothing changes, when either is null, the destination is the
// item or lies inside it (that would cut the item's subtree off the
// document), or the destination is not in the current picture.
bool move_floater_after(cruiser* item, cruiser* destination);

// The "floater_move" record: header {150, 0, 16 + both sizes}, the two
// 32-bit block sizes, then the item's and the destination's path blocks;
// appended to `stream` when given, else written to the recording scripts.
void record_floater_move(std::vector<uint8_t>* stream, const std::vector<uint8_t>& item_path,
                         const std::vector<uint8_t>& destination_path);
// The "floater_list_attributes" record: header {256, 0, 14 + path size},
// the expanded and visible bytes, the 32-bit path size, the path block.
void record_list_attributes(std::vector<uint8_t>* stream, const std::vector<uint8_t>& path,
                            bool expanded, bool visible);
