// The layer switches: drop with mask, layer indicators, auto-select,
// preserve transparency and pick-up colour (one each for the application),
// and the per-floater visibility, lock and list attributes.
//
// Each switch setter stores the switch, publishes it, redraws what depends
// on it and writes one script record whose type is the switch's parameter
// number. The stroke code reads auto-select, preserve transparency and
// pick-up through layer_switches().
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/scriptcore/ScriptRecordTypes.h"
#include "foundation/TVXStringUTF8.h"

class cruiser;

// Commands whose menu items follow a switch.
constexpr int32_t kCommandShowLayerIndicators = 44;
constexpr int32_t kCommandDropWithMask = 45;

// Data sources of the switches.
constexpr int32_t kSourceAutoSelectLayer = 3;
constexpr int32_t kSourceFloaterDropWithMask = 187;
constexpr int32_t kSourceFloaterShowMarquee = 197;

struct LayerSwitches {
  uint8_t drop_with_mask = 0;
  uint8_t show_layer_indicators = 0;
  uint8_t auto_select_layer = 0;
  uint8_t preserve_transparency = 0;
  uint8_t pick_up_underlying_color = 0;
};
LayerSwitches& layer_switches();
// Every switch cleared (tests).
void reset_layer_switches_for_tests();

void set_drop_with_mask(bool on);
void set_show_layer_indicators(bool on);
// "Hide Layer Indicators" while the indicators are shown, else "Show Layer
// Indicators", looked up in the "General" string table (the key itself when
// the table has no entry).
TVXStringUTF8 layer_indicators_menu_title();
// With a layer list bound: refreshes it, the channel list and the layer
// commands, and publishes the indicators switch again.
void refresh_layer_list_state();
// True while a layer list is bound to the "Floater List" source; the
// palette that holds the list sets it.
bool layer_list_bound();
void set_layer_list_bound(bool bound);
void set_auto_select_layer(bool on);
void set_preserve_transparency(bool on);
void set_pick_up_underlying_color(bool on);

// Per-floater visibility and lock.
void show_floater(cruiser* floater);
void hide_floater(cruiser* floater);
void toggle_floater_visibility(cruiser* floater);
void lock_floater(cruiser* floater);
void unlock_floater(cruiser* floater);

// The layer list's expanded and visible state of a floater. Showing or
// hiding a group shows or hides every floater in it, nested groups
// included, with one undo entry that keeps each one's own visibility (when
// a document that keeps undo cannot make it, kAlertUndoFailed and the visibility
// stays). The document is marked changed in every case. False when the
// visibility asked for was refused.
bool set_list_attributes(cruiser* floater, bool expanded, bool visible);
