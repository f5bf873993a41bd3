#include "app/services/MemorySavers.h"

#include "rip/MemoryBlocks.h"

namespace {

CMemorySaver* g_savers = nullptr;

}  // namespace

CMemorySaver::CMemorySaver() : next_(g_savers) {
  g_savers = this;
}

CMemorySaver::~CMemorySaver() {
  for (CMemorySaver** link = &g_savers; *link != nullptr; link = &(*link)->next_) {
    if (*link == this) {
      *link = next_;
      return;
    }
  }
}

CMemorySaver* memory_saver_list() {
  return g_savers;
}

bool free_memory_from_savers(CMemorySaver* list) {
  for (CMemorySaver* s = list; s != nullptr; s = s->next_saver()) {
    if (s->FreeMemory()) return true;
  }
  return false;
}

bool ensure_free_memory() {
  const bool available = check_memory_available(kEnsuredFreeBytes) == 0;
  // The savers are asked even when the bytes are there: an operation that
  // checks first is about to need more than the probe.
  const bool freed = free_memory_from_savers(g_savers);
  return freed || available;
}

void reset_memory_savers_for_tests() {
  g_savers = nullptr;
}
