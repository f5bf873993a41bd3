// The records of the art-material library commands (brush looks, nozzles,
// gradients, papers, patterns, weaves and lighting, and the Mover that
// moves items between two libraries of a kind), and the names of the entry
// points (NamedEntryPoints.h) through which these and the brush-variant
// commands reach the areas above the menus.
//
// The looks commands call the brush library and the script layer directly.
// The nozzle, gradient, paper, pattern and weave libraries, the Mover
// dialog, the legacy palettes and the Brush Creator sit above the menus:
// their owners bind entry points by name from their wiring. A command whose
// entry point nobody bound logs "entry point not available: <name>" and
// does nothing else; in particular the restore commands ask their question
// (caution alert 322) only when there is something to restore with.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "app/menus/CommandEnablers.h"

namespace Quarn::Brushwerk::Menus {

// Every entry point name the library and brush-variant records call; the
// records declare them when they register.
std::span<const std::string_view> library_entry_point_names();

// The Mover's library kinds used by these commands.
inline constexpr int32_t kMoverLooks = 3;
inline constexpr int32_t kMoverLighting = 8;
inline constexpr int32_t kMoverNozzles = 10;
// Asked before a default library replaces the open one: 1 goes on.
inline constexpr int16_t kAlertRestoreDefaultLibrary = 322;

// Make Nozzle From Group needs a document with layers, and no group among
// the selected layers.
const EnableRule& make_nozzle_from_group_rule();

// Registers the records, and answers condition 181 (a brush look is
// current, so Export Look and Edit Look have one to work on) from the look
// played last.
void register_library_commands();

}  // namespace Quarn::Brushwerk::Menus
