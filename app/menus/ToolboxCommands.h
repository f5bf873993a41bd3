// The Toolbox commands: one record per tool of the toolbox, each choosing
// its tool (Tools::choose_tool). None has a command id; all keep the default
// enabler. Some act on every call, the others only when the call's valid
// flag is set (a shortcut typed while the Brush Creator has the keyboard
// leaves it clear). The brush, dodge, burn, rubber-stamp and cloner
// commands also switch the brush's straight-line style off (Brush_Line
// switches it on).
//
// "Toolbox|Text" rebuilds the text tool's font menu first; the text area,
// which sits above the menus, registers it.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace Quarn::Brushwerk::Menus {

// What a Toolbox command does to the brush's straight-line style besides
// choosing its tool.
enum class ToolboxLineStyle : uint8_t {
  kLeave,
  kOff,
  kOn,           // and the line-start marker of the current edit area goes
  kOffAndShown,  // and data source 42 shows the style again
};

struct ToolboxCommand {
  const char* key;
  int16_t tool;
  bool needs_valid;  // acts only on a call whose valid flag is set
  ToolboxLineStyle line = ToolboxLineStyle::kLeave;
};

// Runs a Toolbox command as its record's handler does.
struct CommandCall;
void run_toolbox_command(const ToolboxCommand& command, const CommandCall& call);
// The record of a Toolbox key; null for another key.
const ToolboxCommand* find_toolbox_command(std::string_view key);
// The 34 Toolbox records, "Toolbox|Text" included.
std::span<const ToolboxCommand> toolbox_commands();
// Registers every Toolbox record but "Toolbox|Text".
void register_toolbox_commands();

}  // namespace Quarn::Brushwerk::Menus
