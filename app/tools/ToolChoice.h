// Choosing a tool for the user: the one operation behind every toolbox
// button, shortcut, menu item and script record that picks a tool by id. It
// asks the current tool whether it may be left, shows the tool's settings
// panel, has the tool manager make the new tool, does what a switch between
// particular tools implies, records the switch and publishes the new choice.
// Also the sub-tool families (tools sharing one toolbox button), the tool
// names of the simplified interface and the "new_tool" and "sub_tool"
// script records.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/document/layers/LayerScripts.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "platform/os/signals.h"

namespace Quarn::Brushwerk::Tools {

// Numbered data sources of the tool choice.
inline constexpr int32_t kSourceCurrentTool = 147;  // tool id - 1
inline constexpr int32_t kSourceCompactTool = 392;  // index in the compact table
inline constexpr int32_t kSourceBrushDrawStyleValue = 42;

// Chooses tool `id` (1-34). Nothing happens for the current tool; a current
// tool that refuses to be left stays, and the toolbox is told again. The
// simplified interface (the "Scriblo-UI" switch) gets the new tool's name as
// the text of the current tool's source.
void choose_tool(int16_t id);

// --- What the palettes that show the tool settings hear of a choice ---
// The tool settings palette's panel for the chosen tool, and the item of
// that panel's mode list (the panel's shape control follows the item).
inline bw::signals::Signal<int16_t> tool_panel_chosen{"tool_panel_chosen"};
inline bw::signals::Signal<int16_t> tool_panel_mode_chosen{"tool_panel_mode_chosen"};
// The perspective-grid and crop tools' panels came up: their controls show
// the composition-grid and the crop settings.
inline bw::signals::Signal<> grid_tool_panel_shown{"grid_tool_panel_shown"};
inline bw::signals::Signal<> crop_tool_panel_shown{"crop_tool_panel_shown"};
// A choice is complete (the Info palette's readouts follow it).
inline bw::signals::Signal<> tool_chosen{"tool_chosen"};
// The second half of choose_tool: the switch itself, without the question
// and the panel.
void apply_tool_switch(int16_t id);
// The magic wand starts again (the wand chosen, or its document reverted):
// its samples, match table and click are cleared.
void reset_magic_wand();

// What a tool switch changes for the views. The floater adjuster was chosen
// (true) or left, or another layer tool of its family chosen (false): the
// selected layers of the current document redraw their indicators, and with
// true a current layer of kind 6 turns them on.
inline bw::signals::Signal<bool> layer_indicators_tool_switched{"layer_indicators_tool_switched"};
// The perspective grid tool was chosen (true) or left: the grid is shown or
// hidden and the view drawn again.
inline bw::signals::Signal<bool> perspective_grid_tool_switched{"perspective_grid_tool_switched"};
// A tool was chosen: the layer information shown follows.
inline bw::signals::Signal<> layer_info_tool_switched{"layer_info_tool_switched"};

// The path-editing tools: 11, 12, 16-20 and 34.
bool is_path_editing_tool(int16_t id);
// Entry n of the compact toolbox in compact mode, else tool n + 1.
void select_indexed_tool(int16_t n);
// Writes a "new_tool" record when a script is being recorded.
void record_current_tool(int16_t id);
// The simplified interface's name of a 0-based tool index; empty when it
// has none.
std::string tool_name_for_index(int16_t index);
// The 0-based tool index of a name of that table; -1 when absent.
int16_t tool_index_for_name(const std::string& name);

// The sub-tool families: the family of the current tool chooses its
// member n and remembers it. Other tools: nothing.
void select_sub_tool(int16_t n);
// A family's last choice, by its base tool (2, 4, 11, 13, 16, 32); -1 for
// another id.
int16_t remembered_sub_tool(int16_t family_base);
// The current tool's member number in its family; 0 outside the families.
int16_t current_sub_tool();
// The number of sub-tools a tool's "subindex" may name; 0 for no limit.
int16_t sub_tool_count(int16_t tool);

// --- Script records ---

using bw::scriptcore::kRecordNewTool;
using bw::scriptcore::kRecordSubTool;

// The declarations of "new_tool" and "sub_tool", whose lines, records and
// descriptions are their fields' ("sub_tool" holds its sub-index to the
// named tool's family as the line is read).
std::span<const bw::scriptcore::ScriptCommandDecl> tool_choice_field_commands();

// A text line to a stored record; on error nothing is written.
LayerScriptError parse_tool_choice_line(const std::string& line, std::vector<uint8_t>* record);
// A stored record to its text line. False for a malformed record.
bool print_tool_choice_record(const uint8_t* bytes, size_t size, std::string* line);
// Plays a stored record; `version` is the script's version. False for a
// malformed record.
bool play_tool_choice_record(const uint8_t* bytes, size_t size, int32_t version);
// The script editor's description of a "new_tool" record: its tool id as a
// 16-bit range (0-34). False for a malformed record.
bool describe_tool_choice_record(const uint8_t* bytes, size_t size, int32_t base_position);

// Makes the four tool-state data sources ("any-brush-tool-active" ...);
// called at start-up.
void make_tool_state_sources();

// Forgets the remembered sub-tools (tests only).
void reset_tool_choice_for_tests();

}  // namespace Quarn::Brushwerk::Tools
