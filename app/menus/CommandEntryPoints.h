// Named entry points of commands whose owners sit above the menus and are
// not all built yet (the framework's palettes, the screen mode, the custom
// palette organizer ...). An owner binds its entry point by name from its
// install function; a command calls it by name with one number and gets
// one number back. An entry point nobody bound logs "<name> not
// available" once per call and answers 0, so a command never reports
// something that did not happen; the unbound names of a list can be asked
// for (the wiring test prints them).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Quarn::Brushwerk::Menus {

using CommandEntryPoint = std::function<int32_t(int32_t)>;

// A null entry point unbinds the name.
void register_command_entry_point(std::string_view name, CommandEntryPoint entry);
bool command_entry_point_bound(std::string_view name);
// The entry point's answer; 0, after logging, when none is bound.
int32_t run_command_entry_point(std::string_view name, int32_t argument = 0);
// The names of `names` that nothing has bound, in order.
std::vector<std::string> unbound_command_entry_points(std::span<const char* const> names);

void reset_command_entry_points_for_tests();

}  // namespace Quarn::Brushwerk::Menus
