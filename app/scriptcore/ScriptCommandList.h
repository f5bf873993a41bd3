// The script command table: every recordable command in its place, with its
// names, record type and requirement flags, or its parameter index and
// width, and its play options. Its order is the order of the engine's name
// table, and a command's place in it is the command's order key: an area
// declares a command by its record type or parameter index alone and the
// registry (ScriptCommands.h) puts it in its row. A row no area registers is
// a command whose operation is not in this build.
//
// The table departs from the command list it follows in two places, both
// kept by the declarations that register over them: the point records
// (types 2, 53, 295, 296, 334 and 335) also carry kRecordPaintsBehind, and
// parameter 111 is "n_cubic_intermediates_slider", the brush control of that
// name, where the list names it "n_multi_slider" a second time.
#pragma once

#include <cstdint>
#include <span>

#include "app/scriptcore/ScriptCommands.h"

namespace bw::scriptcore {

// The rows in order; none has fields or entries.
std::span<const ScriptCommandDecl> script_command_list();

// The row of a declaration's record type (or, for a parameter command, of
// its parameter index); -1 for a command that is not in the table.
int32_t script_command_list_place(const ScriptCommandDecl& decl);

}  // namespace bw::scriptcore
