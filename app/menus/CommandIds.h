// Command ids: the one table of command names and their numbers.
//
// Menu items, palette buttons and scripts that know a command only by its
// name turn it into the command id here and work with the number from then
// on. Ids run 0 to kHighestCommandId (0 is a valid command); kNoCommand
// means the name is no command. The match is exact and case-sensitive: no
// trimming, no prefix match. Look-ups allocate nothing and may run on any
// thread once the table is built (it is built on first use).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Quarn::Brushwerk::Menus {

inline constexpr int32_t kNoCommand = -1;
inline constexpr int32_t kHighestCommandId = 846;

int32_t command_name_to_id(std::string_view name);
// A NUL-terminated name; null gives kNoCommand.
int32_t command_name_to_id(const char* name);

// The first name of an id in the table, empty for an id without a name.
std::string_view command_name_for_id(int32_t id);

// The table's names in order, for walks over every name (the six retired
// names that give kNoCommand included).
size_t command_name_count();
std::string_view command_name_at(size_t index);

}  // namespace Quarn::Brushwerk::Menus
