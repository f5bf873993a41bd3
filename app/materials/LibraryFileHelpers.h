// Small helpers the resource-file libraries (gradients, weaves) share:
// keeping the current resource file, comparing library and item names as
// the user sees them, and the padded length-prefixed names of script
// records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/VXResourceFiles.h"

// Puts the current resource file back on every path out.
class KeepCurrentResourceFile {
 public:
  KeepCurrentResourceFile() : saved_(CurResFile()) {}
  ~KeepCurrentResourceFile() { UseResFile(saved_); }
  KeepCurrentResourceFile(const KeepCurrentResourceFile&) = delete;
  KeepCurrentResourceFile& operator=(const KeepCurrentResourceFile&) = delete;

 private:
  int16_t saved_;
};

// Equal ignoring case and Unicode composition (UTF-8; byte equality for a
// text that is not UTF-8).
bool library_names_equal(const std::string& a, const std::string& b);
// A length byte and at most 255 bytes of `name`, with a zero byte after
// them when needed to make the size even.
std::vector<uint8_t> padded_library_name(const std::string& name);
// A record's padded name at `*at`, which moves past it; false when it runs
// past `size`.
bool read_padded_library_name(const uint8_t* bytes, size_t size, size_t* at, std::string* out);
// Entry `index` of numbered string table `table` (UTF-8), empty when none.
std::string library_table_string(int16_t table, int16_t index);
