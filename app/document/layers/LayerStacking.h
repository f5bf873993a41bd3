// The Layers menu commands that change the stacking order and the
// grouping, and the small commands on the current or selected floaters:
// drop and select, drop all, delete layer, the layer indicators and drop
// with mask toggles.
//
// A list's first child is the bottom of the stack. Every command works on
// the current picture and its current floater and does nothing without
// them.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/scriptcore/ScriptRecordTypes.h"
#include "platform/os/signals.h"

class cruiser;
class canvas;
class cruiser_group;
struct QDRect;

// True when the two bounds overlap (touching edges do not).
bool floaters_overlap(const cruiser* a, const cruiser* b);

// The stacking operations on one floater (also used by the plug-in suite).
// Each pushes one undo entry (kUndoFloaterMoved), even when the floater is already at
// the end it moves to. False when the floater is in no list of the current
// picture or the entry could not be made.
bool floater_to_front_op(cruiser* floater);
bool floater_to_back_op(cruiser* floater);
// Up past the non-overlapping siblings above it to just above the first
// that overlaps it; to the top when none does.
bool floater_forward_op(cruiser* floater);
bool floater_backward_op(cruiser* floater);

// The menu commands: the operation on the current floater, then the record.
void floater_to_front();
void floater_to_back();
void floater_forward();
void floater_backward();

// Puts the selected floaters into a new group (named from the group name
// template one above the highest number in use) that becomes current.
// Pushes its own entry (kUndoUngrouped) unless `undo_open`.
bool group_selected_floaters(bool undo_open);
// Moves a group's children into its place (order kept, the last current)
// with one undo entry (kUndoGrouped) that keeps the group.
void ungroup_floater(cruiser* group);
// Faults for tests: with move_records_before_failure at n >= 0, the
// allocation of Ungroup's child-move records fails after n more succeed.
struct LayerStackingFaults {
  int32_t move_records_before_failure = -1;
};
LayerStackingFaults& layer_stacking_faults();
void ungroup_selected_floaters();
// The Ungroup menu command: ungroups, then writes its record.
void ungroup_command();
bool can_group_floaters();
bool can_ungroup_floaters();

// Scrolls the layer list to the current floater's row.
void scroll_layer_list_to_current(canvas* document);

void drop_and_select_command();
void drop_all_command();
// A locked floater is not deleted. With `flag` clear and the layer mask the
// selected channel, only the mask is deleted.
void delete_layer_command(bool flag);
void toggle_layer_indicators_command();
void toggle_drop_with_mask_command();

// Stores the floater in the image portfolio under a name asked in dialog
// 126: 0 when cancelled, refused (kAlertPortfolioShapesOnly or
// kAlertPortfolioPixelLayersOnly when the selection holds more than pixel
// layers) or without an open portfolio; 1 when stored (the floater leaves
// the document, undoably); 2 when storing failed (the reason is shown, the
// floater stays where it was).
// Its caller, a layer dropped on the image portfolio's list, comes with that
// list.
int16_t add_floater_to_portfolio(canvas* document, cruiser* floater);
// A floater was stored in the image portfolio: its list follows.
inline bw::signals::Signal<> image_portfolio_changed{"image_portfolio_changed"};

// Canvas Size of the current layer: with a current layer, runs Canvas Size
// on it, then marks the document changed and reports the layer position
// again. False when nothing ran or nothing changed.
bool canvas_size_of_current_layer();

// Moves every selected floater of the current picture to the end of the
// group's children, recording each move in the current undo entry. Returns
// the floater after which the group is to be linked (null: at the front);
// *bounds is the union of the moved floaters' view bounds and *moved whether
// anything moved.
cruiser* move_selected_into_group(cruiser_group* group, QDRect* bounds, bool* moved);

// The Layers menu commands: key, command id and what the command runs.
struct LayerMenuCommand {
  const char* key;
  int16_t id;
  void (*run)();
};
const std::vector<LayerMenuCommand>& layer_menu_commands();
// Runs the command of a key of layer_menu_commands(); false for another key.
bool run_layer_menu_command(const std::string& key);
