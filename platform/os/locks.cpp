#include "platform/os/locks.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace bw::platform {
namespace {

constexpr int kMaxSets = 8;
std::atomic<int> g_sets{0};
thread_local uint32_t t_held[kMaxSets] = {};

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
  mutexes_[s].lock();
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
