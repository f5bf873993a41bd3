#include "platform/os/sysinfo.h"

#include <unistd.h>

#include <atomic>

namespace bw::platform {
namespace {
// UINT64_MAX means "no override".
std::atomic<uint64_t> g_override{UINT64_MAX};
}  // namespace

uint64_t PhysicalMemoryBytes() {
  uint64_t o = g_override.load(std::memory_order_relaxed);
  if (o != UINT64_MAX) return o;
  long pages = sysconf(_SC_PHYS_PAGES);
  long page_size = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page_size <= 0) return 0;
  return uint64_t(pages) * uint64_t(page_size);
}

void SetPhysicalMemoryOverride(std::optional<uint64_t> bytes) {
  g_override.store(bytes ? *bytes : UINT64_MAX, std::memory_order_relaxed);
}

}  // namespace bw::platform
