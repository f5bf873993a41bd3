// The one registry of named entry points (the effects' entry points,
// EffectCommands.h, are bound and run through it too): the menu commands
// whose work belongs to an area
// that is not built yet or sits above the menus: the preferences dialog,
// the movies, the workspaces, the Sketch Pad book, the video source, the
// plug-in floaters, the art-material libraries and their Mover, the Brush
// Creator, the framework palettes, the screen mode and the like. The
// palettes' display states an enabler reads for a check mark or a text (a
// list's view mode) are named entry points too, asked without a log line. A record's handler calls
// the entry point by name; the owner binds the name from its install function. A name nobody bound
// logs "entry point not available: <name>" and does nothing, so no command reports work it did not
// do.
//
// The families that call entry points declare the names they call, so that
// the wiring test can list those still unbound.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class canvas;
class cruiser;

namespace Quarn::Brushwerk::Menus {

// What a handler hands its entry point: whole numbers in the order the
// entry point names them (a library kind, a palette number, a command id,
// a menu item), a text (a dialog's title), and the document and layer it
// acts on (null for none).
struct EntryArguments {
  std::vector<int32_t> numbers;
  std::wstring text;
  canvas* document = nullptr;
  cruiser* layer = nullptr;

  int32_t number(size_t at, int32_t otherwise = 0) const {
    return at < numbers.size() ? numbers[at] : otherwise;
  }
};

// An entry point answers a number (queries: a count, a yes as 1; the
// Mover: 1 when a library changed); other actions answer 0, or
// kEntryCancelled when their user cancelled them (a dialog, a question):
// nothing was done, and nothing that follows the action may run.
using NamedEntryPoint = std::function<int32_t(const EntryArguments&)>;
inline constexpr int32_t kEntryCancelled = -1;

// What running an action's entry point came to.
enum class EntryOutcome : uint8_t { kDone, kCancelled, kNotAvailable };

// Binds a name to its entry point; a null entry point unbinds it.
void register_named_entry_point(std::string_view name, NamedEntryPoint entry);
bool named_entry_point_bound(std::string_view name);
// Runs the named entry point and answers what it answered; nothing (after
// logging "entry point not available: <name>") when none is bound.
std::optional<int32_t> run_named_entry_point(std::string_view name,
                                             const EntryArguments& arguments = {});
std::optional<int32_t> run_named_entry_point(std::string_view name,
                                             std::initializer_list<int32_t> numbers);
// The same without the log line, for enablers, which run at every menu
// update: an unbound query answers nothing, or `otherwise`.
std::optional<int32_t> ask_named_entry_point(std::string_view name,
                                             const EntryArguments& arguments = {});
int32_t ask_named_entry_point(std::string_view name, const EntryArguments& arguments,
                              int32_t otherwise);

// The names a command family calls (kept for the list below). The table
// keeps the views, not copies: a name's text must last as long as the
// process, as a family's static names do.
void declare_named_entry_points(std::initializer_list<std::string_view> names);
void declare_named_entry_points(std::span<const std::string_view> names);
// The declared names nothing has bound, sorted.
std::vector<std::string> unbound_named_entry_points();

void reset_named_entry_points_for_tests();

}  // namespace Quarn::Brushwerk::Menus
