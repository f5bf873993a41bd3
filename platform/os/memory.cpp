#include "platform/os/memory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_map>

#include <sys/sysinfo.h>

namespace bw::platform {

namespace {

struct HandleInfo {
  Size size = 0;
  int8_t state = 0;
};

// All state of this layer, kept together so that tests can reset it. The
// tables are function-local statics so that they exist before any static
// initialiser of another file allocates.
struct MemoryState {
  OSErr lastError = noErr;
  GrowZoneUPP growZone = nullptr;
  bool inGrowZone = false;
  RawAllocator raw = nullptr;
  std::unordered_map<Ptr, Size> pointers;  // live NewPtr blocks and their sizes
  std::unordered_map<Handle, HandleInfo> handles;
  std::unordered_map<Ptr, Handle> handleData;  // data address -> its handle
};

MemoryState& MemoryGlobals() {
  // Never destroyed: blocks may be released by static destructors of other
  // files, and what the pools hold must stay reachable until the very end.
  static MemoryState& state = *new MemoryState;
  return state;
}

void* RawCall(size_t bytes) {
  MemoryState& s = MemoryGlobals();
  return s.raw != nullptr ? s.raw(bytes) : std::malloc(bytes);
}

// One heap request, with one call of the grow-zone procedure when the heap
// refuses it. A zero-byte request still takes one byte so that the block has
// an address of its own.
void* HeapAllocate(Size byteCount) {
  size_t bytes = byteCount > 0 ? size_t(byteCount) : 1;
  void* p = RawCall(bytes);
  MemoryState& s = MemoryGlobals();
  if (p == nullptr && s.growZone != nullptr && !s.inGrowZone) {
    s.inGrowZone = true;
    int32_t freed = s.growZone(byteCount);
    s.inGrowZone = false;
    if (freed != 0) p = RawCall(bytes);
  }
  return p;
}

// The bytes of a new block, cleared when asked; null with the error set for a
// negative size or a refused request.
Ptr NewBlock(Size byteCount, bool clear) {
  MemoryState& s = MemoryGlobals();
  if (byteCount < 0) {
    s.lastError = paramErr;
    return nullptr;
  }
  auto* p = static_cast<Ptr>(HeapAllocate(byteCount));
  if (p == nullptr) {
    s.lastError = memFullErr;
    return nullptr;
  }
  if (clear) std::memset(p, 0, size_t(std::max<Size>(byteCount, 1)));
  return p;
}

Ptr NewPtrCommon(Size byteCount, bool clear) {
  Ptr p = NewBlock(byteCount, clear);
  if (p == nullptr) return nullptr;
  MemoryState& s = MemoryGlobals();
  s.pointers[p] = byteCount;
  s.lastError = noErr;
  return p;
}

HandleInfo* FindHandle(Handle h) {
  MemoryState& s = MemoryGlobals();
  auto it = s.handles.find(h);
  if (it == s.handles.end()) {
    s.lastError = h == nullptr ? nilHandleErr : memWZErr;
    return nullptr;
  }
  return &it->second;
}

// Frees the handle's data, if any, leaving the handle empty.
void FreeHandleData(Handle h) {
  if (*h == nullptr) return;
  MemoryGlobals().handleData.erase(*h);
  std::free(*h);
  *h = nullptr;
}

Handle NewHandleCommon(Size byteCount, bool clear) {
  Ptr data = NewBlock(byteCount, clear);
  if (data == nullptr) return nullptr;
  MemoryState& s = MemoryGlobals();
  auto* h = new Ptr(data);
  s.handles[h] = HandleInfo{byteCount, 0};
  s.handleData[data] = h;
  s.lastError = noErr;
  return h;
}

Size ClampToSize(unsigned long long bytes) {
  constexpr auto kMax = static_cast<unsigned long long>(std::numeric_limits<Size>::max());
  return Size(std::min(bytes, kMax));
}

}  // namespace

OSErr MemError() {
  return MemoryGlobals().lastError;
}

Ptr NewPtr(Size byteCount) {
  return NewPtrCommon(byteCount, false);
}
Ptr NewPtrClear(Size byteCount) {
  return NewPtrCommon(byteCount, true);
}

void DisposePtr(Ptr p) {
  MemoryState& s = MemoryGlobals();
  if (p == nullptr) {
    s.lastError = noErr;
    return;
  }
  auto it = s.pointers.find(p);
  if (it == s.pointers.end()) {
    s.lastError = memWZErr;
    return;
  }
  s.pointers.erase(it);
  std::free(p);
  s.lastError = noErr;
}

Size GetPtrSize(Ptr p) {
  MemoryState& s = MemoryGlobals();
  auto it = s.pointers.find(p);
  if (it == s.pointers.end()) {
    s.lastError = memWZErr;
    return 0;
  }
  s.lastError = noErr;
  return it->second;
}

Handle NewHandle(Size byteCount) {
  return NewHandleCommon(byteCount, false);
}
Handle NewHandleClear(Size byteCount) {
  return NewHandleCommon(byteCount, true);
}

void DisposeHandle(Handle h) {
  MemoryState& s = MemoryGlobals();
  if (FindHandle(h) == nullptr) return;
  FreeHandleData(h);
  s.handles.erase(h);
  delete h;
  s.lastError = noErr;
}

Size GetHandleSize(Handle h) {
  HandleInfo* info = FindHandle(h);
  if (info == nullptr) return 0;
  MemoryGlobals().lastError = noErr;
  return *h != nullptr ? info->size : 0;
}

void SetHandleSize(Handle h, Size newSize) {
  MemoryState& s = MemoryGlobals();
  HandleInfo* info = FindHandle(h);
  if (info == nullptr) return;
  Ptr data = NewBlock(newSize, false);
  if (data == nullptr) return;
  if (*h != nullptr) std::memcpy(data, *h, size_t(std::min(info->size, newSize)));
  FreeHandleData(h);
  *h = data;
  s.handleData[data] = h;
  info->size = newSize;
  s.lastError = noErr;
}

Handle RecoverHandle(Ptr data) {
  MemoryState& s = MemoryGlobals();
  auto it = s.handleData.find(data);
  if (it == s.handleData.end()) {
    s.lastError = memWZErr;
    return nullptr;
  }
  s.lastError = noErr;
  return it->second;
}

void MoveHHi(Handle h) {
  if (FindHandle(h) != nullptr) MemoryGlobals().lastError = noErr;
}

namespace {
void SetStateBits(Handle h, int8_t bits, bool on) {
  HandleInfo* info = FindHandle(h);
  if (info == nullptr) return;
  info->state = on ? int8_t(info->state | bits) : int8_t(info->state & ~bits);
  MemoryGlobals().lastError = noErr;
}
}  // namespace

void HLock(Handle h) {
  SetStateBits(h, kHandleLockedBit, true);
}
void HUnlock(Handle h) {
  SetStateBits(h, kHandleLockedBit, false);
}
void HPurge(Handle h) {
  SetStateBits(h, kHandlePurgeableBit, true);
}
void HNoPurge(Handle h) {
  SetStateBits(h, kHandlePurgeableBit, false);
}

void EmptyHandle(Handle h) {
  MemoryState& s = MemoryGlobals();
  HandleInfo* info = FindHandle(h);
  if (info == nullptr) return;
  if (info->state & kHandleLockedBit) {
    s.lastError = memPurErr;
    return;
  }
  FreeHandleData(h);
  info->size = 0;
  s.lastError = noErr;
}

int8_t HGetState(Handle h) {
  HandleInfo* info = FindHandle(h);
  if (info == nullptr) return 0;
  MemoryGlobals().lastError = noErr;
  return info->state;
}

void HSetState(Handle h, int8_t state) {
  HandleInfo* info = FindHandle(h);
  if (info == nullptr) return;
  info->state = state;
  MemoryGlobals().lastError = noErr;
}

Handle TempNewHandle(Size byteCount, OSErr* resultCode) {
  Handle h = NewHandle(byteCount);
  if (resultCode != nullptr) *resultCode = MemError();
  return h;
}

Size TempFreeMem() {
  return FreeMem();
}

Size FreeMem() {
  // MemAvailable estimates what can be allocated without swapping.
  if (FILE* f = std::fopen("/proc/meminfo", "r")) {
    char line[256];
    unsigned long long kb = 0;
    bool found = false;
    while (std::fgets(line, sizeof line, f) != nullptr) {
      if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
        found = true;
        break;
      }
    }
    std::fclose(f);
    if (found) return ClampToSize(kb * 1024ull);
  }
  struct sysinfo info {};
  if (sysinfo(&info) == 0) {
    return ClampToSize(static_cast<unsigned long long>(info.freeram) * info.mem_unit);
  }
  return 0;
}

Size MaxMem(Size* grow) {
  if (grow != nullptr) *grow = 0;
  return FreeMem();
}

void PurgeMem(Size /*needed*/) {
  MemoryGlobals().lastError = noErr;
}

void SetGrowZone(GrowZoneUPP proc) {
  MemoryGlobals().growZone = proc;
}
GrowZoneUPP GetGrowZone() {
  return MemoryGlobals().growZone;
}
Handle GZSaveHnd() {
  return nullptr;
}
Handle GZMoveHnd() {
  return nullptr;
}

int32_t SetCurrentA5() {
  return 0;
}
int32_t SetA5(int32_t /*newA5*/) {
  return 0;
}

void SetRawAllocator(RawAllocator allocator) {
  MemoryGlobals().raw = allocator;
}

void reset_memory_for_tests() {
  MemoryState& s = MemoryGlobals();
  s.growZone = nullptr;
  s.inGrowZone = false;
  s.raw = nullptr;
  s.lastError = noErr;
}

}  // namespace bw::platform
