#include "app/formats/support/failing_allocation.h"

#include <cstdlib>
#include <new>

namespace {

thread_local std::size_t t_failing_bytes = 0;
thread_local bool t_armed = false;
thread_local bool t_refused = false;

void* Allocate(std::size_t size) {
  if (t_armed && size == t_failing_bytes) {
    t_armed = false;
    t_refused = true;
    return nullptr;
  }
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

namespace bwtest {

FailingAllocation::FailingAllocation(std::size_t bytes) {
  t_failing_bytes = bytes;
  t_refused = false;
  t_armed = true;
}

FailingAllocation::~FailingAllocation() {
  t_armed = false;
}

bool FailingAllocation::refused() const {
  return t_refused;
}

}  // namespace bwtest

// The forms are replaced together, so whatever allocates through one frees
// through its matching one.
void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
