#include "foundation/TVXResourceMap.h"

#include "foundation/TVXArray.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/TVXiostream.h"
#include "foundation/VXFile.h"
#include "foundation/VXMemMgr.h"
#include "platform/os/endian.h"
#include "platform/os/paths.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;

namespace {

constexpr uint32_t kHeaderSize = 256;
constexpr uint32_t kMapHeaderSize = 28;
constexpr uint32_t kTypeList = 28;      // the type list's offset in the map
constexpr uint32_t kNoData = 0xFFFFFF;  // an entry whose data was never written
constexpr uint16_t kNoName = 0xFFFF;
// The format's 16-bit offsets bound the map; a resource's data must be
// addressable with 24 bits.
constexpr uint32_t kMaxMapLength = 0xFFFF;
constexpr uint32_t kMaxDataLength = 0xFFFFFF;
constexpr uint32_t kStringListType = 0x53545223;  // 'STR#'
// Stored data read at once from where a resource's data starts (see
// TVXResourceMap.h).
constexpr uint32_t kKeptBytes = 4096;

struct RegistryEntry {
  TVXDynamicString path;
  TVXResourceMap* map = nullptr;
};

struct ResourceGlobals {
  TVXResourceMap* head = nullptr;
  TVXArray registry;
};

ResourceGlobals& ResourceMapGlobals() {
  static ResourceGlobals globals;
  return globals;
}

RegistryEntry* RegistryAt(uint32_t i) {
  auto& r = ResourceMapGlobals().registry;
  if (i >= r.Size()) return nullptr;
  return reinterpret_cast<RegistryEntry*>(r.Data()[i]);
}

std::string PathOf(IVXFile* file) {
  TVXStringUTF8 p;
  file->GetPath(p);
  return p.UTF8CString();
}

VXStatus ReadExactAt(IVXFile* file, uint32_t at, void* buffer, uint32_t count) {
  if (count == 0) return kVXNoErr;
  VXStatus st = file->Seek(at, kVXSeekFromStart);
  if (st != kVXNoErr) return st;
  uint32_t actual = 0;
  st = file->Read(buffer, count, &actual);
  if (actual == count) return kVXNoErr;
  return st != kVXNoErr && st != kVXErrEndOfFile ? st : kVXErrBadPosition;
}

// ReadExactAt for bytes that lie within the file's size as the map knows it:
// one positional read, with no second look at the size for the seek.
VXStatus ReadExactWithin(IVXFile* file, uint32_t at, void* buffer, uint32_t count) {
  if (count == 0) return kVXNoErr;
  uint32_t actual = 0;
  VXStatus st = file->ReadAt(at, buffer, count, &actual);
  if (actual == count) return kVXNoErr;
  return st != kVXNoErr && st != kVXErrEndOfFile ? st : kVXErrBadPosition;
}

VXStatus WriteAt(IVXFile* file, uint32_t at, const void* buffer, uint32_t count) {
  VXStatus st = file->Seek(at, kVXSeekFromStart);
  if (st != kVXNoErr) return st;
  uint32_t actual = 0;
  st = file->Write(buffer, count, &actual);
  if (st == kVXNoErr && actual != count) st = kVXErrIO;
  return st;
}

}  // namespace

// ===========================================================================
// TVXResource
// ===========================================================================

TVXResource::TVXResource(void* data, uint32_t size, int16_t id, uint32_t type,
                         const TVXString& name)
    : TVXResource(data, size, id, type, name, nullptr) {
  refCount_ = 1;
  detached_ = 1;
}

TVXResource::TVXResource(void* data, uint32_t size, int16_t id, uint32_t type,
                         const TVXString& name, TVXResourceMap* map)
    : map_(map), size_(size), data_(data), id_(id), type_(type), name_(name) {
  if (!data_ && size_ > 0) {
    data_ = VXMemMgr::NewPtr(size_);
    if (!data_) size_ = 0;
  }
  hasData_ = data_ != nullptr || size_ == 0;
}

TVXResource::~TVXResource() {
  if (!detached_ && map_) {
    uint32_t entry = map_->EntryOf(this);
    if (entry) map_->SetObject(entry, nullptr);
  }
  VXMemMgr::DisposePtr(data_);
}

void TVXResource::SetData(void* data, uint32_t size) {
  if (data_ != data) VXMemMgr::DisposePtr(data_);
  data_ = data;
  size_ = size;
  hasData_ = true;
}

int32_t TVXResource::AddRef() {
  return ++refCount_;
}

int32_t TVXResource::Release() {
  if (refCount_ > 0 && --refCount_ > 0) return refCount_;
  if (detached_ || !map_) {
    delete this;
    return 0;
  }
  // The map deletes it unless it holds changes not yet written; then the map
  // keeps it (and it stays attached) until it is written or disposed.
  map_->DetachAndDelete(this);
  return 0;
}

VXStatus TVXResource::MarkChanged() {
  return map_ ? map_->MarkChanged(this) : kVXNoErr;
}
VXStatus TVXResource::Detach() {
  return map_ ? map_->Detach(this) : kVXNoErr;
}
VXStatus TVXResource::Remove() {
  return map_ ? map_->Remove(this) : kVXNoErr;
}
VXStatus TVXResource::Write() {
  return map_ ? map_->WriteResource(this) : kVXErrResNotFound;
}

VXStatus TVXResource::GetAttributes(uint8_t& attributes) {
  if (!map_) return kVXNoErr;
  return map_->GetAttributes(this, attributes);
}

VXStatus TVXResource::SetAttributes(uint8_t attributes) {
  if (!map_) return kVXNoErr;
  return map_->SetAttributes(this, attributes);
}

VXStatus TVXResource::GetInfo(int16_t& id, uint32_t& type, TVXString& name) const {
  id = id_;
  type = type_;
  name = name_;
  return kVXNoErr;
}

VXStatus TVXResource::SetInfo(int16_t id, const TVXString* name) {
  if (map_) {
    uint8_t a = 0;
    if (map_->GetAttributes(this, a) == kVXNoErr && (a & kResProtected)) return kVXErrResAttributes;
  }
  id_ = id;
  if (name) name_ = *name;
  return map_ ? map_->SetInfo(this) : kVXNoErr;
}

// ===========================================================================
// TVXResourceStream over a resource
// ===========================================================================

TVXResourceStream::TVXResourceStream(TVXResource* entry)
    : TVXByteSwapStream(entry ? entry->Data() : nullptr,
                        entry && entry->Data() ? int32_t(entry->Size()) : 0),
      entry_(entry) {}

