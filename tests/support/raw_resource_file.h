// Resource files for tests, written byte for byte through the foundation's
// resource maps: each resource given as its type, id and stored bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/VXFile.h"
#include "foundation/VXMemMgr.h"
#include "platform/endian.h"

namespace bwtest {

struct RawResource {
  const char* type;
  int16_t id;
  std::string bytes;
};

// `names` (system encoding) name the resources in order; the others have
// none.
inline void MakeRawResourceFile(const std::string& path, const std::vector<RawResource>& resources,
                                const std::vector<std::string>& names = {}) {
  TVXFileHolder f;
  CreateVXFile(&f);
  TVXStringUTF8 u;
  u.SetUTF8(path.c_str());
  f->SetPath(u, false);
  ASSERT_EQ(CreateResourceFile(f.get(), 0, 0), kVXNoErr);
  f->AddRef();
  auto* map = new TVXResourceMap(f.get(), true, false);
  for (size_t i = 0; i < resources.size(); ++i) {
    const RawResource& r = resources[i];
    void* data = VXMemMgr::NewPtr(static_cast<uint32_t>(r.bytes.size()));
    std::memcpy(data, r.bytes.data(), r.bytes.size());
    auto* res = new TVXResource(data, static_cast<uint32_t>(r.bytes.size()), r.id,
                                bw::platform::LoadBE32(r.type),
                                TVXString255(i < names.size() ? names[i].c_str() : ""));
    map->Add(res);
    res->Release();
  }
  ASSERT_EQ(map->Close(), kVXNoErr);
  delete map;
}

}  // namespace bwtest
