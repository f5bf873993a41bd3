// A script's text as the bytes of a recorded script and back, through
// memory streams, for tests that compare what a script command records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/scriptcore/RecordStream.h"
#include "app/scripts/ScriptText.h"

namespace bwtest {

// The recorded bytes of the script text; `ok` says whether every line was
// taken.
inline std::vector<uint8_t> ImportScriptText(const std::string& text, bool* ok) {
  record_stream* s = create_record_stream(StreamMedium::kMemory);
  *ok = import_text_script_bytes(s, std::vector<uint8_t>(text.begin(), text.end()));
  finish_record_stream(s);
  std::vector<uint8_t> bytes = record_stream_bytes(s);
  close_record_stream(s);
  delete s;
  return bytes;
}

inline std::string ExportScriptText(const std::vector<uint8_t>& bytes) {
  record_stream* s = open_memory_record_stream(bytes);
  std::string text;
  export_script_as_text(s, &text, false);
  close_record_stream(s);
  delete s;
  return text;
}

}  // namespace bwtest