// ===========================================================================
// TVXResourceMap: block access
// ===========================================================================

uint16_t TVXResourceMap::Get16(uint32_t at) const {
  uint16_t v;
  std::memcpy(&v, block_ + at, 2);
  return v;
}
uint32_t TVXResourceMap::Get32(uint32_t at) const {
  uint32_t v;
  std::memcpy(&v, block_ + at, 4);
  return v;
}
void TVXResourceMap::Put16(uint32_t at, uint16_t v) {
  std::memcpy(block_ + at, &v, 2);
}
void TVXResourceMap::Put32(uint32_t at, uint32_t v) {
  std::memcpy(block_ + at, &v, 4);
}

uint32_t TVXResourceMap::MapLength() const {
  return block_ ? Get32(12) : 0;
}

int32_t TVXResourceMap::CountTypes() const {
  return block_ ? int32_t(int16_t(Get16(kTypeList))) + 1 : 0;
}

int32_t TVXResourceMap::TypeIndex(uint32_t type) const {
  int32_t n = CountTypes();
  for (int32_t i = 0; i < n; ++i)
    if (Get32(TypeEntry(i)) == type) return i;
  return -1;
}

uint32_t TVXResourceMap::RefList(int32_t typeIndex) const {
  return kTypeList + Get16(TypeEntry(typeIndex) + 6);
}

int32_t TVXResourceMap::RefCountOf(int32_t typeIndex) const {
  return int32_t(int16_t(Get16(TypeEntry(typeIndex) + 4))) + 1;
}

VXStatus TVXResourceMap::TypeAt(uint32_t& type, int32_t index) const {
  if (index < 1 || index > CountTypes()) return kVXErrResNotFound;
  type = Get32(TypeEntry(index - 1));
  return kVXNoErr;
}

int32_t TVXResourceMap::CountOf(uint32_t type) const {
  int32_t t = block_ ? TypeIndex(type) : -1;
  return t < 0 ? 0 : RefCountOf(t);
}

TVXResource* TVXResourceMap::ObjectAt(uint32_t entry) const {
  uint32_t slot = Get32(entry + 8);
  return slot == 0 || slot > objects_.size() ? nullptr : objects_[slot - 1];
}

void TVXResourceMap::SetObject(uint32_t entry, TVXResource* resource) {
  uint32_t slot = Get32(entry + 8);
  if (slot != 0 && slot <= objects_.size()) objects_[slot - 1] = nullptr;
  slot = 0;
  if (resource) {
    auto it = std::find(objects_.begin(), objects_.end(), nullptr);
    if (it == objects_.end()) {
      objects_.push_back(resource);
      slot = uint32_t(objects_.size());
    } else {
      *it = resource;
      slot = uint32_t(it - objects_.begin()) + 1;
    }
  }
  Put32(entry + 8, slot);
}

uint32_t TVXResourceMap::EntryOf(const TVXResource* resource, int32_t* typeIndex) const {
  if (!block_ || !resource) return 0;
  auto it = std::find(objects_.begin(), objects_.end(), resource);
  if (it == objects_.end()) return 0;
  uint32_t slot = uint32_t(it - objects_.begin()) + 1;
  int32_t n = CountTypes();
  for (int32_t t = 0; t < n; ++t) {
    uint32_t list = RefList(t);
    for (int32_t r = 0; r < RefCountOf(t); ++r) {
      uint32_t e = list + 12 * uint32_t(r);
      if (Get32(e + 8) == slot) {
        if (typeIndex) *typeIndex = t;
        return e;
      }
    }
  }
  return 0;
}

void TVXResourceMap::NameAt(uint32_t entry, TVXString& name) const {
  uint16_t off = Get16(entry + 2);
  if (off == kNoName) {
    name.Assign(nullptr, 0);
    return;
  }
  uint32_t at = uint32_t(Get16(26)) + off;
  uint32_t len = block_[at];
  name.Assign(block_ + at + 1, len);
}

// ===========================================================================
// Opening and reading
// ===========================================================================

TVXResourceMap::TVXResourceMap(IVXFile* file, bool writable, bool preload)
    : file_(file), preload_(preload) {
  if (!file_) {
    openStatus_ = kVXErrGeneral;
    return;
  }
  writable_ = writable;
  openStatus_ = OpenFile(writable);
  if (openStatus_ == kVXNoErr) openStatus_ = ReadMap();
  if (openStatus_ != kVXNoErr) {
    Dispose();
    return;
  }
  auto& g = ResourceMapGlobals();
  next_ = g.head;
  g.head = this;
  linked_ = true;

  TVXDynamicString path(PathOf(file_));
  for (uint32_t i = 0; i < g.registry.Size(); ++i) {
    RegistryEntry* e = RegistryAt(i);
    if (e && e->path == path) {
      registryIndex_ = int32_t(i);
      if (!e->map) e->map = this;
      return;
    }
  }
  auto* e = new RegistryEntry{path, this};
  if (g.registry.Append(reinterpret_cast<uintptr_t>(e)))
    registryIndex_ = int32_t(g.registry.Size() - 1);
  else
    delete e;
}

TVXResourceMap::~TVXResourceMap() {
  // A save that failed on the way out: the map must go all the same.
  if (Close() != kVXNoErr) Teardown();
}

VXStatus TVXResourceMap::OpenFile(bool writable) {
  VXStatus st = file_->SetAccessMode(writable ? kVXAccessReadWrite : kVXAccessRead);
  if (st == kVXNoErr) st = file_->Open();
  return st;
}

