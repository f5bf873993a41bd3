// Memory blocks that carry their own size, and allocations that first ask the
// tile store to make room (by spilling tiles) before going to the heap. The
// tile store's answer is not looked at; the allocation is tried in any case.
#pragma once

#include <cstdint>

#include "platform/os/memory.h"

// Counted block: n data bytes known by the address of the first one, with the
// count n in the 4 bytes before it. The data is 16-byte aligned. Null when the
// allocation fails or n is negative. The data is not cleared.
void* new_counted_ptr(int32_t n);
// The same with the data set to 0.
void* new_counted_ptr_clear(int32_t n);
// A new counted block of n bytes holding the first min(n, old count) bytes of
// p, which is released; on failure null, and p is left untouched.
void* resize_counted_ptr(void* p, int32_t n);
// The count stored in front of p.
int32_t counted_ptr_size(const void* p);
// Releases a counted block; p must not be null.
void dispose_offset_ptr(void* p);

// NewPtr(n) after asking the tile store for n bytes; when that fails, asks for
// n + 128000 bytes and tries once more. Null when it fails again.
bw::platform::Ptr new_ptr_with_reserve(int32_t n);
// NewHandle(n) after asking the tile store for n bytes.
bw::platform::Handle new_handle_with_reserve(int32_t n);
// Asks the tile store to give back 10,000 bytes of tiles; true when it freed
// any. Callers retry a failed allocation once after a true answer. Main
// thread only (the tile store frees nothing inside a parallel region).
bool release_spare_memory();

// The answer of check_memory_available when the heap refuses the block.
inline constexpr int32_t kMemoryShortCode = 0x214D454D;  // '!MEM'
// Whether a block of n bytes can be had now: 0 when the heap gives it (the
// trial block is released at once), kMemoryShortCode when it refuses or n is
// negative. Unlike the allocations above it asks nothing of the tile store
// first: callers decide whom to ask. Main thread only.
int32_t check_memory_available(int32_t n);
