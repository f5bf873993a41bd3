// Small resource files for the services' tests, written byte for byte.
#pragma once

#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/VXFile.h"
#include "foundation/VXMemMgr.h"
#include "platform/os/endian.h"
#include "support/raw_resource_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace svctest {

using bwtest::RawResource;

inline std::string be16(int v) {
  return {char((v >> 8) & 0xFF), char(v & 0xFF)};
}

inline std::string alrt(int top, int left, int bottom, int right, int items, int stages) {
  return be16(top) + be16(left) + be16(bottom) + be16(right) + be16(items) + be16(stages);
}

struct Item {
  uint8_t type;
  std::string text;
};
inline std::string ditl(std::initializer_list<Item> items) {
  std::string out = be16(int(items.size()) - 1);
  for (const Item& i : items) {
    out += std::string(4, '\0') + std::string(8, '\0');
    out += char(i.type);
    out += char(i.text.size());
    out += i.text;
    if (i.text.size() & 1) out += '\0';
  }
  return out;
}

inline void MakeResourceFile(const std::string& path, const std::vector<RawResource>& resources) {
  bwtest::MakeRawResourceFile(path, resources);
}

// A 'STR#' list.
inline std::string str_list(std::initializer_list<std::string> strings) {
  std::string out = be16(int(strings.size()));
  for (const std::string& s : strings) out += char(s.size()) + s;
  return out;
}

}  // namespace svctest