VXStatus TVXResourceMap::ReadMap() {
  uint8_t header[kHeaderSize] = {};
  ForgetFileBytes();
  uint32_t fileSize = 0;
  VXStatus st = KnownFileSize(fileSize);
  if (st != kVXNoErr) return st;
  if (fileSize < 16) return kVXErrBadPosition;
  st = ReadExactWithin(file_, 0, header, std::min(kHeaderSize, fileSize));
  if (st != kVXNoErr) return st;
  uint32_t dataOffset = LoadBE32(header), mapOffset = LoadBE32(header + 4);
  uint32_t dataLength = LoadBE32(header + 8), mapLength = LoadBE32(header + 12);
  // The map must hold its header and the type count, and both parts must lie
  // inside the file.
  if (mapLength < kMapHeaderSize + 2 || mapLength > kMaxMapLength) return kVXErrBadPosition;
  if (uint64_t(mapOffset) + mapLength > fileSize || uint64_t(dataOffset) + dataLength > fileSize)
    return kVXErrBadPosition;

  auto* block = static_cast<uint8_t*>(VXMemMgr::NewPtr(mapLength));
  if (!block) return kVXErrNoMemory;
  st = ReadExactWithin(file_, mapOffset, block, mapLength);
  if (st != kVXNoErr) {
    VXMemMgr::DisposePtr(block);
    return st;
  }
  auto bad = [&]() {
    VXMemMgr::DisposePtr(block);
    return kVXErrBadPosition;
  };
  uint32_t typeListOffset = LoadBE16(block + 24);
  uint32_t nameList = LoadBE16(block + 26);
  if (typeListOffset != kTypeList || nameList > mapLength) return bad();
  int32_t types = int32_t(int16_t(LoadBE16(block + 28))) + 1;
  if (types < 0 || 30 + 8 * uint32_t(types) > mapLength) return bad();

  // Every byte of the map is converted at most once: overlapping lists are
  // damage, not data.
  std::vector<uint8_t> taken(mapLength, 0);
  auto claim = [&](uint32_t at, uint32_t n) {
    if (uint64_t(at) + n > mapLength) return false;
    for (uint32_t i = at; i < at + n; ++i)
      if (taken[i]++) return false;
    return true;
  };
  claim(0, 30 + 8 * uint32_t(types));
  // The names follow the type list and every reference list: a name inside
  // them would be written over by a rename, and adding a resource moves the
  // lists on the understanding that the names lie past them.
  uint32_t listsEnd = 30 + 8 * uint32_t(types);
  for (int32_t t = 0; t < types; ++t) {
    uint8_t* te = block + 30 + 8 * t;
    int32_t refs = int32_t(int16_t(LoadBE16(te + 4))) + 1;
    uint32_t list = kTypeList + LoadBE16(te + 6);
    if (refs < 0 || list < 30 + 8 * uint32_t(types) || !claim(list, 12 * uint32_t(refs)))
      return bad();
    listsEnd = std::max(listsEnd, list + 12 * uint32_t(refs));
  }
  if (nameList < listsEnd) return bad();
  for (int32_t t = 0; t < types; ++t) {
    uint8_t* te = block + 30 + 8 * t;
    int32_t refs = int32_t(int16_t(LoadBE16(te + 4))) + 1;
    uint32_t list = kTypeList + LoadBE16(te + 6);
    for (int32_t r = 0; r < refs; ++r) {
      uint8_t* re = block + list + 12 * r;
      uint16_t nameOff = LoadBE16(re + 2);
      if (nameOff != kNoName) {
        uint64_t at = uint64_t(nameList) + nameOff;
        if (at >= mapLength || at + 1 + block[at] > mapLength) return bad();
      }
    }
  }
  // Convert to host order.
  auto put16 = [&](uint32_t at, uint16_t v) { std::memcpy(block + at, &v, 2); };
  auto put32 = [&](uint32_t at, uint32_t v) { std::memcpy(block + at, &v, 4); };
  put32(0, dataOffset);
  put32(4, mapOffset);
  put32(8, dataLength);
  put32(12, mapLength);
  put32(16, LoadBE32(block + 16));
  put16(20, LoadBE16(block + 20));
  put16(22, LoadBE16(block + 22));
  put16(24, uint16_t(typeListOffset));
  put16(26, uint16_t(nameList));
  put16(28, LoadBE16(block + 28));
  for (int32_t t = 0; t < types; ++t) {
    uint32_t te = 30 + 8 * uint32_t(t);
    uint32_t type = LoadBE32(block + te);
    uint16_t count = LoadBE16(block + te + 4), off = LoadBE16(block + te + 6);
    put32(te, type);
    put16(te + 4, count);
    put16(te + 6, off);
    int32_t refs = int32_t(int16_t(count)) + 1;
    for (int32_t r = 0; r < refs; ++r) {
      uint32_t re = kTypeList + off + 12 * uint32_t(r);
      uint16_t id = LoadBE16(block + re), nameOff = LoadBE16(block + re + 2);
      uint32_t attrOff = LoadBE32(block + re + 4);
      put16(re, id);
      put16(re + 2, nameOff);
      put32(re + 4, attrOff);
      put32(re + 8, 0);
    }
  }
  VXMemMgr::DisposePtr(block_);
  block_ = block;
  objects_.clear();

  if (preload_) {
    for (int32_t t = 0; t < types; ++t) {
      uint32_t type = Get32(TypeEntry(t));
      for (int32_t r = 0; r < RefCountOf(t); ++r) {
        uint32_t e = RefList(t) + 12 * uint32_t(r);
        if (AttributesOf(e) & kResPreload) {
          st = Load(e, type, true);
          if (st != kVXNoErr) return st;
        }
      }
    }
  }
  return kVXNoErr;
}

VXStatus TVXResourceMap::KnownFileSize(uint32_t& size) {
  if (!fileSizeKnown_) {
    VXStatus st = file_->GetSize(fileSize_);
    if (st != kVXNoErr) return st;
    fileSizeKnown_ = true;
  }
  size = fileSize_;
  return kVXNoErr;
}

VXStatus TVXResourceMap::ReadStoredBytes(uint64_t at, void* buffer, uint32_t count,
                                         uint32_t fileSize) {
  if (count == 0) return kVXNoErr;
  if (at >= keptAt_ && at + count <= keptAt_ + kept_.size()) {
    CopyBytes(buffer, kept_.data() + (at - keptAt_), count);
    return kVXNoErr;
  }
  if (count > kKeptBytes) return ReadExactWithin(file_, uint32_t(at), buffer, count);
  // What follows is read with it: the next resource is likely stored there.
  kept_.resize(std::min<uint64_t>(kKeptBytes, fileSize - at));
  keptAt_ = at;
  uint32_t actual = 0;
  VXStatus st = file_->ReadAt(uint32_t(at), kept_.data(), uint32_t(kept_.size()), &actual);
  kept_.resize(actual);
  if (actual < count) {
    // The read stopped where a read of `count` bytes alone would have.
    kept_.clear();
    return st != kVXNoErr && st != kVXErrEndOfFile ? st : kVXErrBadPosition;
  }
  CopyBytes(buffer, kept_.data(), count);
  return kVXNoErr;
}

