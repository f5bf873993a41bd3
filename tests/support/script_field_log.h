// The parameter records a command writes through the script seam, as a test
// reads them: write_script_field's three calls per record (the 2-byte type
// and 2-byte index, then its 32-bit or 16-bit value) gathered into one
// ScriptFieldRecord, and the fields described for the script editor.
//
// For test programs that link the document; the fake lives in the script
// table until the next install of DocumentScriptServices (the reset after
// each test empties it).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "app/document/seams/ScriptSeams.h"
#include "platform/os/seams.h"
#include "support/described_fields.h"

namespace bwtest {

struct ScriptFieldRecord {
  int16_t type, index;
  int32_t value;
  bool operator==(const ScriptFieldRecord&) const = default;
};

namespace script_field_log_detail {
inline std::vector<ScriptFieldRecord>* records = nullptr;
inline std::vector<bw::scriptcore::ScriptFieldDescription>* described = nullptr;
inline const bool* recording = nullptr;
}  // namespace script_field_log_detail

// Installs the script table whose write_script_field appends to *records and
// the described fields to *described (null: not caught). While
// *recording is false (when given) nothing is written. The vectors must
// outlive the installed table.
inline void install_script_field_log(std::vector<ScriptFieldRecord>* records,
                                     std::vector<bw::scriptcore::ScriptFieldDescription>* described,
                                     const bool* recording = nullptr) {
  namespace d = script_field_log_detail;
  d::records = records;
  d::described = described;
  d::recording = recording;
  DocumentScriptServices scripts;
  scripts.write_script_field = [](const void* data, int32_t size, int16_t kind) {
    if (d::recording != nullptr && !*d::recording) return;
    std::vector<ScriptFieldRecord>& out = *d::records;
    if (kind == 6) {
      ScriptFieldRecord r{};
      std::memcpy(&r.type, data, 2);
      std::memcpy(&r.index, static_cast<const char*>(data) + 2, 2);
      out.push_back(r);
    } else if (kind == 3 && size == 4) {
      std::memcpy(&out.back().value, data, 4);
    } else if (kind == 1 && size == 2) {
      int16_t v;
      std::memcpy(&v, data, 2);
      out.back().value = v;
    }
  };
  if (described != nullptr)
    capture_described_fields(
        [](const bw::scriptcore::ScriptFieldDescription& f) { d::described->push_back(f); });
  bw::seams::install(scripts);
}

}  // namespace bwtest
