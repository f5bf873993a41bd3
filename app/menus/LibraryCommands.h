// The records of the art-material library commands (brush looks, nozzles,
// gradients, papers, patterns, weaves and lighting, and the Mover that
// moves items between two libraries of a kind), and the registry of named
// entry points through which these and the brush-variant commands reach the
// areas above the menus.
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
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/menus/CommandEnablers.h"

class canvas;
class cruiser;

namespace Quarn::Brushwerk::Menus {

// What a command hands its entry point: a number (a library kind, a palette
// number, a command id or a menu item, as the entry point's name says) and
// the document and layer it acts on, where it acts on one.
struct LibraryEntryCall {
  int32_t value = 0;
  canvas* document = nullptr;
  cruiser* layer = nullptr;
};
// An entry point answers a number: for a question its answer, for an
// action 1 when it changed something (the Mover: a library changed), else
// 0.
using LibraryEntryPoint = std::function<int32_t(const LibraryEntryCall&)>;

// Binds an entry point name to its owner's function; null unbinds it.
void register_library_entry_point(std::string_view name, LibraryEntryPoint entry);
bool library_entry_point_bound(std::string_view name);
// Runs the named entry point and gives its answer; nothing (after logging
// "entry point not available: <name>") when none is bound.
std::optional<int32_t> run_library_entry_point(std::string_view name,
                                               const LibraryEntryCall& call = {});
// The same without the log line, for the questions enablers ask on every
// menu update.
std::optional<int32_t> ask_library_entry_point(std::string_view name,
                                               const LibraryEntryCall& call = {});
// Every entry point name the library and brush-variant records call, and
// those of them nothing has bound.
const std::vector<std::string_view>& library_entry_point_names();
std::vector<std::string> unbound_library_entry_points();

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
void reset_library_entry_points_for_tests();

}  // namespace Quarn::Brushwerk::Menus
