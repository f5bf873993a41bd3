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
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"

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

// Adds `bytes` as (type, id), unnamed, to the open resource file `file`
// exactly as given (no byte-order flipping) and writes it.
inline void StoreRawResource(ResFileRefNum file, uint32_t type, int16_t id,
                             const std::vector<uint8_t>& bytes) {
  TVXResourceMap* map = ResourceMapOf(file);
  ASSERT_NE(map, nullptr);
  void* block = VXMemMgr::NewPtr(static_cast<uint32_t>(bytes.size()));
  std::memcpy(block, bytes.data(), bytes.size());
  auto* r = new TVXResource(block, static_cast<uint32_t>(bytes.size()), id, type, TVXString255());
  ASSERT_EQ(map->Add(r), kVXNoErr);
  map->WriteResource(r);
  map->Update();
  map->Detach(r);
  r->Release();
}

// The stored bytes of (type, id) in the open resource file `file`, as on
// disk; empty when there is none.
inline std::vector<uint8_t> StoredRawResource(ResFileRefNum file, uint32_t type, int16_t id) {
  TVXResourceMap* map = ResourceMapOf(file);
  TVXResource* r = nullptr;
  if (map == nullptr || map->Get(type, id, &r, true) != kVXNoErr || r == nullptr) return {};
  const auto* data = static_cast<const uint8_t*>(r->Data());
  std::vector<uint8_t> out(data, data + r->Size());
  r->Release();
  return out;
}

}  // namespace bwtest
