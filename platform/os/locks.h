// Ordered mutual-exclusion sections.
//
// A client names a small set of process-wide sections (at most 16) and the
// order in which they may nest, given as one "may follow" mask per section
// (the transitive closure of the order: bit n set in entry s when section n
// may be taken while s is held). No section is reentrant. Debug builds check
// every acquisition against that order and against re-entry and abort with a
// message naming both sections; release builds only keep track of which
// sections the calling thread holds, which clients ask to decide whether a
// callback that takes sections itself may run.
//
// The tile store's sections and their order are in rip/TileSections.h.
//
// Threads: Enter and Leave may be called from any thread; the record of held
// sections is per thread (and per set of sections), so Held() answers for the
// calling thread only.
// A thread that finds a section taken spins a few tens of microseconds
// before it sleeps: sections are held for less than that.
#pragma once

#include <cstdint>
#include <mutex>

namespace bw::platform {

struct SectionOrder {
  const char* what;            // names the set in messages, e.g. "tile store"
  int count;                   // sections 0 .. count - 1, at most 16
  const char* const* names;    // count names
  const uint32_t* may_follow;  // count masks, transitively closed
};

class OrderedSections {
 public:
  static constexpr int kMaxSections = 16;

  // A process may make at most 8 sets; they live as long as the process.
  explicit OrderedSections(const SectionOrder& order);
  OrderedSections(const OrderedSections&) = delete;
  OrderedSections& operator=(const OrderedSections&) = delete;

  void Enter(int s);
  void Leave(int s);
  // Bit (1 << section) for every section of this set the calling thread holds.
  uint32_t Held() const;
  // True when taking `next` while holding the sections in `held` keeps the order.
  bool OrderAllows(uint32_t held, int next) const;
  const char* Name(int s) const { return order_.names[s]; }

 private:
  [[noreturn]] void OrderViolation(uint32_t held, int next) const;

  SectionOrder order_;
  int id_;  // which per-thread word records this set's held sections
  std::mutex mutexes_[kMaxSections];
};

}  // namespace bw::platform
