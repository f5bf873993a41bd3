// Counts heap allocations through the global operator new, for benchmarks
// that report allocations per item (a program linking
// allocation_counter.cpp replaces operator new and delete).
#pragma once

#include <cstdint>

namespace bw::bench {

// Allocations made through operator new since the program started.
int64_t AllocationCount();

}  // namespace bw::bench
