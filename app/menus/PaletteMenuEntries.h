// The option menus of the palettes (masks, portfolio, art-material
// libraries, colour set, mixer, scripts, brush palette and brush tracker),
// and the named entry points through which menu records reach code of areas
// the menus cannot call.
//
// A named entry point takes one whole-number argument and answers a number
// (a mover's "a library changed", a dialog's "confirmed"). Its owner binds
// it by name from its wiring; an entry point nobody bound logs "<name> not
// available" and answers nothing, so a command never seems to have run. A
// named state is a number the enablers read for a check mark or a text (a
// list's view mode, a display option); an unbound state leaves the item's
// mark and text as they are.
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
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/menus/CommandEnablers.h"
#include "app/menus/CommandTable.h"

namespace Quarn::Brushwerk::Menus {

using MenuEntryPoint = std::function<int32_t(int32_t argument)>;
using MenuStateQuery = std::function<int32_t()>;

// A null entry point or query unbinds the name.
void register_menu_entry_point(std::string_view name, MenuEntryPoint entry);
void register_menu_state(std::string_view name, MenuStateQuery query);
// Names a caller will run, for unbound_menu_entry_points.
void expect_menu_entry_point(std::string_view name);
// Runs the named entry point; nothing (after logging "<name> not
// available") when none is bound.
std::optional<int32_t> run_menu_entry_point(std::string_view name, int32_t argument = 0);
std::optional<int32_t> menu_state(std::string_view name);
// The expected entry point names nothing has bound, sorted.
std::vector<std::string> unbound_menu_entry_points();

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
// (scripts 55 to 57, strokes 84 and 85, mask channels 24) and binds the
// entry points and states of the owners below the menus.
void register_palette_menu_commands();
void reset_palette_menu_entries_for_tests();

}  // namespace Quarn::Brushwerk::Menus