void TVXResourceMap::ForgetFileBytes() {
  fileSizeKnown_ = false;
  kept_.clear();
  keptAt_ = 0;
}

VXStatus TVXResourceMap::ReadStoredData(uint32_t entry, std::vector<uint8_t>& bytes,
                                        bool* present) {
  *present = false;
  uint32_t off = DataOffsetOf(entry);
  if (off == kNoData) return kVXNoErr;
  uint64_t at = uint64_t(Get32(0)) + off;
  uint32_t fileSize = 0;
  VXStatus st = KnownFileSize(fileSize);
  if (st != kVXNoErr) return st;
  if (at + 4 > fileSize) return kVXErrBadPosition;
  uint8_t len[4];
  st = ReadStoredBytes(at, len, 4, fileSize);
  if (st != kVXNoErr) return st;
  uint32_t length = LoadBE32(len);
  if (at + 4 + length > fileSize) return kVXErrBadPosition;  // damaged: runs past the file
  bytes.resize(length);
  st = ReadStoredBytes(at + 4, bytes.data(), length, fileSize);
  if (st == kVXNoErr) *present = true;
  return st;
}

VXStatus TVXResourceMap::Load(uint32_t entry, uint32_t type, bool load) {
  TVXResource* obj = ObjectAt(entry);
  if (obj && (obj->hasData_ || !load)) return kVXNoErr;

  void* data = nullptr;
  uint32_t length = 0;
  if (load) {
    std::vector<uint8_t> bytes;
    bool present = false;
    VXStatus st = ReadStoredData(entry, bytes, &present);
    if (st != kVXNoErr) return st;
    if (!present && !obj) return kVXErrResNotFound;
    length = uint32_t(bytes.size());
    if (length > 0) {
      data = VXMemMgr::NewPtr(length);
      if (!data) return VXMemMgr::GetLastError();
      CopyBytes(data, bytes.data(), length);
    }
  }
  if (obj) {
    obj->SetData(data, length);
    obj->hasData_ = load;
    return kVXNoErr;
  }
  TVXString255 name;
  NameAt(entry, name);
  auto* res = new TVXResource(data, length, int16_t(Get16(entry)), type, name, this);
  res->hasData_ = load;
  res->attributes_ = AttributesOf(entry);
  SetObject(entry, res);
  return kVXNoErr;
}

VXStatus TVXResourceMap::Find(uint32_t type, uint32_t entry, TVXResource** out, bool load) {
  VXStatus st = Load(entry, type, load);
  if (st != kVXNoErr) return st;
  TVXResource* r = ObjectAt(entry);
  if (!r) return kVXErrResNotFound;
  r->attributes_ = AttributesOf(entry);
  ++r->refCount_;
  *out = r;
  return kVXNoErr;
}

VXStatus TVXResourceMap::Get(uint32_t type, int16_t id, TVXResource** out, bool load) {
  if (!out) return kVXErrGeneral;
  *out = nullptr;
  int32_t t = block_ ? TypeIndex(type) : -1;
  if (t < 0) return kVXErrResNotFound;
  for (int32_t r = 0; r < RefCountOf(t); ++r) {
    uint32_t e = RefList(t) + 12 * uint32_t(r);
    if (int16_t(Get16(e)) == id) return Find(type, e, out, load);
  }
  return kVXErrResNotFound;
}

VXStatus TVXResourceMap::GetByIndex(uint32_t type, int32_t index, TVXResource** out, bool load) {
  if (!out) return kVXErrGeneral;
  *out = nullptr;
  int32_t t = block_ ? TypeIndex(type) : -1;
  if (t < 0 || index < 1 || index > RefCountOf(t)) return kVXErrResNotFound;
  return Find(type, RefList(t) + 12 * uint32_t(index - 1), out, load);
}

VXStatus TVXResourceMap::GetByName(uint32_t type, const TVXString& name, TVXResource** out,
                                   bool load) {
  if (!out) return kVXErrGeneral;
  *out = nullptr;
  int32_t t = block_ ? TypeIndex(type) : -1;
  if (t < 0) return kVXErrResNotFound;
  TVXString255 n;
  for (int32_t r = 0; r < RefCountOf(t); ++r) {
    uint32_t e = RefList(t) + 12 * uint32_t(r);
    if (Get16(e + 2) == kNoName) continue;
    NameAt(e, n);
    if (n.ByteLength() == name.ByteLength() &&
        std::memcmp(n.Buffer(), name.Buffer(), n.ByteLength()) == 0)
      return Find(type, e, out, load);
  }
  return kVXErrResNotFound;
}

// ===========================================================================
// Changing the map
// ===========================================================================

VXStatus TVXResourceMap::Add(TVXResource* res) {
  if (!res || !block_) return kVXErrGeneral;
  if (EntryOf(res) || (res->map_ && res->map_ != this)) return kVXErrResAlreadyPresent;
  int32_t t = TypeIndex(res->type_);
  bool newType = t < 0;
  uint32_t nameLen = res->name_.ByteLength();
  uint32_t oldLen = MapLength();
  uint32_t newLen = oldLen + 12 + (newType ? 8 : 0) + (nameLen ? nameLen + 1 : 0);
  if (newLen > kMaxMapLength) return kVXErrMemoryFull;
  auto* block = static_cast<uint8_t*>(VXMemMgr::NewPtr(newLen));
  if (!block) return kVXErrMemoryFull;
  CopyBytes(block, block_, oldLen);
  FillBytes(0, block + oldLen, newLen - oldLen);
  VXMemMgr::DisposePtr(block_);
  block_ = block;
  Put32(12, newLen);

  uint32_t used = oldLen;  // bytes of the block in use
  int32_t types = CountTypes();
  if (newType) {
    for (int32_t i = 0; i < types; ++i)
      Put16(TypeEntry(i) + 6, uint16_t(Get16(TypeEntry(i) + 6) + 8));
    uint32_t at = TypeEntry(types);
    std::memmove(block_ + at + 8, block_ + at, used - at);
    used += 8;
    uint16_t nameList = Get16(26);
    Put32(at, res->type_);
    Put16(at + 4, 0xFFFF);
    Put16(at + 6, uint16_t(nameList - kTypeList + 8));
    Put16(kTypeList, uint16_t(types));  // count - 1 grows by one
    Put16(26, uint16_t(nameList + 8));
    t = types;
    ++types;
  }
  int32_t refs = RefCountOf(t);
  uint32_t insertAt = RefList(t) + 12 * uint32_t(refs);
  // Every other reference list at or after the insertion point moves up.
  for (int32_t i = 0; i < types; ++i)
    if (i != t && kTypeList + Get16(TypeEntry(i) + 6) >= insertAt)
      Put16(TypeEntry(i) + 6, uint16_t(Get16(TypeEntry(i) + 6) + 12));
  std::memmove(block_ + insertAt + 12, block_ + insertAt, used - insertAt);
  used += 12;
  Put16(26, uint16_t(Get16(26) + 12));
  Put16(TypeEntry(t) + 4, uint16_t(refs));  // count - 1 grows by one
  Put16(insertAt, uint16_t(res->id_));
  Put16(insertAt + 2, kNoName);
  Put32(insertAt + 4, (uint32_t(kResChanged) << 24) | kNoData);
  Put32(insertAt + 8, 0);
  SetObject(insertAt, res);
  if (nameLen) {
    uint32_t at = newLen - (nameLen + 1);
    block_[at] = uint8_t(nameLen);
    std::memcpy(block_ + at + 1, res->name_.Buffer(), nameLen);
    Put16(insertAt + 2, uint16_t(at - Get16(26)));
  }
  res->map_ = this;
  res->detached_ = 0;
  res->attributes_ = kResChanged;
  return kVXNoErr;
}

