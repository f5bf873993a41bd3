// The foundation's pooled allocator and its block fill and copy routines.
//
// Requests of up to 4096 bytes are served from size classes kept in
// 16,384-byte chunks; larger requests go to the system (platform NewPtr).
// Every block is preceded by a 4-byte header (tag, class, link), so blocks are
// aligned to 4 bytes only: keep bytes or 32-bit data in them, or use
// NewAlignedPtr(size, 2) for 8-byte data.
//
// A failure returns null (or false, or 0) and records its status as the last
// error; a success never clears it. Nothing here is thread-safe: the pools are
// used from the main thread only, never inside parallel painting regions.
#pragma once

#include "foundation/VXStatus.h"

#include <concepts>
#include <cstdint>

// Answers the verdict on a fresh system allocation: 0 accepts it, 1 asks for
// another try, anything else refuses it.
using VXAllocationFilter = uint8_t (*)(void* block, uint32_t requestedSize, uintptr_t userValue);

// What the grow-zone procedure asks first: called with the bytes needed.
// Setting *handled to non-zero ends the procedure at once with the answer 0;
// leaving it 0 lets the procedure try to make room itself.
using VXGrowZoneHook = void (*)(int32_t needed, uint32_t* handled);

// Where DumpPoolSummary writes its report: the insertions of a foundation text
// stream.
class IVXPoolSummaryOut {
 public:
  virtual ~IVXPoolSummaryOut() = default;
  virtual void Put(const char* text) = 0;
  virtual void Put(int16_t value) = 0;
  virtual void Put(int32_t value) = 0;
  virtual void Put(float value) = 0;
};

class VXMemMgr {
 public:
  static constexpr uint32_t kLargestPoolBlock = 4096;
  static constexpr uint32_t kChunkSize = 16384;
  static constexpr int16_t kClassCount = 100;
  static constexpr int16_t kFirstUserClass = 50;

  // Block header tags.
  static constexpr uint8_t kTagPoolInUse = 0xA3;
  static constexpr uint8_t kTagPoolFree = 0xF3;
  static constexpr uint8_t kTagSystemInUse = 0xA1;
  static constexpr uint8_t kTagSystemFree = 0xF1;

  // A block of at least `size` bytes, or null. NewPtr(0) is null and records
  // nothing.
  static void* NewPtr(uint32_t size);
  // Releases a block of NewPtr. Null is ignored; a second release records
  // kVXErrReleasedTwice and a foreign address kVXErrNoMemory; neither
  // releases anything.
  static void DisposePtr(void* block);
  // A block of the new size holding the old contents, or null (the old block
  // is kept). A null block acts as NewPtr; size 0 releases the block.
  static void* ResizePtr(void* block, uint32_t size);
  // The usable size of a live block; 0 (and kVXErrNoMemory) for anything else.
  static uint32_t GetBlockSize(const void* block);
  static VXStatus GetLastError();

  static void* NewZeroedPtr(uint32_t count, uint32_t elementSize);

  // A block whose address is a multiple of 2^(k+1), k = 0..6.
  static void* NewAlignedPtr(uint32_t size, uint32_t k);
  static void DisposeAlignedPtr(void* block);

  // The data of a new relocatable handle; released with DisposeHandlePtr.
  static void* NewHandlePtr(uint32_t size);
  static void DisposeHandlePtr(void* block);

  // User size classes: indices 50..99. An index of 100 or more names no class
  // (kVXErrGeneral is recorded).
  static int16_t AddSizeClass(uint32_t size);
  static void* NewPtrInClass(int16_t classIndex);

  // True when every pool sub-block carries a valid tag.
  static bool CheckPools();
  // True when the system's free memory reaches both limits; otherwise both
  // receive the free memory and the result is false.
  static bool CheckFreeMemory(uint32_t& limitA, uint32_t& limitB);

  // Random failure injection: sets the window and flips the switch.
  static void ToggleRandomFailures(uint32_t window);

  static void SetAllocationFilter(VXAllocationFilter filter, uintptr_t userValue);
  static void GetAllocationFilter(VXAllocationFilter* filterOut, uintptr_t* userValueOut);
  static void SuspendAllocationFilter(uint32_t* savedOut);
  static void RestoreAllocationFilter(uint32_t saved);
  // Whether a refused system allocation may fall back on temporary memory
  // (on at start).
  static void SetTemporaryMemoryFallback(bool on);

  // Diagnostics: the number of chunks a class holds now.
  static uint32_t ChunkCount(int16_t classIndex);

  // Restores the start-up settings: last error 0, random failures off with a
  // window of 1000 and an unseeded generator, no filter, suspension 0,
  // temporary fallback on, no grow-zone hook. The pools and live blocks stay.
  static void reset_for_tests();
};

// Installs the grow-zone procedure below with the system, remembering the
// hook it asks first, and makes its reserve. install_foundation_services
// installs it at start-up without a hook: the application has nothing of its
// own to free before the procedure purges.
void InstallGrowZone(VXGrowZoneHook hook = nullptr);
// The procedure the system calls when an allocation cannot be satisfied:
// answers non-zero when it made room.
int32_t GrowZoneProc(int32_t needed);

// Writes the pool statistics report; writes nothing when no pool exists yet.
void DumpPoolSummary(IVXPoolSummaryOut& out);

// The same into any stream with insertions of const char*, int16_t, int32_t
// and float (a foundation text stream, a std::ostream in tests).
template <class Stream>
requires(!std::derived_from<Stream, IVXPoolSummaryOut>) void DumpPoolSummary(Stream& stream) {
  struct Adapter final : IVXPoolSummaryOut {
    explicit Adapter(Stream& s) : s_(s) {}
    void Put(const char* text) override { s_ << text; }
    void Put(int16_t value) override { s_ << value; }
    void Put(int32_t value) override { s_ << value; }
    void Put(float value) override { s_ << value; }
    Stream& s_;
  } adapter(stream);
  DumpPoolSummary(static_cast<IVXPoolSummaryOut&>(adapter));
}

// Block fill and copy (counts in units named by each routine).
void FillBytes(uint32_t value, void* destination, uint32_t byteCount);
void CopyBytes(void* destination, const void* source, uint32_t byteCount);   // no overlap
void block_move(void* destination, const void* source, uint32_t byteCount);  // may overlap
void FillLongs(uint32_t value, void* destination, uint32_t longCount);
void FillPattern(uint32_t pattern, void* destination, uint32_t longCount);
void FillShortPattern(uint16_t value, void* destination, uint32_t shortCount);
void FillByteValue(uint8_t value, void* destination, uint32_t byteCount);

// Sixtieths of a second since start-up.
uint32_t CurrentTickCount();
