// Script lines read and stored records printed by the registered
// declarations, as the text import and export read and print them, for the
// tests of one family's lines (the family's install function registered).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/scriptcore/ScriptCommandTable.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptTextErrors.h"
#include "platform/os/endian.h"

namespace bwtest {

// The records the line makes, appended (none while points are held).
inline bw::scriptcore::ScriptTextError ParseScriptLine(const std::string& text,
                                                       std::vector<uint8_t>* records) {
  bw::scriptcore::ScriptLineContext line;
  line.line = text;
  line.cursor = std::min(text.find_first_of(" \t"), text.size());
  if (parse_script_line(&line, 0, records)) return bw::scriptcore::ScriptTextError::kNone;
  return static_cast<bw::scriptcore::ScriptTextError>(line.error);
}

// The lines of every record of a stored stream, one entry per line; false
// at a record no declaration prints.
inline bool PrintScriptRecords(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  for (size_t at = 0; at + 8 <= size;) {
    const size_t length = bw::platform::LoadBE32(bytes + at + 4);
    if (length < 8 || length > size - at) return false;
    std::vector<std::string> printed;
    if (!print_script_record(bytes + at, length, &printed)) return false;
    for (const std::string& text : printed) {
      for (size_t start = 0;;) {
        const size_t end = text.find('\n', start);
        lines->push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
      }
    }
    at += length;
  }
  return true;
}
inline bool PrintScriptRecords(const std::vector<uint8_t>& bytes, std::vector<std::string>* lines) {
  return PrintScriptRecords(bytes.data(), bytes.size(), lines);
}

}  // namespace bwtest