VXStatus TVXResourceMap::Remove(TVXResource* res) {
  int32_t t = -1;
  uint32_t e = EntryOf(res, &t);
  if (!e) return kVXErrResNotFound;
  if (AttributesOf(e) & kResProtected) return kVXErrResProtected;
  SetObject(e, nullptr);
  uint32_t end = RefList(t) + 12 * uint32_t(RefCountOf(t));
  std::memmove(block_ + e, block_ + e + 12, end - (e + 12));
  int32_t refs = RefCountOf(t) - 1;
  Put16(TypeEntry(t) + 4, uint16_t(refs - 1));
  if (refs == 0) {
    int32_t types = CountTypes();
    uint32_t at = TypeEntry(t);
    std::memmove(block_ + at, block_ + at + 8, TypeEntry(types) - (at + 8));
    Put16(kTypeList, uint16_t(types - 2));
  }
  dirty_ = true;
  res->map_ = nullptr;
  res->detached_ = 1;
  return kVXNoErr;
}

VXStatus TVXResourceMap::Detach(TVXResource* res) {
  uint32_t e = EntryOf(res);
  if (!e) return kVXErrResNotFound;
  if (AttributesOf(e) & kResChanged) return kVXErrResAttributes;
  SetObject(e, nullptr);
  res->map_ = nullptr;
  res->detached_ = 1;
  return kVXNoErr;
}

VXStatus TVXResourceMap::DetachAndDelete(TVXResource* res) {
  uint32_t e = EntryOf(res);
  if (e && (AttributesOf(e) & kResChanged)) return kVXErrResAttributes;  // kept by the map
  if (e) SetObject(e, nullptr);
  res->detached_ = 1;
  res->map_ = nullptr;
  delete res;
  return kVXNoErr;
}

VXStatus TVXResourceMap::MarkChanged(TVXResource* res) {
  uint32_t e = EntryOf(res);
  if (!e) return kVXErrResNotFound;
  if (AttributesOf(e) & kResProtected) return kVXErrResAttributes;
  SetAttributesOf(e, AttributesOf(e) | kResChanged);
  res->attributes_ = AttributesOf(e);
  return kVXNoErr;
}

VXStatus TVXResourceMap::GetAttributes(TVXResource* res, uint8_t& attributes) {
  uint32_t e = EntryOf(res);
  if (!e) return kVXErrResNotFound;
  attributes = AttributesOf(e);
  res->attributes_ = attributes;
  return kVXNoErr;
}

VXStatus TVXResourceMap::SetAttributes(TVXResource* res, uint8_t attributes) {
  uint32_t e = EntryOf(res);
  if (!e) return kVXErrResNotFound;
  SetAttributesOf(e, attributes);
  res->attributes_ = attributes;
  return kVXNoErr;
}

VXStatus TVXResourceMap::SetInfo(TVXResource* res) {
  uint32_t e = EntryOf(res);
  if (!e) return kVXErrResNotFound;
  if (AttributesOf(e) & kResProtected) return kVXErrResAttributes;
  // The id and name live in the map, not in the resource's data: a rename
  // must reach the file even when the attribute byte is replaced without
  // the changed bit before the map is written.
  dirty_ = true;
  Put16(e, uint16_t(res->id_));
  uint32_t n = res->name_.ByteLength();
  if (n == 0) {
    Put16(e + 2, kNoName);
    return kVXNoErr;
  }
  uint16_t off = Get16(e + 2);
  if (off != kNoName && block_[Get16(26) + off] >= n && !NameShared(e)) {
    uint32_t at = uint32_t(Get16(26)) + off;
    block_[at] = uint8_t(n);
    std::memcpy(block_ + at + 1, res->name_.Buffer(), n);
    return kVXNoErr;
  }
  uint32_t oldLen = MapLength(), newLen = oldLen + n + 1;
  if (newLen > kMaxMapLength || oldLen - Get16(26) > 0xFFFF) return kVXErrMemoryFull;
  auto* block = static_cast<uint8_t*>(VXMemMgr::NewPtr(newLen));
  if (!block) return kVXErrMemoryFull;
  CopyBytes(block, block_, oldLen);
  VXMemMgr::DisposePtr(block_);
  block_ = block;
  block_[oldLen] = uint8_t(n);
  std::memcpy(block_ + oldLen + 1, res->name_.Buffer(), n);
  Put16(e + 2, uint16_t(oldLen - Get16(26)));
  Put32(12, newLen);
  return kVXNoErr;
}

bool TVXResourceMap::NameShared(uint32_t entry) const {
  const uint32_t names = Get16(26);
  const uint32_t at = names + Get16(entry + 2), end = at + 1 + block_[at];
  for (int32_t t = 0; t < CountTypes(); ++t)
    for (int32_t r = 0; r < RefCountOf(t); ++r) {
      uint32_t e = RefList(t) + 12 * uint32_t(r);
      if (e == entry || Get16(e + 2) == kNoName) continue;
      uint32_t other = names + Get16(e + 2);
      if (other < end && at < other + 1 + block_[other]) return true;
    }
  return false;
}

