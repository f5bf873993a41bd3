// The option menus of the palettes (masks, portfolio, art-material
// libraries, colour set, mixer, scripts, brush palette and brush tracker).
//
// The records reach code of areas the menus cannot call through named
// entry points (NamedEntryPoints.h): an entry point takes one whole number
// and answers a number (a mover's "a library changed", a dialog's
// "confirmed"); one nobody bound logs "entry point not available: <name>"
// and answers nothing, so a command never seems to have run. A named state
// is an entry point the enablers ask, without a log line, for a check mark
// or a text (a list's view mode, a display option); an unbound state leaves
// the item's mark and text as they are.
//
// Each palette record is one row: its key and id, the entry point its
// handler calls with its argument (guarded rows do nothing on a call whose
// valid flag is clear), for the movers what runs with argument 1 when the
// mover reports a change, and its enabler: an enabling rule
// (CommandEnablers.h), a check mark while a state has a value or a
// condition holds, or a text chosen by a state.
// Rows without an entry point keep the handler their owner registered and
// only take their enabler here; rows whose owners sit below the menus are
// bound here (register_palette_menu_commands).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "app/menus/CommandEnablers.h"
#include "app/menus/CommandTable.h"

namespace Quarn::Brushwerk::Menus {

// How a palette row's enabler decides.
enum class PaletteRuleSource : uint8_t {
  kDefault,   // the default enabler alone (or the table's shared class)
  kRule,      // the row's rule
  kEffectE2,  // the effects' rule E2
  kFloat,     // EnableFloat
};

struct PaletteMenuCommand {
  const char* key;
  int32_t command;
  // Null: the owner registers the handler.
  const char* entry = nullptr;
  int32_t argument = 0;
  bool guarded = false;
  // Movers: run with argument 1, in order, when the entry answers non-zero.
  const char* on_change = nullptr;
  const char* on_change_then = nullptr;
  PaletteRuleSource source = PaletteRuleSource::kDefault;
  EnableRule rule{};
  // A check mark while the state answers `check_value`.
  const char* check_state = nullptr;
  int32_t check_value = 1;
  // A text: `text_set` while the state answers non-zero, else `text_clear`
  // (section "General").
  const char* text_state = nullptr;
  const wchar_t* text_set = nullptr;
  const wchar_t* text_clear = nullptr;
};

std::span<const PaletteMenuCommand> palette_menu_commands();
const PaletteMenuCommand* find_palette_menu_command(std::string_view key);

// The row's enabler and handler, as registered.
void enable_palette_menu_item(const PaletteMenuCommand& row, CommandEnableRecord& record);
void run_palette_menu_command(const PaletteMenuCommand& row, const CommandCall& call);

// Registers the rows' records, the conditions the menus answer for them
// (scripts 55 to 57, strokes 84 and 85, mask channels 24), declares the
// rows' entry point names and binds the entry points and states of the
// owners below the menus.
void register_palette_menu_commands();

}  // namespace Quarn::Brushwerk::Menus
