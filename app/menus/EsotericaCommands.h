// The Effects menu's Esoterica, Objects and Orientation records.
//
// The effects among them (Marbling, Auto Clone, Maze, Align, the flips ...)
// run the entry points their owners bind in the effect registry
// (EffectCommands.h) with the interactive arguments, and then remember
// their own key for Last Effect; an unbound one logs "effect not
// available: <name>" and is not remembered. Auto Clone acts only on a real
// choice (valid flag set).
//
// The orientation items drive the transform tool. SelectTransformMode
// chooses the tool when another one is current, sets its mode (0
// perspective distort, 1 distort, 2 skew, 3 rotate, 4 scale, 5 move) and
// publishes the mode on the "Transformation State" source, also when the
// tool could not be chosen. The rotate and scale dialogs are opened after
// the mode is set, so a cancelled dialog leaves the tool in that mode.
// Free Transform is off while the transform tool is current; Commit hands
// the current tool's pending edit to the tool (the transform tool then
// lands it and gives way to the layer adjuster).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/menus/CommandEnablers.h"
#include "app/menus/EffectCommands.h"

namespace Quarn::Brushwerk::Menus {

struct EsotericaCommand {
  const char* key;
  int32_t command;
  const char* entry;
  EffectArguments arguments;
  EnableRule rule;
  bool guarded;  // does nothing on a call whose valid flag is clear
};
// The fifteen records that run an effect entry point.
std::span<const EsotericaCommand> esoterica_commands();
// The entry point names of those records that nothing has bound.
std::vector<std::string> unbound_esoterica_entry_points();

void SelectTransformMode(int16_t mode);

// The enabling rule of an orientation record that chooses or ends a
// transform mode; null for another key.
const EnableRule* orientation_menu_rule(std::string_view key);
// Transform rule T, which the mode items and the dialogs share.
const EnableRule& transform_rule();

void register_esoterica_commands();

}  // namespace Quarn::Brushwerk::Menus