bool TVXResourceMap::DataShared(uint32_t entry, uint32_t off, uint32_t stored) {
  const uint64_t end = uint64_t(off) + 4 + stored;
  const uint32_t dataOffset = Get32(0);
  for (int32_t t = 0; t < CountTypes(); ++t)
    for (int32_t r = 0; r < RefCountOf(t); ++r) {
      uint32_t e = RefList(t) + 12 * uint32_t(r);
      uint32_t other = DataOffsetOf(e);
      if (e == entry || other == kNoData || other >= end) continue;
      if (other >= off) return true;
      // It starts before ours: shared when its stored bytes reach ours. A
      // length that cannot be read counts as shared, to be safe.
      uint8_t len[4];
      if (ReadExactAt(file_, dataOffset + other, len, 4) != kVXNoErr) return true;
      if (uint64_t(other) + 4 + LoadBE32(len) > off) return true;
    }
  return false;
}

int16_t TVXResourceMap::UniqueId(uint32_t type) {
  int32_t candidate = std::rand() & 0x3FFF;
  int32_t t = block_ ? TypeIndex(type) : -1;
  if (t < 0) return int16_t(candidate);
  for (int guard = 0; guard < 65536; ++guard) {
    bool used = false;
    for (int32_t r = 0; r < RefCountOf(t) && !used; ++r)
      used = int16_t(Get16(RefList(t) + 12 * uint32_t(r))) == int16_t(candidate);
    if (!used) break;
    ++candidate;
  }
  return int16_t(candidate);
}

// ===========================================================================
// Writing
// ===========================================================================

VXStatus TVXResourceMap::WriteResource(TVXResource* res) {
  uint32_t e = EntryOf(res);
  if (!e) return kVXErrResNotFound;
  // Even reading here may grow the file (a seek past its end).
  ForgetFileBytes();
  uint8_t attrs = AttributesOf(e);
  if (!(attrs & kResChanged) || (attrs & kResProtected)) return kVXErrResAttributes;
  uint32_t dataOffset = Get32(0);
  uint32_t off = DataOffsetOf(e);
  uint32_t stored = 0;
  bool haveStored = false;
  if (off != kNoData) {
    uint8_t len[4];
    if (ReadExactAt(file_, dataOffset + off, len, 4) == kVXNoErr) {
      stored = LoadBE32(len);
      haveStored = true;
    }
  }
  uint32_t position = dataOffset + off;
  // Data stored where another entry's data lies is written afresh at the
  // end: writing over it would change the other resource too.
  if (!haveStored || stored < res->size_ || DataShared(e, off, stored)) {
    uint32_t end = 0;
    VXStatus st = file_->GetSize(end);
    if (st != kVXNoErr) return st;
    if (end < dataOffset || end - dataOffset >= kNoData) return kVXErrMemoryFull;
    position = end;
    off = end - dataOffset;
  }
  uint8_t len[4];
  StoreBE32(len, res->size_);
  VXStatus st = WriteAt(file_, position, len, 4);
  if (st == kVXNoErr && res->size_ > 0) st = WriteAt(file_, position + 4, res->data_, res->size_);
  if (st != kVXNoErr) return st;
  Put32(e + 4, (uint32_t(attrs & ~kResChanged) << 24) | off);
  res->attributes_ = attrs & ~kResChanged;
  dirty_ = true;
  return kVXNoErr;
}

VXStatus TVXResourceMap::Update(IVXProgress* progress) {
  if (!block_) return kVXNoErr;
  bool changed = dirty_;
  for (int32_t t = 0; t < CountTypes() && !changed; ++t)
    for (int32_t r = 0; r < RefCountOf(t) && !changed; ++r)
      changed = (AttributesOf(RefList(t) + 12 * uint32_t(r)) & kResChanged) != 0;
  return changed ? WriteResourceFile(progress) : kVXNoErr;
}

