// OpenMP synchronisation made visible to ThreadSanitizer (the --tsan test
// build only; every executable is linked with --wrap for the entry points
// below, see CMakeLists.txt).
//
// The system's OpenMP runtime is not built with the sanitizer: its thread
// pool hands work to its threads and waits for them through futexes and
// atomics the sanitizer never sees, so every parallel region would look like
// a race between the code before or after it and the code inside it. These
// wrappers announce the edges the runtime guarantees:
//   fork     the encountering thread's work happens before every member's
//   join     every member's work happens before the code after the region
//   barrier  everything before a barrier happens before everything after it
//   critical one section's body happens before the next one's
// A race between two members of one team is still reported. The sync
// objects are global, so two unrelated teams running at once (parallel
// regions started by two different threads) are taken to be ordered: such a
// race would be missed.
#include <sanitizer/tsan_interface.h>

extern "C" {
void __real_GOMP_parallel(void (*fn)(void*), void* data, unsigned num_threads, unsigned flags);
void __real_GOMP_barrier();
void __real_GOMP_loop_end();
void __real_GOMP_critical_start();
void __real_GOMP_critical_end();
void __real_GOMP_critical_name_start(void** lock);
void __real_GOMP_critical_name_end(void** lock);
void __real_GOMP_atomic_start();
void __real_GOMP_atomic_end();
}

namespace {

char g_fork, g_join, g_barrier, g_critical, g_atomic;

struct Region {
  void (*fn)(void*);
  void* data;
};

void RunMember(void* p) {
  auto* region = static_cast<Region*>(p);
  __tsan_acquire(&g_fork);
  region->fn(region->data);
  __tsan_release(&g_join);
}

void Barrier(void (*wait)()) {
  __tsan_release(&g_barrier);
  wait();
  __tsan_acquire(&g_barrier);
}

}  // namespace

extern "C" {

void __wrap_GOMP_parallel(void (*fn)(void*), void* data, unsigned num_threads, unsigned flags) {
  Region region{fn, data};
  __tsan_release(&g_fork);
  __real_GOMP_parallel(RunMember, &region, num_threads, flags);
  __tsan_acquire(&g_join);
}

void __wrap_GOMP_barrier() {
  Barrier(__real_GOMP_barrier);
}

// The end of a work-sharing loop without nowait is a barrier.
void __wrap_GOMP_loop_end() {
  Barrier(__real_GOMP_loop_end);
}

void __wrap_GOMP_critical_start() {
  __real_GOMP_critical_start();
  __tsan_acquire(&g_critical);
}

void __wrap_GOMP_critical_end() {
  __tsan_release(&g_critical);
  __real_GOMP_critical_end();
}

void __wrap_GOMP_critical_name_start(void** lock) {
  __real_GOMP_critical_name_start(lock);
  __tsan_acquire(lock);
}

void __wrap_GOMP_critical_name_end(void** lock) {
  __tsan_release(lock);
  __real_GOMP_critical_name_end(lock);
}

void __wrap_GOMP_atomic_start() {
  __real_GOMP_atomic_start();
  __tsan_acquire(&g_atomic);
}

void __wrap_GOMP_atomic_end() {
  __tsan_release(&g_atomic);
  __real_GOMP_atomic_end();
}

}  // extern "C"
