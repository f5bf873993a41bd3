#include "rip/DTArray.h"

#include "foundation/VXMemMgr.h"
#include "rip/MemoryBlocks.h"

namespace {

// The pool hands out 4-byte aligned blocks; the arrays also hold pointers
// and 17.15 records, so every block is taken aligned to 16.
constexpr uint32_t kAlignShift = 3;

void* TryAlloc(size_t bytes) {
  if (bytes > UINT32_MAX - 64) return nullptr;
  return VXMemMgr::NewAlignedPtr(uint32_t(bytes), kAlignShift);
}

}  // namespace

void* dt_alloc(size_t bytes) {
  void* block = TryAlloc(bytes);
  if (block == nullptr && release_spare_memory()) block = TryAlloc(bytes);
  return block;
}

void dt_free(void* block) {
  VXMemMgr::DisposeAlignedPtr(block);
}