VXStatus TVXResourceMap::WriteResourceFile(IVXProgress* progress) {
  if (!block_ || !file_) return kVXErrGeneral;
  // The file is replaced by name, which an open for reading would not stop:
  // a map opened to be read never writes.
  if (!writable_) return kVXErrPermission;
  uint32_t blockLength = MapLength();
  auto* fresh = static_cast<uint8_t*>(VXMemMgr::NewPtr(blockLength));
  if (progress) progress->Begin("Writing resource file", 100);
  if (!fresh) return kVXErrNoMemory;
  CopyBytes(fresh, block_, blockLength);
  uint8_t* old = block_;
  block_ = fresh;  // offsets and attributes are updated in the new block
  auto restore = [&](VXStatus st) {
    VXMemMgr::DisposePtr(block_);
    block_ = old;
    return st;
  };

  const int32_t types = CountTypes();
  std::vector<uint8_t> out(kHeaderSize, 0);
  uint32_t dataLength = 0, namesTotal = 0, entries = 0;
  for (int32_t t = 0; t < types; ++t) {
    for (int32_t r = 0; r < RefCountOf(t); ++r) {
      uint32_t e = RefList(t) + 12 * uint32_t(r);
      ++entries;
      const uint8_t* bytes = nullptr;
      uint32_t size = 0;
      std::vector<uint8_t> stored;
      TVXResource* obj = ObjectAt(e);
      if (obj && obj->hasData_) {
        bytes = static_cast<const uint8_t*>(obj->data_);
        size = obj->size_;
      } else {
        bool present = false;
        // Read from the old map's data offset (the block copy still has it).
        VXStatus st = ReadStoredData(e, stored, &present);
        if (st != kVXNoErr) return restore(st);
        bytes = stored.data();
        size = uint32_t(stored.size());
      }
      if (dataLength > kMaxDataLength || uint64_t(dataLength) + 4 + size > 0x7FFFFFFF)
        return restore(kVXErrMemoryFull);
      uint8_t len[4];
      StoreBE32(len, size);
      out.insert(out.end(), len, len + 4);
      if (size) out.insert(out.end(), bytes, bytes + size);
      Put32(e + 4, (uint32_t(AttributesOf(e)) << 24) | dataLength);
      dataLength += size + 4;
      if (Get16(e + 2) != kNoName) namesTotal += uint32_t(block_[Get16(26) + Get16(e + 2)]) + 1;
    }
  }
  uint32_t mapLength = 30 + 8 * uint32_t(types) + 12 * entries + namesTotal;
  if (mapLength > kMaxMapLength) return restore(kVXErrMemoryFull);
  uint32_t nameListOffset = mapLength - namesTotal;
  uint32_t mapOffset = kHeaderSize + dataLength;
  StoreBE32(out.data(), kHeaderSize);
  StoreBE32(out.data() + 4, mapOffset);
  StoreBE32(out.data() + 8, dataLength);
  StoreBE32(out.data() + 12, mapLength);
  size_t mapStart = out.size();
  out.resize(mapStart + mapLength, 0);
  uint8_t* m = out.data() + mapStart;
  std::memcpy(m, out.data(), 16);
  StoreBE32(m + 16, Get32(16));
  StoreBE16(m + 20, Get16(20));
  StoreBE16(m + 22, Get16(22));
  StoreBE16(m + 24, kTypeList);
  StoreBE16(m + 26, uint16_t(nameListOffset));
  if (progress) progress->Update(25);

  StoreBE16(m + 28, uint16_t(types - 1));
  uint32_t refOffset = 2 + 8 * uint32_t(types);
  for (int32_t t = 0; t < types; ++t) {
    uint8_t* te = m + 30 + 8 * t;
    StoreBE32(te, Get32(TypeEntry(t)));
    StoreBE16(te + 4, uint16_t(RefCountOf(t) - 1));
    StoreBE16(te + 6, uint16_t(refOffset));
    refOffset += 12 * uint32_t(RefCountOf(t));
  }
  if (progress) progress->Update(50);

  uint8_t* re = m + 30 + 8 * types;
  uint32_t nameRun = 0;
  int32_t step = types ? 25 / types : 0, value = 50;
  for (int32_t t = 0; t < types; ++t) {
    for (int32_t r = 0; r < RefCountOf(t); ++r, re += 12) {
      uint32_t e = RefList(t) + 12 * uint32_t(r);
      StoreBE16(re, Get16(e));
      if (Get16(e + 2) == kNoName) {
        StoreBE16(re + 2, kNoName);
      } else {
        StoreBE16(re + 2, uint16_t(nameRun));
        nameRun += uint32_t(block_[Get16(26) + Get16(e + 2)]) + 1;
      }
      uint8_t attrs = uint8_t(AttributesOf(e) & ~kResChanged);
      SetAttributesOf(e, attrs);
      StoreBE32(re + 4, (uint32_t(attrs) << 24) | DataOffsetOf(e));
      StoreBE32(re + 8, 0);
    }
    if (progress) progress->Update(value += step);
  }
  uint8_t* names = m + nameListOffset;
  for (int32_t t = 0; t < types; ++t) {
    for (int32_t r = 0; r < RefCountOf(t); ++r) {
      uint32_t e = RefList(t) + 12 * uint32_t(r);
      if (Get16(e + 2) == kNoName) continue;
      const uint8_t* name = block_ + Get16(26) + Get16(e + 2);
      std::memcpy(names, name, size_t(name[0]) + 1);
      names += name[0] + 1;
    }
    if (progress) progress->Update(value += step);
  }

  // Replace the file whole, keeping its Finder information.
  TVXFileInfo info;
  bool haveInfo = file_->ReadInfo(info) == kVXNoErr;
  std::string path = PathOf(file_);
  file_->Close();
  ForgetFileBytes();
  std::string error;
  bool written = bw::platform::WriteFileAtomically(path, out.data(), out.size(), &error);
  VXStatus reopen = file_->Open();
  if (!written) return restore(reopen != kVXNoErr ? reopen : kVXErrIO);
  if (haveInfo) file_->SetInfo(info);
  // The new file's layout.
  Put32(0, kHeaderSize);
  Put32(4, mapOffset);
  Put32(8, dataLength);
  VXMemMgr::DisposePtr(old);
  for (TVXResource* r : objects_)
    if (r) r->attributes_ &= ~uint32_t(kResChanged);
  dirty_ = false;
  if (progress) progress->Update(100);
  return reopen;
}

VXStatus TVXResourceMap::SaveAs(IVXFile* target, bool deleteOld, IVXProgress* progress) {
  if (!target || !file_) return kVXErrGeneral;
  VXStatus st = Update(progress);
  if (st != kVXNoErr) return st;
  file_->Close();
  st = file_->CopyTo(*target, false);
  if (st == kVXNoErr && deleteOld) st = file_->Delete(false);
  if (st != kVXNoErr) {
    file_->Open();
    return st;
  }
  Dispose();
  file_->Assign(*target);
  st = OpenFile(true);
  if (st == kVXNoErr) st = ReadMap();
  return st;
}

void TVXResourceMap::Unlink() {
  if (!linked_) return;
  auto& g = ResourceMapGlobals();
  for (TVXResourceMap** p = &g.head; *p; p = &(*p)->next_)
    if (*p == this) {
      *p = next_;
      break;
    }
  next_ = nullptr;
  linked_ = false;
  if (registryIndex_ >= 0)
    if (RegistryEntry* e = RegistryAt(uint32_t(registryIndex_)); e && e->map == this)
      e->map = nullptr;
}

VXStatus TVXResourceMap::Close() {
  if (linked_) {
    VXStatus st = Update(nullptr);
    if (st != kVXNoErr) return st;  // the map stays open with its changes
  }
  Teardown();
  return kVXNoErr;
}

void TVXResourceMap::Teardown() {
  Unlink();
  Dispose();
  if (file_) {
    file_->Close();
    file_->Release();
    file_ = nullptr;
  }
}

void TVXResourceMap::Dispose() {
  std::vector<TVXResource*> objects;
  objects.swap(objects_);
  for (TVXResource* r : objects) {
    if (!r) continue;
    r->detached_ = 1;
    r->map_ = nullptr;
    delete r;
  }
  VXMemMgr::DisposePtr(block_);
  block_ = nullptr;
  dirty_ = false;
  ForgetFileBytes();
}

VXStatus TVXResourceMap::Purge(uint32_t goal, uint32_t& freed) {
  freed = 0;
  if (!block_) return kVXNoErr;
  for (int32_t t = 0; t < CountTypes() && freed < goal; ++t)
    for (int32_t r = 0; r < RefCountOf(t) && freed < goal; ++r) {
      uint32_t e = RefList(t) + 12 * uint32_t(r);
      TVXResource* obj = ObjectAt(e);
      uint8_t a = AttributesOf(e);
      // Only what nobody holds: a caller's reference stays valid.
      if (!obj || !(a & kResPurgeable) || (a & kResChanged) || obj->refCount_ > 0) continue;
      uint32_t size = obj->size_;
      DetachAndDelete(obj);
      freed += size + 304;
    }
  return kVXNoErr;
}

