// Objects that can give memory back on request (caches that can be rebuilt)
// and the one call that asks them when an operation is short of memory.
//
// Every CMemorySaver joins one process-wide list on construction, newest
// first, and leaves it on destruction; the list does not own its savers. A
// walk asks the newest saver first and stops at the first one that frees
// something, so a recently built cache is dropped before older ones.
//
// Main thread only. A saver must not construct or destroy savers from
// inside its FreeMemory (the walk is not re-entrant).
#pragma once

#include <cstdint>

class CMemorySaver {
 public:
  CMemorySaver();
  virtual ~CMemorySaver();
  CMemorySaver(const CMemorySaver&) = delete;
  CMemorySaver& operator=(const CMemorySaver&) = delete;

  // Gives back what the saver can; true when it freed something.
  virtual bool FreeMemory() = 0;

  CMemorySaver* next_saver() const { return next_; }

 private:
  CMemorySaver* next_ = nullptr;
};

// The newest saver (null: none), the head of the list.
CMemorySaver* memory_saver_list();

// Asks the savers from `list` on, newest first, until one answers true;
// the ones after it are not asked. False when none freed anything.
bool free_memory_from_savers(CMemorySaver* list);

// Bytes an operation checks for before it starts.
inline constexpr int32_t kEnsuredFreeBytes = 10000;

// Whether an operation may go ahead: asks the savers to free memory and
// answers true when one of them freed something or kEnsuredFreeBytes can
// be allocated; false only when memory is short and no saver could help.
bool ensure_free_memory();

// Forgets every saver (tests; the savers themselves are not touched).
void reset_memory_savers_for_tests();
