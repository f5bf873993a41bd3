#include "platform/os/zeroed_buffer.h"

#include <sys/mman.h>

#include <cstdlib>

namespace bw::platform {

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kMapLargeBuffers = false;
#else
constexpr bool kMapLargeBuffers = true;
#endif

bool mapped(size_t bytes) {
  return kMapLargeBuffers && bytes >= kZeroedMapBytes;
}

}  // namespace

void* allocate_zeroed_bytes(size_t bytes) {
  if (bytes == 0) return nullptr;
  if (!mapped(bytes)) return std::calloc(1, bytes);
  void* data = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return data != MAP_FAILED ? data : nullptr;
}

void free_zeroed_bytes(void* data, size_t bytes) {
  if (data == nullptr) return;
  if (mapped(bytes))
    ::munmap(data, bytes);
  else
    std::free(data);
}

}  // namespace bw::platform