// ===========================================================================
// String lists
// ===========================================================================

VXStatus TVXResourceMap::GetIndexedString(TVXString& out, int16_t listId, int32_t index,
                                          bool thisMapOnly) {
  TVXResource* res = nullptr;
  VXStatus st = Get(kStringListType, listId, &res, true);
  if (st != kVXNoErr) {
    if (!thisMapOnly && next_) return next_->GetIndexedString(out, listId, index, false);
    return st;
  }
  st = kVXErrResNotFound;
  {
    TVXResourceStream s(res);
    uint16_t count = 0;
    s >> count;
    if (s.good() && index >= 1 && index <= count) {
      uint8_t len = 0;
      for (int32_t i = 1; i < index && s.good(); ++i) {
        s >> len;
        s.Seek(len, TVXiostream::kFromCurrent);
      }
      if (!s.fail()) {
        s >> len;
        char bytes[256];
        s.Read(bytes, len);
        if (!s.fail() && s.LastCount() == len) {
          out.Assign(bytes, len);
          out.SelectMacVariant();
          st = kVXNoErr;
        }
      }
    }
  }
  res->Release();
  return st;
}

VXStatus TVXResourceMap::CountIndexedStrings(int32_t& count, int16_t listId, bool thisMapOnly) {
  TVXResource* res = nullptr;
  VXStatus st = Get(kStringListType, listId, &res, true);
  if (st != kVXNoErr) {
    if (!thisMapOnly && next_) return next_->CountIndexedStrings(count, listId, false);
    return st;
  }
  TVXResourceStream s(res);
  uint16_t n = 0;
  s >> n;
  count = s.fail() ? 0 : n;
  res->Release();
  return s.fail() ? kVXErrResNotFound : kVXNoErr;
}

// ===========================================================================
// ResourceMapGlobals
// ===========================================================================

TVXResourceMap* FirstResourceMap() {
  return ResourceMapGlobals().head;
}

VXStatus GetResourceInChain(uint32_t type, int16_t id, TVXResource** out, bool load) {
  if (!out) return kVXErrGeneral;
  *out = nullptr;
  for (TVXResourceMap* m = ResourceMapGlobals().head; m; m = m->Next())
    if (m->Get(type, id, out, load) == kVXNoErr) return kVXNoErr;
  return kVXErrResNotFound;
}

VXStatus GetResourceInFirstMap(uint32_t type, int16_t id, TVXResource** out, bool load) {
  if (!out) return kVXErrGeneral;
  *out = nullptr;
  TVXResourceMap* m = ResourceMapGlobals().head;
  return m ? m->Get(type, id, out, load) : kVXErrResNotFound;
}

VXStatus GetIndexedStringInChain(TVXString& out, int16_t listId, int32_t index) {
  TVXResourceMap* m = ResourceMapGlobals().head;
  if (!m || index < 1) return kVXErrResNotFound;
  return m->GetIndexedString(out, listId, index, false);
}

VXStatus CountIndexedStringsInChain(int32_t& count, int16_t listId) {
  TVXResourceMap* m = ResourceMapGlobals().head;
  if (!m) return kVXErrResNotFound;
  return m->CountIndexedStrings(count, listId, false);
}

VXStatus CreateResourceFile(IVXFile* file, uint32_t fileType, uint32_t creator) {
  if (!file) return kVXErrGeneral;
  VXStatus st = kVXNoErr;
  if (!file->Exists()) {
    st = file->Create();
    if (st != kVXNoErr) return st;
  }
  file->SetAccessMode(kVXAccessReadWrite);
  st = file->Open();
  if (st != kVXNoErr) return st;
  uint8_t bytes[kHeaderSize + 30] = {};
  const uint32_t words[4] = {kHeaderSize, kHeaderSize, 0, 30};
  for (int i = 0; i < 4; ++i) {
    StoreBE32(bytes + 4 * i, words[i]);
    StoreBE32(bytes + kHeaderSize + 4 * i, words[i]);
  }
  StoreBE16(bytes + kHeaderSize + 24, kTypeList);
  StoreBE16(bytes + kHeaderSize + 26, 30);
  StoreBE16(bytes + kHeaderSize + 28, 0xFFFF);
  st = WriteAt(file, 0, bytes, sizeof bytes);
  if (st == kVXNoErr) st = file->SetSize(sizeof bytes);
  file->Close();
  if (st != kVXNoErr) return st;
  if (creator) {
    TVXFileInfo info;
    if (file->ReadInfo(info) == kVXNoErr) {
      info.creator = creator;
      file->SetInfo(info);
    }
  }
  if (fileType) file->SetFileType(fileType);
  return st;
}

TVXResourceMap* GetRegisteredMap(int32_t index, bool& alreadyOpen) {
  alreadyOpen = false;
  if (index < 0) return nullptr;
  RegistryEntry* e = RegistryAt(uint32_t(index));
  if (!e) return nullptr;
  if (e->map) {
    alreadyOpen = true;
    return e->map;
  }
  TVXFileHolder holder;
  CreateVXFile(&holder);
  if (!holder) return nullptr;
  TVXStringUTF8 path;
  path.SetUTF8(e->path.Buffer());
  holder->SetPath(path, false);
  holder->SetAccessMode(kVXAccessRead);
  if (!holder->Exists()) return nullptr;
  IVXFile* file = holder.get();
  file->AddRef();
  auto* map = new TVXResourceMap(file, false, false);
  if (map->Status() != kVXNoErr) {
    delete map;
    return nullptr;
  }
  e = RegistryAt(uint32_t(index));
  if (e && !e->map) e->map = map;
  return map;
}

int32_t RegisteredMapCount() {
  return int32_t(ResourceMapGlobals().registry.Size());
}

VXStatus ReleaseResourceRegistry() {
  auto& g = ResourceMapGlobals();
  for (TVXResourceMap* m = g.head; m; m = m->next_) m->registryIndex_ = -1;
  for (uint32_t i = 0; i < g.registry.Size(); ++i) delete RegistryAt(i);
  g.registry.Clear();
  return kVXNoErr;
}

VXStatus ResetResourceChain() {
  auto& g = ResourceMapGlobals();
  for (TVXResourceMap* m = g.head; m;) {
    TVXResourceMap* next = m->next_;
    m->linked_ = false;
    m->next_ = nullptr;
    m = next;
  }
  g.head = nullptr;
  return kVXNoErr;
}
