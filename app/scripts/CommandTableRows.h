// The rows of the script command table, one per handler, in the order the
// set-up registers them.
#pragma once

#include <cstdint>
#include <span>

struct CommandTableRow {
  const char* name = nullptr;  // null: a record type with no text form
  bool variant = false;        // registered with variant flag 1
  const char* second_name = nullptr;
  bool second_variant = false;
  int16_t type = -1;  // -1 for a parameter command
  uint16_t flags = 0;
  int16_t parameter = -1;
  bool wide = false;  // a 32-bit parameter value
  uint16_t play_options = 0;
};

std::span<const CommandTableRow> command_table_rows();
