// The classic Memory Manager calls the older core is written against:
// pointers with a size header, relocatable handles, temporary memory, free
// memory figures and the grow-zone hook.
//
// On Linux there is one heap: a pointer is malloc'd storage preceded by a
// small size header, a handle is a master pointer to such storage, and
// temporary memory is the ordinary heap. Nothing is ever purged or moved, so
// the purge and lock states of a handle are only remembered. Free memory comes
// from /proc/meminfo (MemAvailable), falling back to sysinfo(2).
//
// The grow-zone procedure installed with SetGrowZone is called once when the
// heap refuses a request, and the request is retried when it answers non-zero.
// Under the usual overcommit policy malloc rarely fails, so in practice the
// procedure almost never runs.
//
// None of this is thread-safe; it is used from the main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

namespace bw::platform {

using Ptr = char*;
using Handle = Ptr*;
using Size = int32_t;
using OSErr = int16_t;

// Result codes of this layer (the classic values).
constexpr OSErr noErr = 0;
constexpr OSErr paramErr = -50;
constexpr OSErr memFullErr = -108;  // not enough memory
constexpr OSErr nilHandleErr = -109;
constexpr OSErr memWZErr = -111;   // the handle or pointer is not one of ours
constexpr OSErr memPurErr = -112;  // the handle is locked

// Handle state bits of HGetState/HSetState.
constexpr int8_t kHandleLockedBit = int8_t(0x80);
constexpr int8_t kHandlePurgeableBit = 0x40;
constexpr int8_t kHandleResourceBit = 0x20;

// The result of the most recent call of this layer.
OSErr MemError();

// Pointers. NewPtr(0) gives a valid, empty block. DisposePtr(nullptr) is
// ignored; a pointer that did not come from NewPtr/NewPtrClear is refused
// with memWZErr and left alone.
Ptr NewPtr(Size byteCount);
Ptr NewPtrClear(Size byteCount);
void DisposePtr(Ptr p);
Size GetPtrSize(Ptr p);  // 0 (and memWZErr) for a pointer that is not ours

// Handles. The data of an empty handle is null.
Handle NewHandle(Size byteCount);
Handle NewHandleClear(Size byteCount);
void DisposeHandle(Handle h);
Size GetHandleSize(Handle h);
void SetHandleSize(Handle h, Size newSize);
Handle RecoverHandle(Ptr data);  // the handle whose data starts at `data`, or null
void MoveHHi(Handle h);
void HLock(Handle h);
void HUnlock(Handle h);
void HPurge(Handle h);
void HNoPurge(Handle h);
void EmptyHandle(Handle h);  // frees the data, keeps the handle (data null)
int8_t HGetState(Handle h);
void HSetState(Handle h, int8_t state);

// Temporary memory: the ordinary heap. `resultCode` may be null.
Handle TempNewHandle(Size byteCount, OSErr* resultCode);
Size TempFreeMem();

// Free memory as the system reports it, clamped to the 32-bit range.
Size FreeMem();
Size MaxMem(Size* grow);     // `grow` (may be null) receives 0
void PurgeMem(Size needed);  // nothing is purgeable: records noErr

// The grow-zone procedure: given the bytes needed, answers non-zero when it
// freed something and the request should be tried again.
using GrowZoneUPP = int32_t (*)(Size needed);
void SetGrowZone(GrowZoneUPP proc);
GrowZoneUPP GetGrowZone();
// The handle the grow-zone procedure must not free (its caller's) and the
// handle whose data the current request is moving: never any here, since
// nothing moves.
Handle GZSaveHnd();
Handle GZMoveHnd();

// Register-world save and restore of the classic runtime: no-ops here.
int32_t SetCurrentA5();
int32_t SetA5(int32_t newA5);

// The raw heap call behind every allocation of this layer. Production code
// leaves it alone; tests replace it to make the heap refuse requests. The
// replacement must return malloc-compatible storage or null. Passing null
// restores malloc.
using RawAllocator = void* (*)(size_t bytes);
void SetRawAllocator(RawAllocator allocator);

// A standard allocator over NewPtr, for containers whose memory is asked of
// this heap like the classic blocks they stand for: a request the heap
// refuses (the raw allocator of tests included) throws std::bad_alloc.
template <class T>
struct HeapAllocator {
  using value_type = T;
  HeapAllocator() = default;
  template <class U>
  HeapAllocator(const HeapAllocator<U>&) noexcept {}  // NOLINT: rebinding converts
  T* allocate(size_t n) {
    if (n > size_t(std::numeric_limits<Size>::max()) / sizeof(T)) throw std::bad_alloc();
    Ptr p = NewPtr(Size(n * sizeof(T)));
    if (p == nullptr) throw std::bad_alloc();
    return reinterpret_cast<T*>(p);
  }
  void deallocate(T* p, size_t) noexcept { DisposePtr(reinterpret_cast<Ptr>(p)); }
  friend bool operator==(const HeapAllocator&, const HeapAllocator&) { return true; }
};

// Forgets the grow-zone procedure, restores malloc and clears MemError.
void reset_memory_for_tests();

}  // namespace bw::platform
