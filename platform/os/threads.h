// Parallel teams and the per-thread tables they use.
//
// Painting code keeps per-thread scratch in tables indexed by the OpenMP
// thread number. A table made for the thread count of its first use would
// silently fail the extra threads of a larger team later (a test comparing 1
// and 8 threads, a count raised after start-up), so every such table holds
// kMaxTeamThreads slots and fills a slot on its thread's first use. Start-up
// keeps the default team within that bound (install_os_services).
//
// Also the spin-wait step and the cache-line prefetches the members of a
// team use on lines another member wrote.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bw::platform {

// The most threads one parallel team may have.
inline constexpr int kMaxTeamThreads = 64;

// The calling thread's slot in a per-thread table: its OpenMP thread number,
// or -1 for a thread of a team larger than kMaxTeamThreads (or of a nested
// team), which must then do without per-thread scratch.
int team_slot();

// Lowers the default team size to kMaxTeamThreads when the environment asks
// for more.
void bound_team_size();

// One step of a spin-wait: a hint to the processor that the thread is
// only waiting for another.
inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Asks for the cache line holding `p`, to be read. (g++ may drop a loop or
// a function of nothing but __builtin_prefetch whole, as having no effect,
// so on x86-64 the instruction is spelt out.)
inline void prefetch_for_reading(const void* p) {
#if defined(__x86_64__)
  asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
  __builtin_prefetch(p);
#endif
}

// Asks for every cache line of the `bytes` bytes from `p`, to be read.
inline void prefetch_lines(const void* p, size_t bytes) {
  if (bytes == 0) return;
  const uintptr_t begin = reinterpret_cast<uintptr_t>(p);
  for (uintptr_t at = begin & ~uintptr_t(63); at < begin + bytes; at += 64)
    prefetch_for_reading(reinterpret_cast<const void*>(at));
}

// Asks for the cache line holding `p` for writing, so that a line another
// processor holds comes over before the store that needs it. (g++ drops a
// write prefetch for processors it cannot assume have one, so on x86-64 the
// instruction is spelt out; those without it run it as a no-op.)
inline void prefetch_for_writing(const void* p) {
#if defined(__x86_64__)
  asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(p)));
#else
  __builtin_prefetch(p, 1, 3);
#endif
}

}  // namespace bw::platform
