#include "foundation/VXMemMgr.h"

#include "platform/os/clock.h"
#include "platform/os/memory.h"

#include <cassert>
#include <cstring>
#include <deque>
#include <map>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include <unistd.h>

namespace bp = bw::platform;

// The pools take no lock: debug builds check that they are used from the
// main thread only (never from a parallel painting region).
#ifndef NDEBUG
namespace {
bool OnMainThread() {
  thread_local const bool isMain = gettid() == getpid();
  return isMain;
}
}  // namespace
#define VX_ASSERT_MAIN_THREAD() \
  assert(OnMainThread() && "VXMemMgr is used from the main thread only")
#else
#define VX_ASSERT_MAIN_THREAD() ((void)0)
#endif

namespace {

// ---------------------------------------------------------------------------
// Geometry.
//
// A chunk is 16,384 bytes: a 32-byte header, then sub-blocks back to back,
// each a 4-byte block header plus the class's data size. A sub-block starts at
// every offset below the limit (16,380 minus the data size).
//
// Chunk header (host order, read and written through memcpy):
//   0  next chunk of the class (index into the chunk table, 0 = none)
//   4  previous chunk (index, 0 = none: the first chunk of the class)
//   8  offset of the first free sub-block header (16-bit, 0 = none free)
//  10  always 0 (16-bit)
//  12  chunk size (32-bit, 16384)
//  16  sub-blocks in use (32-bit)
//  20  class index (16-bit)
//  22  data size (16-bit)
//  24  offset of the first sub-block (32)
//  28  offset of the limit
//
// Block header: tag, class index, 16-bit link (host order).
// ---------------------------------------------------------------------------

constexpr uint32_t kChunkHeaderSize = 32;
constexpr uint32_t kBlockHeaderSize = 4;
constexpr uint32_t kChunkSize = VXMemMgr::kChunkSize;
constexpr int kClassCount = VXMemMgr::kClassCount;

enum ChunkField : uint32_t {
  kNext = 0,
  kPrev = 4,
  kFirstFree = 8,
  kZero = 10,
  kSize = 12,
  kInUse = 16,
  kClass = 20,
  kDataSize = 22,
  kFirstSub = 24,
  kLimit = 28,
};

template <class T>
T Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T>
void Store(uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

uint8_t Tag(const uint8_t* header) {
  return header[0];
}
int16_t Link(const uint8_t* header) {
  return Load<int16_t>(header + 2);
}
void SetHeader(uint8_t* header, uint8_t tag, uint8_t cls, int16_t link) {
  header[0] = tag;
  header[1] = cls;
  Store<int16_t>(header + 2, link);
}

// The process-wide pool table. It comes from the system allocation step and
// is never released.
struct PoolTable {
  uint32_t heads[kClassCount];    // first chunk of each class
  uint32_t current[kClassCount];  // chunk of the last successful allocation
  int16_t sizes[kClassCount];     // data size of each class (0: no class)
  int16_t nextClass;              // next index AddSizeClass hands out
};

constexpr int16_t kBuiltInSizes[40] = {0,   4,    8,    12,   16,   20,   24,   28,   32,   0,
                                       0,   0,    40,   48,   56,   64,   80,   96,   112,  128,
                                       160, 192,  224,  256,  320,  384,  448,  512,  640,  768,
                                       896, 1024, 1280, 1536, 1792, 2048, 2560, 3072, 3584, 4096};

// Addresses of system allocations that were given back, so that a second
// release of one is told apart from a foreign address without reading it.
// Only the most recent ones are kept; an entry is dropped when its memory is
// handed out again.
constexpr size_t kReleasedMemory = 4096;

struct ManagerState {
  PoolTable* table = nullptr;

  // Chunk table: index -> chunk start (index 0 unused); free indices reused.
  std::vector<uint8_t*> chunks{nullptr};
  std::vector<uint32_t> freeChunkIndices;
  std::map<uintptr_t, uint32_t> chunkByAddress;

  // Live system blocks: header address -> bytes allocated (header included).
  std::map<uintptr_t, uint32_t> systemBlocks;
  // System allocations that are the data of temporary handles.
  std::unordered_set<uintptr_t> temporaryData;
  // Recently released system allocations: start -> end.
  std::map<uintptr_t, uintptr_t> released;
  std::deque<uintptr_t> releasedOrder;

  VXStatus lastError = kVXNoErr;

  bool randomFailures = false;
  uint32_t randomLow = 0x7FFFFE0B;
  uint32_t randomHigh = 0x800001F3;
  bool randomSeeded = false;
  uint32_t randomState = 0;

  VXAllocationFilter filter = nullptr;
  uintptr_t filterUserValue = 0;
  uint32_t filterSuspension = 0;
  bool insideFilter = false;
  bool temporaryFallback = true;

  VXGrowZoneHook growZoneHook = nullptr;
  bp::Handle reserve = nullptr;
  bool insideGrowZone = false;
};

ManagerState& M() {
  // Never destroyed: blocks may be released by static destructors of other
  // files, and what the pools hold must stay reachable until the very end.
  static ManagerState& state = *new ManagerState;
  return state;
}

void Record(VXStatus status) {
  M().lastError = status;
}

// ----- Released-memory log --------------------------------------------------

void ForgetReleased(uintptr_t start, uintptr_t end) {
  ManagerState& m = M();
  auto it = m.released.lower_bound(start);
  if (it != m.released.begin()) {
    auto before = std::prev(it);
    if (before->second > start) it = before;
  }
  while (it != m.released.end() && it->first < end) it = m.released.erase(it);
}

void RememberReleased(uintptr_t start, uintptr_t end) {
  ManagerState& m = M();
  ForgetReleased(start, end);
  m.released[start] = end;
  m.releasedOrder.push_back(start);
  while (m.releasedOrder.size() > kReleasedMemory) {
    m.released.erase(m.releasedOrder.front());  // may already be gone
    m.releasedOrder.pop_front();
  }
}

bool WasReleased(uintptr_t address) {
  ManagerState& m = M();
  auto it = m.released.upper_bound(address);
  if (it == m.released.begin()) return false;
  --it;
  return address >= it->first && address < it->second;
}

// ----- System allocation step -------------------------------------------------

uint8_t* FromTemporaryMemory(uint32_t n) {
  if (bp::TempFreeMem() <= 999999) return nullptr;
  bp::OSErr err = bp::noErr;
  bp::Handle h = bp::TempNewHandle(bp::Size(n), &err);
  if (h == nullptr) return nullptr;
  if (err != bp::noErr || *h == nullptr) {
    bp::DisposeHandle(h);
    return nullptr;
  }
  bp::MoveHHi(h);
  auto* data = reinterpret_cast<uint8_t*>(*h);
  M().temporaryData.insert(uintptr_t(data));
  return data;
}

uint8_t* SystemAllocate(uint32_t n) {
  ManagerState& m = M();
  uint8_t* result = nullptr;
  if (n > uint32_t(INT32_MAX)) {
    result = nullptr;
  } else if (m.filter == nullptr || m.filterSuspension != 0 || m.insideFilter) {
    result = reinterpret_cast<uint8_t*>(bp::NewPtr(bp::Size(n)));
  } else {
    for (int call = 1; call <= 4; ++call) {
      auto* p = reinterpret_cast<uint8_t*>(bp::NewPtr(bp::Size(n)));
      m.insideFilter = true;
      uint8_t verdict = m.filter(p, n, m.filterUserValue);
      m.insideFilter = false;
      if (verdict == 0) {
        result = p;
        break;
      }
      if (p != nullptr) bp::DisposePtr(reinterpret_cast<bp::Ptr>(p));
      if (verdict == 1 && call < 4) continue;
      if (m.temporaryFallback) result = FromTemporaryMemory(n);
      break;
    }
  }
  if (result == nullptr) {
    if (n != 0) Record(kVXErrMemoryFull);
    return nullptr;
  }
  ForgetReleased(uintptr_t(result), uintptr_t(result) + n);
  return result;
}

void SystemRelease(uint8_t* p, uint32_t n) {
  ManagerState& m = M();
  auto temp = m.temporaryData.find(uintptr_t(p));
  if (temp != m.temporaryData.end()) {
    // The data of a temporary handle goes back through its handle.
    m.temporaryData.erase(temp);
    bp::DisposeHandle(bp::RecoverHandle(reinterpret_cast<bp::Ptr>(p)));
  } else {
    bp::DisposePtr(reinterpret_cast<bp::Ptr>(p));
  }
  RememberReleased(uintptr_t(p), uintptr_t(p) + n);
}

// ----- Random failures ---------------------------------------------------------

bool RandomFailureFires() {
  ManagerState& m = M();
  if (!m.randomSeeded) {
    m.randomState = CurrentTickCount();
    m.randomSeeded = m.randomState != 0;
  }
  if (!m.randomFailures) return false;
  m.randomState = m.randomState * 1103515245u + 12345u;
  return m.randomLow < m.randomState && m.randomState < m.randomHigh;
}

// ----- Pool table and chunks -----------------------------------------------------

bool EnsureTable() {
  ManagerState& m = M();
  if (m.table != nullptr) return true;
  uint8_t* p = SystemAllocate(sizeof(PoolTable));
  if (p == nullptr) return false;
  auto* t = new (p) PoolTable;
  for (int i = 0; i < kClassCount; ++i) {
    t->heads[i] = 0;
    t->current[i] = 0;
    t->sizes[i] = i < 40 ? kBuiltInSizes[i] : 0;
  }
  t->nextClass = VXMemMgr::kFirstUserClass;
  m.table = t;
  return true;
}

uint8_t* Chunk(uint32_t index) {
  return M().chunks[index];
}
uint32_t Next(uint8_t* c) {
  return Load<uint32_t>(c + kNext);
}
uint32_t Prev(uint8_t* c) {
  return Load<uint32_t>(c + kPrev);
}
uint16_t FirstFree(uint8_t* c) {
  return Load<uint16_t>(c + kFirstFree);
}
uint32_t InUse(uint8_t* c) {
  return Load<uint32_t>(c + kInUse);
}
int16_t ClassOf(uint8_t* c) {
  return Load<int16_t>(c + kClass);
}
uint32_t DataSize(uint8_t* c) {
  return Load<uint16_t>(c + kDataSize);
}
uint32_t LimitOf(uint8_t* c) {
  return Load<uint32_t>(c + kLimit);
}

// Whether `offset` from the chunk start is where a sub-block header lies.
bool IsSubBlockOffset(uint8_t* c, uint32_t offset) {
  return offset >= kChunkHeaderSize && offset < LimitOf(c) &&
         (offset - kChunkHeaderSize) % (DataSize(c) + kBlockHeaderSize) == 0;
}

uint32_t AddChunk(int16_t cls) {
  ManagerState& m = M();
  uint32_t size = uint32_t(m.table->sizes[cls]);
  // At least one sub-block must fit below the limit.
  if (size == 0 || kChunkHeaderSize + size >= kChunkSize - 4) return 0;
  uint8_t* c = SystemAllocate(kChunkSize);
  if (c == nullptr) return 0;

  uint32_t index;
  if (!m.freeChunkIndices.empty()) {
    index = m.freeChunkIndices.back();
    m.freeChunkIndices.pop_back();
    m.chunks[index] = c;
  } else {
    index = uint32_t(m.chunks.size());
    m.chunks.push_back(c);
  }
  m.chunkByAddress[uintptr_t(c)] = index;

  uint32_t limit = kChunkSize - 4 - size;
  Store<uint32_t>(c + kNext, 0);
  Store<uint32_t>(c + kPrev, 0);
  Store<uint16_t>(c + kFirstFree, uint16_t(kChunkHeaderSize));
  Store<uint16_t>(c + kZero, 0);
  Store<uint32_t>(c + kSize, kChunkSize);
  Store<uint32_t>(c + kInUse, 0);
  Store<int16_t>(c + kClass, cls);
  Store<uint16_t>(c + kDataSize, uint16_t(size));
  Store<uint32_t>(c + kFirstSub, kChunkHeaderSize);
  Store<uint32_t>(c + kLimit, limit);
  for (uint32_t off = kChunkHeaderSize; off < limit; off += size + kBlockHeaderSize) {
    uint32_t next = off + size + kBlockHeaderSize;
    SetHeader(c + off, VXMemMgr::kTagPoolFree, uint8_t(cls), next < limit ? int16_t(next) : 0);
  }

  PoolTable* t = m.table;
  if (t->heads[cls] == 0) {
    t->heads[cls] = index;
  } else {
    uint32_t last = t->heads[cls];
    while (Next(Chunk(last)) != 0) last = Next(Chunk(last));
    Store<uint32_t>(Chunk(last) + kNext, index);
    Store<uint32_t>(c + kPrev, last);
  }
  return index;
}

void ReleaseChunk(uint32_t index) {
  ManagerState& m = M();
  uint8_t* c = Chunk(index);
  uint32_t prev = Prev(c);
  uint32_t next = Next(c);
  Store<uint32_t>(Chunk(prev) + kNext, next);
  if (next != 0) Store<uint32_t>(Chunk(next) + kPrev, prev);
  m.chunkByAddress.erase(uintptr_t(c));
  m.chunks[index] = nullptr;
  m.freeChunkIndices.push_back(index);
  SystemRelease(c, kChunkSize);
}

// Takes a free sub-block of a chunk; returns its header or null.
uint8_t* TakeFrom(uint32_t index) {
  uint8_t* c = Chunk(index);
  uint16_t first = FirstFree(c);
  if (first == 0) return nullptr;
  uint8_t* header = c + first;
  if (!IsSubBlockOffset(c, first) || Tag(header) != VXMemMgr::kTagPoolFree) {
    // A damaged free list: cut it here so that the damage does not spread.
    Store<uint16_t>(c + kFirstFree, 0);
    Record(kVXErrNoMemory);
    return nullptr;
  }
  Store<uint16_t>(c + kFirstFree, uint16_t(Link(header)));
  SetHeader(header, VXMemMgr::kTagPoolInUse, uint8_t(ClassOf(c)), int16_t(first));
  Store<uint32_t>(c + kInUse, InUse(c) + 1);
  return header;
}

uint8_t* PoolAllocate(int16_t cls) {
  PoolTable* t = M().table;
  if (t->current[cls] != 0) {
    if (uint8_t* h = TakeFrom(t->current[cls])) return h;
  }
  for (uint32_t i = t->heads[cls]; i != 0; i = Next(Chunk(i))) {
    if (uint8_t* h = TakeFrom(i)) {
      t->current[cls] = i;
      return h;
    }
  }
  uint32_t added = AddChunk(cls);
  if (added == 0) return nullptr;
  uint8_t* h = TakeFrom(added);
  if (h != nullptr) t->current[cls] = added;
  return h;
}

int16_t ClassForSize(uint32_t n) {
  if (n <= 32) return int16_t((n + 3) / 4);
  int c = 6;
  while ((1u << c) < n) ++c;
  return int16_t(((n - 1) >> (c - 3)) + 4 * c - 16);
}

// ----- What a block address is -----------------------------------------------------

enum class BlockKind { PoolInUse, SystemInUse, Released, Foreign };

struct BlockInfo {
  BlockKind kind = BlockKind::Foreign;
  uint8_t* header = nullptr;
  uint32_t chunkIndex = 0;   // pool blocks
  uint32_t systemBytes = 0;  // system blocks: allocation size, header included
};

uint32_t ChunkContaining(uintptr_t address) {
  ManagerState& m = M();
  auto it = m.chunkByAddress.upper_bound(address);
  if (it == m.chunkByAddress.begin()) return 0;
  --it;
  return address < it->first + kChunkSize ? it->second : 0;
}

// Classifies a block pointer from the side tables alone; the header is read
// only when it lies inside memory the manager holds.
BlockInfo Classify(const void* block) {
  BlockInfo info;
  uintptr_t header = uintptr_t(block) - kBlockHeaderSize;
  ManagerState& m = M();
  auto sys = m.systemBlocks.find(header);
  if (sys != m.systemBlocks.end()) {
    info.kind = BlockKind::SystemInUse;
    info.header = reinterpret_cast<uint8_t*>(header);
    info.systemBytes = sys->second;
    return info;
  }
  if (uint32_t index = ChunkContaining(header)) {
    uint8_t* c = Chunk(index);
    uint32_t offset = uint32_t(header - uintptr_t(c));
    if (IsSubBlockOffset(c, offset)) {
      uint8_t tag = Tag(c + offset);
      if (tag == VXMemMgr::kTagPoolInUse) {
        info.kind = BlockKind::PoolInUse;
      } else if (tag == VXMemMgr::kTagPoolFree) {
        info.kind = BlockKind::Released;
      }
      info.header = c + offset;
      info.chunkIndex = index;
    }
    return info;
  }
  if (WasReleased(header)) info.kind = BlockKind::Released;
  return info;
}

// Whether `address` lies inside the data of a live block.
bool InsideLiveBlock(uintptr_t address) {
  ManagerState& m = M();
  auto sys = m.systemBlocks.upper_bound(address);
  if (sys != m.systemBlocks.begin()) {
    --sys;
    if (address >= sys->first + kBlockHeaderSize && address < sys->first + sys->second) return true;
  }
  if (uint32_t index = ChunkContaining(address)) {
    uint8_t* c = Chunk(index);
    uint32_t offset = uint32_t(address - uintptr_t(c));
    if (offset < kChunkHeaderSize) return false;
    uint32_t stride = DataSize(c) + kBlockHeaderSize;
    uint32_t sub = kChunkHeaderSize + (offset - kChunkHeaderSize) / stride * stride;
    return sub < LimitOf(c) && offset >= sub + kBlockHeaderSize &&
           Tag(c + sub) == VXMemMgr::kTagPoolInUse;
  }
  return false;
}

void DisposePoolBlock(const BlockInfo& info) {
  uint8_t* c = Chunk(info.chunkIndex);
  uint32_t offset = uint32_t(info.header - c);
  SetHeader(info.header, VXMemMgr::kTagPoolFree, info.header[1], int16_t(FirstFree(c)));
  Store<uint16_t>(c + kFirstFree, uint16_t(offset));
  uint32_t inUse = InUse(c) - 1;
  Store<uint32_t>(c + kInUse, inUse);
  if (inUse == 0 && Prev(c) != 0) {
    M().table->current[ClassOf(c)] = 0;
    ReleaseChunk(info.chunkIndex);
  }
}

// Releases a classified block; a released or foreign one is reported.
void DisposeBlock(const BlockInfo& info) {
  switch (info.kind) {
    case BlockKind::PoolInUse:
      DisposePoolBlock(info);
      break;
    case BlockKind::SystemInUse:
      info.header[0] = VXMemMgr::kTagSystemFree;
      M().systemBlocks.erase(uintptr_t(info.header));
      SystemRelease(info.header, info.systemBytes);
      break;
    case BlockKind::Released:
      Record(kVXErrReleasedTwice);
      break;
    case BlockKind::Foreign:
      Record(kVXErrNoMemory);
      break;
  }
}

// The data size of a live block; false for a released or foreign one.
bool LiveDataSize(const BlockInfo& info, uint32_t& size) {
  if (info.kind == BlockKind::SystemInUse) {
    size = info.systemBytes - kBlockHeaderSize;
    return true;
  }
  if (info.kind == BlockKind::PoolInUse) {
    size = DataSize(Chunk(info.chunkIndex));
    return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------

void* VXMemMgr::NewPtr(uint32_t size) {
  VX_ASSERT_MAIN_THREAD();
  if (!EnsureTable()) {
    Record(kVXErrNoMemory);
    return nullptr;
  }
  if (RandomFailureFires()) {
    Record(kVXErrNoMemory);
    return nullptr;
  }
  if (size == 0) return nullptr;
  if (size > kLargestPoolBlock) {
    uint8_t* p = size <= uint32_t(INT32_MAX) - kBlockHeaderSize
                     ? SystemAllocate(size + kBlockHeaderSize)
                     : nullptr;
    if (p == nullptr) {
      Record(kVXErrNoMemory);
      return nullptr;
    }
    SetHeader(p, kTagSystemInUse, 0, 0);
    M().systemBlocks[uintptr_t(p)] = size + kBlockHeaderSize;
    return p + kBlockHeaderSize;
  }
  uint8_t* header = PoolAllocate(ClassForSize(size));
  if (header == nullptr) {
    Record(kVXErrNoMemory);
    return nullptr;
  }
  return header + kBlockHeaderSize;
}

void VXMemMgr::DisposePtr(void* block) {
  if (block == nullptr) return;
  VX_ASSERT_MAIN_THREAD();
  DisposeBlock(Classify(block));
}

void* VXMemMgr::ResizePtr(void* block, uint32_t size) {
  if (size == 0) {
    DisposePtr(block);
    return nullptr;
  }
  if (RandomFailureFires()) {
    Record(kVXErrNoMemory);
    return nullptr;
  }
  void* fresh = NewPtr(size);
  if (fresh == nullptr) {
    Record(kVXErrNoMemory);
    return nullptr;
  }
  if (block == nullptr) return fresh;
  const BlockInfo info = Classify(block);
  uint32_t oldSize = 0;
  if (!LiveDataSize(info, oldSize)) {
    // Not a live block: leave it alone and give the new one back.
    DisposePtr(fresh);
    Record(kVXErrNoMemory);
    return nullptr;
  }
  uint32_t count = oldSize < size ? oldSize : size;
  if (count != 0) CopyBytes(fresh, block, count);
  DisposeBlock(info);
  return fresh;
}

uint32_t VXMemMgr::GetBlockSize(const void* block) {
  uint32_t size = 0;
  if (block != nullptr && LiveDataSize(Classify(block), size)) return size;
  Record(kVXErrNoMemory);
  return 0;
}

VXStatus VXMemMgr::GetLastError() {
  return M().lastError;
}

void* VXMemMgr::NewZeroedPtr(uint32_t count, uint32_t elementSize) {
  uint64_t total = uint64_t(count) * elementSize;
  if (total > UINT32_MAX) {
    Record(kVXErrNoMemory);
    return nullptr;
  }
  void* p = NewPtr(uint32_t(total));
  if (p != nullptr) FillBytes(0, p, uint32_t(total));
  return p;
}

void* VXMemMgr::NewAlignedPtr(uint32_t size, uint32_t k) {
  if (k > 6) {  // the distance must fit the byte before the block
    Record(kVXErrGeneral);
    return nullptr;
  }
  uint32_t alignment = 2u << k;
  if (size > UINT32_MAX - alignment - 1) {
    Record(kVXErrNoMemory);
    return nullptr;
  }
  auto* raw = static_cast<uint8_t*>(NewPtr(size + alignment + 1));
  if (raw == nullptr) return nullptr;
  uintptr_t start = uintptr_t(raw);
  uintptr_t aligned = (start & ~uintptr_t(alignment - 1)) + alignment;
  uint8_t* result = raw + (aligned - start);
  result[-1] = uint8_t(aligned - start);
  return result;
}

void VXMemMgr::DisposeAlignedPtr(void* block) {
  if (block == nullptr) return;
  auto* p = static_cast<uint8_t*>(block);
  if (!InsideLiveBlock(uintptr_t(p) - 1)) {
    // Not the result of NewAlignedPtr, or already released.
    Record(WasReleased(uintptr_t(p) - 1) ? kVXErrReleasedTwice : kVXErrNoMemory);
    return;
  }
  DisposePtr(p - p[-1]);
}

void* VXMemMgr::NewHandlePtr(uint32_t size) {
  bool fired = RandomFailureFires();
  bp::Handle h = size <= uint32_t(INT32_MAX) ? bp::NewHandle(bp::Size(size)) : nullptr;
  if (h == nullptr || *h == nullptr || fired) {
    if (h != nullptr) bp::DisposeHandle(h);
    Record(kVXErrNoMemory);
    return nullptr;
  }
  bp::MoveHHi(h);
  return *h;
}

void VXMemMgr::DisposeHandlePtr(void* block) {
  if (block == nullptr) return;
  bp::Handle h = bp::RecoverHandle(static_cast<bp::Ptr>(block));
  if (h == nullptr) {
    Record(kVXErrNoMemory);
    return;
  }
  bp::DisposeHandle(h);
}

int16_t VXMemMgr::AddSizeClass(uint32_t size) {
  if (!EnsureTable()) {
    Record(kVXErrNoMemory);
    return kClassCount;
  }
  PoolTable* t = M().table;
  int16_t index = t->nextClass;
  if (index >= kClassCount) {
    Record(kVXErrGeneral);
    return index;
  }
  auto asSigned = int16_t(uint16_t(size));
  t->sizes[index] = asSigned > 0 ? asSigned : int16_t(0);
  t->nextClass = int16_t(index + 1);
  return index;
}

void* VXMemMgr::NewPtrInClass(int16_t classIndex) {
  if (!EnsureTable()) {
    Record(kVXErrNoMemory);
    return nullptr;
  }
  if (classIndex <= 0 || classIndex >= kClassCount || M().table->sizes[classIndex] <= 0) {
    Record(kVXErrNoMemory);
    return nullptr;
  }
  uint8_t* header = PoolAllocate(classIndex);
  if (header == nullptr) {
    Record(kVXErrNoMemory);
    return nullptr;
  }
  return header + kBlockHeaderSize;
}

bool VXMemMgr::CheckPools() {
  PoolTable* t = M().table;
  if (t == nullptr) return true;
  for (int cls = 0; cls < t->nextClass && cls < kClassCount; ++cls) {
    for (uint32_t i = t->heads[cls]; i != 0; i = Next(Chunk(i))) {
      uint8_t* c = Chunk(i);
      uint32_t stride = DataSize(c) + kBlockHeaderSize;
      for (uint32_t off = kChunkHeaderSize; off < LimitOf(c); off += stride) {
        uint8_t tag = Tag(c + off);
        if (tag != kTagPoolInUse && tag != kTagPoolFree) {
          Record(kVXErrNoMemory);
          return false;
        }
      }
    }
  }
  return true;
}

bool VXMemMgr::CheckFreeMemory(uint32_t& limitA, uint32_t& limitB) {
  auto freeBytes = uint32_t(bp::FreeMem());
  if (freeBytes >= limitA && freeBytes >= limitB) return true;
  limitA = freeBytes;
  limitB = freeBytes;
  return false;
}

void VXMemMgr::ToggleRandomFailures(uint32_t window) {
  ManagerState& m = M();
  m.randomLow = 0x7FFFFFFFu - window / 2;
  m.randomHigh = m.randomLow + window;
  m.randomFailures = !m.randomFailures;
}

void VXMemMgr::SetAllocationFilter(VXAllocationFilter filter, uintptr_t userValue) {
  M().filter = filter;
  M().filterUserValue = userValue;
}

void VXMemMgr::GetAllocationFilter(VXAllocationFilter* filterOut, uintptr_t* userValueOut) {
  if (filterOut != nullptr) *filterOut = M().filter;
  if (userValueOut != nullptr) *userValueOut = M().filterUserValue;
}

void VXMemMgr::SuspendAllocationFilter(uint32_t* savedOut) {
  if (savedOut != nullptr) *savedOut = M().filterSuspension;
  M().filterSuspension = 1;
}

void VXMemMgr::RestoreAllocationFilter(uint32_t saved) {
  M().filterSuspension = saved;
}

void VXMemMgr::SetTemporaryMemoryFallback(bool on) {
  M().temporaryFallback = on;
}

uint32_t VXMemMgr::ChunkCount(int16_t classIndex) {
  PoolTable* t = M().table;
  if (t == nullptr || classIndex < 0 || classIndex >= kClassCount) return 0;
  uint32_t n = 0;
  for (uint32_t i = t->heads[classIndex]; i != 0; i = Next(Chunk(i))) ++n;
  return n;
}

void VXMemMgr::reset_for_tests() {
  ManagerState& m = M();
  m.lastError = kVXNoErr;
  m.randomFailures = false;
  m.randomLow = 0x7FFFFE0B;
  m.randomHigh = 0x800001F3;
  m.randomSeeded = false;
  m.randomState = 0;
  m.filter = nullptr;
  m.filterUserValue = 0;
  m.filterSuspension = 0;
  m.insideFilter = false;
  m.temporaryFallback = true;
  m.insideGrowZone = false;
  m.growZoneHook = nullptr;
  if (m.reserve != nullptr) {
    bp::DisposeHandle(m.reserve);
    m.reserve = nullptr;
  }
  if (bp::GetGrowZone() == &GrowZoneProc) bp::SetGrowZone(nullptr);
}

// ---------------------------------------------------------------------------

void InstallGrowZone(VXGrowZoneHook hook) {
  ManagerState& m = M();
  m.growZoneHook = hook;
  bp::SetGrowZone(&GrowZoneProc);
  if (m.reserve != nullptr) bp::DisposeHandle(m.reserve);
  m.reserve = bp::NewHandle(0);
}

int32_t GrowZoneProc(int32_t needed) {
  ManagerState& m = M();
  if (m.insideGrowZone) return 0;
  m.insideGrowZone = true;
  int32_t savedA5 = bp::SetCurrentA5();

  int32_t result = 0;
  uint32_t handled = 0;
  if (m.growZoneHook != nullptr) m.growZoneHook(needed, &handled);
  if (handled == 0) {
    bp::Handle root = bp::GZSaveHnd();
    bp::Handle moving = bp::GZMoveHnd();
    int8_t rootState = 0;
    int8_t movingState = 0;
    if (root != nullptr) {
      rootState = bp::HGetState(root);
      bp::HNoPurge(root);
    }
    if (moving != nullptr) {
      movingState = bp::HGetState(moving);
      bp::HNoPurge(moving);
    }
    bp::PurgeMem(needed);
    if (root != nullptr) bp::HSetState(root, rootState);
    if (moving != nullptr) bp::HSetState(moving, movingState);

    bp::Size grow = 0;
    if (bp::MaxMem(&grow) >= needed) {
      result = 1;
    } else if (m.reserve != nullptr && *m.reserve != nullptr && m.reserve != root &&
               m.reserve != moving) {
      bp::EmptyHandle(m.reserve);
      result = 1;
    }
  }

  bp::SetA5(savedA5);
  m.insideGrowZone = false;
  return result;
}

void DumpPoolSummary(IVXPoolSummaryOut& out) {
  ManagerState& m = M();
  PoolTable* t = m.table;
  if (t == nullptr) return;

  int32_t usable = 0, used = 0, chunkTotal = 0, bytes = 0, unusedChunks = 0;
  for (int16_t i = 0; i < t->nextClass && i < kClassCount; ++i) {
    int32_t size = t->sizes[i];
    int32_t b = 0, c = 0, d = 0, j = 0;
    if (t->heads[i] != 0) {
      out.Put("Pool: ");
      out.Put(i);
      out.Put("\n");
    }
    for (uint32_t idx = t->heads[i]; idx != 0; idx = Next(Chunk(idx))) {
      ++j;
      uint8_t* chunk = Chunk(idx);
      auto inUse = int32_t(InUse(chunk));
      if (inUse <= 0) continue;
      out.Put("\t\tSub blocks: \n\t\t\t");
      uint32_t stride = DataSize(chunk) + kBlockHeaderSize;
      std::string line;
      int32_t subBlocks = 0, trailingFree = 0;
      for (uint32_t off = kChunkHeaderSize; off < LimitOf(chunk); off += stride) {
        uint8_t tag = Tag(chunk + off);
        char mark = '=';
        if (tag == VXMemMgr::kTagPoolInUse || tag == VXMemMgr::kTagSystemInUse) {
          mark = 'X';
          trailingFree = 0;
        } else if (tag == VXMemMgr::kTagPoolFree || tag == VXMemMgr::kTagSystemFree) {
          mark = '_';
          ++trailingFree;
        }
        line.push_back(mark);
        ++subBlocks;
        if (subBlocks % 100 == 0) {
          line += "\n\t\t\t";
          out.Put(line.c_str());
          line.clear();
        }
      }
      if (!line.empty()) out.Put(line.c_str());
      out.Put("\n\t\t");
      out.Put("Usage: ");
      out.Put(int32_t(inUse * 100 / subBlocks));
      out.Put("%");
      out.Put("\n");
      b += inUse;
      c += subBlocks;
      d += trailingFree;
    }
    if (j > 0 && c > 0) {
      out.Put("\n");
      out.Put("Summary for pool: ");
      out.Put(i);
      out.Put("\n");
      out.Put("Data Size:    ");
      out.Put(int16_t(size));
      out.Put("\n");
      out.Put("Usage:        ");
      out.Put(int32_t(b * 100 / c));
      out.Put("%");
      out.Put("\n");
      out.Put("Usable mem:   ");
      out.Put(int32_t(size * c));
      out.Put(" bytes\n");
      out.Put("Used mem:     ");
      out.Put(int32_t(size * b));
      out.Put(" bytes\n");
      out.Put("Free at ends: ");
      out.Put(int32_t(d * 100 / c));
      out.Put("%\n");
      out.Put("Blocks Size:  ");
      out.Put(int32_t(kChunkSize));
      out.Put("\n\n\n");
    } else if (j > 0) {
      out.Put("Summary for pool: ");
      out.Put(i);
      out.Put("\n");
      out.Put("UNUSED BLOCKS in pool:");
      out.Put(j);
      out.Put("\n\n");
      unusedChunks += j;
    }
    usable += size * c;
    used += size * b;
    chunkTotal += j;
    bytes += j * int32_t(kChunkSize);
  }

  out.Put("\n\n\n");
  out.Put(std::string(90, '*').c_str());
  out.Put("\n");
  out.Put("Global summary\n");
  out.Put("Usable mem in VXMemMgr: ");
  out.Put(int32_t(usable / 1024));
  out.Put(" Ko\n");
  out.Put("Used mem in VXMemMgr:   ");
  out.Put(int32_t(used / 1024));
  out.Put(" Ko\n");
  out.Put("VXMemMgr efficiency:    ");
  // With nothing in use anywhere there is no ratio to give: report 0.
  out.Put(usable > 0 ? float(used) / float(usable) * 100.0f : 0.0f);
  out.Put("%\n");
  out.Put("\n");
  out.Put("VXMemMgr total size:    ");
  out.Put(int32_t((bytes + 1404) / 1024));
  out.Put(" Ko\n");
  out.Put("VXMemMgrBlock count:    ");
  out.Put(chunkTotal);
  out.Put("\n");
  out.Put("Unused VXMemMgrBlock:   ");
  out.Put(unusedChunks);
  out.Put("\n");
  out.Put("\n");
}

// ---------------------------------------------------------------------------

void FillBytes(uint32_t value, void* destination, uint32_t byteCount) {
  auto* d = static_cast<uint8_t*>(destination);
  uint32_t words = byteCount / 4;
  for (uint32_t i = 0; i < words; ++i) std::memcpy(d + 4 * i, &value, 4);
  for (uint32_t i = words * 4; i < byteCount; ++i) d[i] = uint8_t(value);
}

void CopyBytes(void* destination, const void* source, uint32_t byteCount) {
  if (byteCount != 0) std::memcpy(destination, source, byteCount);
}

void block_move(void* destination, const void* source, uint32_t byteCount) {
  if (byteCount == 0 || destination == source) return;
  std::memmove(destination, source, byteCount);
}

void FillLongs(uint32_t value, void* destination, uint32_t longCount) {
  auto* d = static_cast<uint8_t*>(destination);
  for (uint32_t i = 0; i < longCount; ++i) std::memcpy(d + 4 * size_t(i), &value, 4);
}

void FillPattern(uint32_t pattern, void* destination, uint32_t longCount) {
  // The pattern's bytes continue in memory order from the start address,
  // whatever its alignment: the same as one store of the word per unit.
  FillLongs(pattern, destination, longCount);
}

void FillShortPattern(uint16_t value, void* destination, uint32_t shortCount) {
  auto* d = static_cast<uint8_t*>(destination);
  for (uint32_t i = 0; i < shortCount; ++i) std::memcpy(d + 2 * size_t(i), &value, 2);
}

void FillByteValue(uint8_t value, void* destination, uint32_t byteCount) {
  if (byteCount != 0) std::memset(destination, value, byteCount);
}

uint32_t CurrentTickCount() {
  return bw::platform::TickCount();
}
