// The commands no menu bar shows (groups "MenuUnknown" and "MenuUnkown"),
// reached from palettes, the simplified interface's panels, scripts and
// shortcuts: swapping the colour set's colours over the canvas, the escape
// mode switch, the auto-painting stroke and underpainting commands, the
// plug-in floaters, tracing paper, the clone source image and the two
// cloner variants. Also the colour palette's Use Clone Color item, whose
// callee is the brushes', which the colour area does not reach.
//
// Work of areas that are not built goes through named entry points
// (NamedEntryPoints.h).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/menus/CommandEnablers.h"

class canvas;

namespace Quarn::Brushwerk::Menus {

// The partner of a colour in the current colour set: true, with the
// partner in `partner` (0x00RRGGBB), when the colour (its low 24 bits) is
// an entry of the set. The colour set's owner fills it from its install
// function; null: no colour set.
using ColourSetPartner = std::function<bool(uint32_t rgb, uint32_t* partner)>;
void set_colour_set_partner_lookup(ColourSetPartner lookup);

// Replaces every canvas pixel whose colour is in the colour set by its
// partner, keeping each pixel's top byte, under one undo entry (named by
// kRecordSwapColourSetColours, ScriptRecordTypes.h); then the
// canvas is invalidated and marked changed. False, with nothing changed,
// without a document, a colour set or room for the undo entry.
bool swap_colour_set_colours(canvas* document, const ColourSetPartner& partner);

// A process-wide switch that starts off; nothing reads it yet.
bool escape_mode();

// Tracing paper for the hidden item: nothing on a clone-source layer;
// otherwise a flattened copy out of date is rebuilt, then the paper is
// toggled whether or not a clone source can be shown.
void run_hidden_tracing_paper();

// The cloner tool, the cloner category (entry 3 of string table 1004) and
// the variant of entry `entry` of that table, each step through `steps`
// (the real tool and brush selectors unless a test gives its own).
struct ClonerVariantSteps {
  std::function<void(int16_t tool)> choose_tool;
  std::function<bool(const std::string& category)> select_category;
  std::function<bool(const std::string& category, const std::string& variant)> select_variant;
};
inline constexpr int16_t kClonerToolId = 26;
inline constexpr int16_t kClonerNamesTable = 1004;
inline constexpr int16_t kClonerCategoryEntry = 3;
inline constexpr int16_t kClonerSoftEdgeEntry = 4;
inline constexpr int16_t kClonerHardEdgeEntry = 5;
void choose_cloner_variant(int16_t entry, const ClonerVariantSteps& steps);
ClonerVariantSteps real_cloner_variant_steps();

// The rule of InvokeCurrentPlugin: it needs condition 13, which never
// holds, so the item stays off in every state.
const EnableRule& invoke_current_plugin_rule();
const EnableRule& commit_plugin_floater_rule();

void register_hidden_commands();
void reset_hidden_commands_for_tests();

}  // namespace Quarn::Brushwerk::Menus
