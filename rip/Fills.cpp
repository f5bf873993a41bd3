#include "rip/Fills.h"

#include <algorithm>

// The compiler turns these loops into aligned vector stores after a short
// scalar head, which is all the hand-written block fills used to do.

void fill_longs(uint32_t* dst, int32_t count, uint32_t value) {
  if (count <= 0) return;
  std::fill_n(dst, count, value);
}

void fill_longs_short_count(uint32_t* dst, int32_t count, uint32_t value) {
  std::fill_n(dst, static_cast<uint16_t>(count), value);
}

void fill_longs16(uint32_t* dst, uint32_t count, uint32_t value) {
  // A 32-bit index: a count above 65535 fills exactly that many words.
  std::fill_n(dst, count, value);
}
