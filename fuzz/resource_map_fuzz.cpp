// Resource files: the map must refuse a damaged file and leave it as it
// was, or open it and read every resource without reading outside its
// buffers; renaming one resource and rewriting its data in place must leave
// every other resource as it was; a map written whole reads back the same
// and writes the same bytes again.
#include <cstring>
#include <string>
#include <vector>

#include "foundation/TVXResourceMap.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXFile.h"
#include "foundation/VXMemMgr.h"
#include "fuzz/fuzz_support.h"

namespace {

IVXFile* OpenFile(const std::string& path) {
  TVXFileHolder holder;
  CreateVXFile(&holder);
  TVXStringUTF8 p;
  p.SetUTF8(path.c_str());
  holder->SetPath(p, false);
  IVXFile* f = holder.get();
  f->AddRef();
  return f;
}

struct Seen {
  uint32_t type = 0;
  int32_t index = 0;
  std::string name;
  std::string data;
};

constexpr int32_t kMostTypes = 32;
constexpr int32_t kMostPerType = 32;

// Every resource that loads, in map order.
std::vector<Seen> ReadAll(TVXResourceMap* map) {
  std::vector<Seen> seen;
  const int32_t types = std::min(map->CountTypes(), kMostTypes);
  for (int32_t t = 1; t <= types; ++t) {
    uint32_t type = 0;
    if (map->TypeAt(type, t) != kVXNoErr) continue;
    const int32_t count = std::min(map->CountOf(type), kMostPerType);
    for (int32_t i = 1; i <= count; ++i) {
      TVXResource* r = nullptr;
      if (map->GetByIndex(type, i, &r) != kVXNoErr || r == nullptr) continue;
      Seen s;
      s.type = type;
      s.index = i;
      s.name.assign(r->Name().Buffer(), r->Name().ByteLength());
      if (r->Size() > 0) s.data.assign(static_cast<const char*>(r->Data()), r->Size());
      seen.push_back(s);
      r->Release();
    }
  }
  return seen;
}

void CloseAll() {
  while (TVXResourceMap* m = FirstResourceMap()) delete m;
  ReleaseResourceRegistry();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = bwfuzz::ScratchFolder() + "/input.rsrc";
  if (!bwfuzz::WriteBytes(path, data, size)) bwfuzz::Finding("cannot write the input file");
  const std::string original(reinterpret_cast<const char*>(data), size);

  auto* map = new TVXResourceMap(OpenFile(path), true, false);
  if (!map->HasMap()) {
    delete map;
    CloseAll();
    bwfuzz::Check(bwfuzz::ReadBytes(path) == original, "a refused file was changed");
    return 0;
  }
  const std::vector<Seen> before = ReadAll(map);
  if (before.empty()) {
    delete map;
    CloseAll();
    return 0;
  }

  // Rename the first resource to one byte (in place whenever its name has
  // room) and write its data, inverted, over its stored data.
  const Seen& first = before.front();
  TVXResource* r = nullptr;
  bool changed = false;
  if (map->GetByIndex(first.type, first.index, &r) == kVXNoErr && r != nullptr) {
    TVXString255 name("x");
    if (r->SetInfo(r->Id(), &name) == kVXNoErr) changed = true;
    if (r->Size() > 0) {
      void* copy = VXMemMgr::NewPtr(r->Size());
      if (copy != nullptr) {
        std::memcpy(copy, r->Data(), r->Size());
        for (uint32_t i = 0; i < r->Size(); ++i) static_cast<uint8_t*>(copy)[i] ^= 0xFF;
        r->SetData(copy, r->Size());
        if (map->MarkChanged(r) == kVXNoErr && map->WriteResource(r) == kVXNoErr) changed = true;
      }
    }
    r->Release();
  }
  const bool saved = changed && map->Update() == kVXNoErr;
  delete map;
  CloseAll();
  if (!saved) return 0;

  auto* again = new TVXResourceMap(OpenFile(path), false, false);
  bwfuzz::Check(again->HasMap(), "a saved map does not open again");
  const std::vector<Seen> after = ReadAll(again);
  delete again;
  CloseAll();
  for (const Seen& s : before) {
    if (s.type == first.type && s.index == first.index) continue;
    bool found = false;
    for (const Seen& a : after) {
      if (a.type != s.type || a.index != s.index) continue;
      found = true;
      bwfuzz::Check(a.name == s.name, "writing one resource renamed another");
      bwfuzz::Check(a.data == s.data, "writing one resource changed another's data");
    }
    bwfuzz::Check(found, "writing one resource lost another");
  }

  // A map read and written whole reads back to the same resources
  // ("read, write, read"), and writing that again gives the same bytes
  // ("write, read, write").
  std::string written[2];
  for (std::string& bytes : written) {
    auto* map2 = new TVXResourceMap(OpenFile(path), true, false);
    bwfuzz::Check(map2->HasMap(), "a rewritten map does not open again");
    bwfuzz::Check(map2->WriteResourceFile() == kVXNoErr, "a map read whole cannot be written");
    delete map2;
    CloseAll();
    bytes = bwfuzz::ReadBytes(path);
    auto* reread = new TVXResourceMap(OpenFile(path), false, false);
    const std::vector<Seen> back = ReadAll(reread);
    delete reread;
    CloseAll();
    bwfuzz::Check(back.size() == after.size(), "a rewritten map lost resources");
    for (size_t i = 0; i < back.size() && i < after.size(); ++i)
      bwfuzz::Check(back[i].type == after[i].type && back[i].index == after[i].index &&
                        back[i].name == after[i].name && back[i].data == after[i].data,
                    "a rewritten map reads back otherwise");
  }
  bwfuzz::Check(written[0] == written[1], "a second rewrite changed the file");
  return 0;
}
