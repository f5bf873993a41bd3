#include "rip/MemoryBlocks.h"

#include <algorithm>
#include <cstring>

#include "rip/Tiles.h"

namespace {

// The count sits in the last 4 bytes of a 16-byte header so that the data
// keeps the heap's 16-byte alignment.
constexpr int32_t kHeaderBytes = 16;
constexpr int32_t kCountOffset = kHeaderBytes - 4;

void AskTileStore(int64_t bytes) {
  EnsureTileMemory(GetTileManager(), bytes);
}

void* NewCounted(int32_t n, bool clear) {
  if (n < 0 || n > INT32_MAX - kHeaderBytes) return nullptr;
  AskTileStore(int64_t(n) + 4);
  bw::platform::Ptr block =
      clear ? bw::platform::NewPtrClear(n + kHeaderBytes) : bw::platform::NewPtr(n + kHeaderBytes);
  if (block == nullptr) return nullptr;
  std::memcpy(block + kCountOffset, &n, sizeof n);
  return block + kHeaderBytes;
}

}  // namespace

void* new_counted_ptr(int32_t n) {
  return NewCounted(n, false);
}

void* new_counted_ptr_clear(int32_t n) {
  return NewCounted(n, true);
}

int32_t counted_ptr_size(const void* p) {
  int32_t n;
  std::memcpy(&n, static_cast<const char*>(p) - 4, sizeof n);
  return n;
}

void* resize_counted_ptr(void* p, int32_t n) {
  void* fresh = new_counted_ptr(n);
  if (fresh == nullptr) return nullptr;
  const int32_t keep = std::min(n, counted_ptr_size(p));
  if (keep > 0) std::memcpy(fresh, p, size_t(keep));
  dispose_offset_ptr(p);
  return fresh;
}

void dispose_offset_ptr(void* p) {
  bw::platform::DisposePtr(static_cast<char*>(p) - kHeaderBytes);
}

bw::platform::Ptr new_ptr_with_reserve(int32_t n) {
  AskTileStore(n);
  bw::platform::Ptr p = bw::platform::NewPtr(n);
  if (p != nullptr) return p;
  AskTileStore(int64_t(n) + 128000);
  return bw::platform::NewPtr(n);
}

bw::platform::Handle new_handle_with_reserve(int32_t n) {
  AskTileStore(n);
  return bw::platform::NewHandle(n);
}

int32_t check_memory_available(int32_t n) {
  if (n < 0) return kMemoryShortCode;
  bw::platform::Ptr trial = bw::platform::NewPtr(n);
  if (trial == nullptr) return kMemoryShortCode;
  bw::platform::DisposePtr(trial);
  return 0;
}

bool release_spare_memory() {
  return free_mem(GetTileManager(), 10000) > 0;
}
