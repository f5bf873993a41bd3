// Small resource files for the services' tests, written byte for byte.
#pragma once

#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/VXFile.h"
#include "foundation/VXMemMgr.h"
#include "platform/endian.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace svctest {

struct RawResource {
  const char* type;
  int16_t id;
  std::string bytes;
};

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
  TVXFileHolder f;
  CreateVXFile(&f);
  TVXStringUTF8 u;
  u.SetUTF8(path.c_str());
  f->SetPath(u, false);
  ASSERT_EQ(CreateResourceFile(f.get(), 0, 0), kVXNoErr);
  f->AddRef();
  auto* map = new TVXResourceMap(f.get(), true, false);
  for (const RawResource& r : resources) {
    void* data = VXMemMgr::NewPtr(static_cast<uint32_t>(r.bytes.size()));
    std::memcpy(data, r.bytes.data(), r.bytes.size());
    auto* res = new TVXResource(data, static_cast<uint32_t>(r.bytes.size()), r.id,
                                bw::platform::LoadBE32(r.type), TVXString255(""));
    map->Add(res);
    res->Release();
  }
  ASSERT_EQ(map->Close(), kVXNoErr);
  delete map;
}

// A 'STR#' list.
inline std::string str_list(std::initializer_list<std::string> strings) {
  std::string out = be16(int(strings.size()));
  for (const std::string& s : strings) out += char(s.size()) + s;
  return out;
}

}  // namespace svctest
