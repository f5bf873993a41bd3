// What the colour-set tests share: a fresh empty set and the records the
// set's operations write through the script seam.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "app/colour/ColorSet.h"
#include "app/document/seams/ScriptSeams.h"
#include "platform/os/endian.h"
#include "platform/os/seams.h"

namespace color_set_support {

inline std::vector<std::vector<uint8_t>>* records = nullptr;
inline bool playing = false;

// Collects every record written (whole, header first) and answers whether a
// script plays from `playing`.
inline void install_record_log(std::vector<std::vector<uint8_t>>* out) {
  records = out;
  playing = false;
  DocumentScriptServices scripts;
  scripts.write_script_field = [](const void* data, int32_t size, int16_t) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (records != nullptr) records->emplace_back(bytes, bytes + size);
  };
  scripts.script_playing = [] { return playing; };
  bw::seams::install(scripts);
}

inline int16_t record_type(const std::vector<uint8_t>& record) {
  return int16_t(bw::platform::LoadBE16(record.data()));
}

inline int count_of_type(const std::vector<std::vector<uint8_t>>& all, int16_t type) {
  int n = 0;
  for (const auto& r : all) n += record_type(r) == type ? 1 : 0;
  return n;
}

// A new empty set that no earlier set's save can refuse.
inline void fresh_set() {
  reset_color_set_for_tests();
  NewEmptyColorSet();
}

inline void add_colours(std::initializer_list<uint32_t> colours) {
  for (uint32_t c : colours) AddColorToColorSet(c);
}

}  // namespace color_set_support
