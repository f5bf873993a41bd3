#include "platform/os/locks.h"

#include <omp.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/os/threads.h"

namespace bw::platform {
namespace {

constexpr int kMaxSets = 8;
std::atomic<int> g_sets{0};
thread_local uint32_t t_held[kMaxSets] = {};

// A section is held for microseconds at most (a walk of a list, one
// record's write), and a sleeping waiter's wake-up costs more than that on
// a busy machine; the next waiter then queues behind the wake-up as well.
// A thread that finds a section taken spins for about as long as the
// longest hold (some tens of microseconds) before it sleeps, asking again
// every few pauses, unless the program has one processor, where the holder
// cannot run while it spins.
constexpr int kSpinsBeforeSleeping = 2048;
constexpr int kPausesBetweenTries = 8;

bool spinning_may_help() {
  // (the processors the program may run on, as the painting team counts them)
  static const bool more_than_one = omp_get_num_procs() > 1;
  return more_than_one;
}

}  // namespace

OrderedSections::OrderedSections(const SectionOrder& order) : order_(order) {
  id_ = g_sets.fetch_add(1);
  if (id_ >= kMaxSets || order.count > kMaxSections) {
    std::fprintf(stderr, "too many ordered sections (%s)\n", order.what);
    std::abort();
  }
}

void OrderedSections::OrderViolation(uint32_t held, int next) const {
  for (int i = 0; i < order_.count; ++i) {
    if (!(held & (1u << i))) continue;
    if (!(order_.may_follow[i] & (1u << next)))
      std::fprintf(stderr, "%s lock order violated: \"%s\" taken while \"%s\" is held\n",
                   order_.what, Name(next), Name(i));
  }
  std::abort();
}

bool OrderedSections::OrderAllows(uint32_t held, int next) const {
  for (int i = 0; i < order_.count; ++i)
    if ((held & (1u << i)) && !(order_.may_follow[i] & (1u << next))) return false;
  return true;
}

void OrderedSections::Enter(int s) {
#ifndef NDEBUG
  if (!OrderAllows(t_held[id_], s)) OrderViolation(t_held[id_], s);
#endif
  std::mutex& m = mutexes_[s];
  bool got = m.try_lock();
  if (!got && spinning_may_help()) {
    for (int i = 1; i <= kSpinsBeforeSleeping && !got; ++i) {
      spin_pause();
      if (i % kPausesBetweenTries == 0) got = m.try_lock();
    }
  }
  if (!got) m.lock();
  t_held[id_] |= 1u << s;
}

void OrderedSections::Leave(int s) {
  t_held[id_] &= ~(1u << s);
  mutexes_[s].unlock();
}

uint32_t OrderedSections::Held() const {
  return t_held[id_];
}

}  // namespace bw::platform
