#include "rip/Fills.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// Single words up to the next 16-byte boundary, then whole groups of four
// words from that boundary, then the remaining words. The middle loop is
// plain code the compiler stores a vector at a time: told the boundary, it
// uses aligned stores with no head or tail of its own, which keeps short
// rows (a tile's 240 words) as fast as long ones. A destination that is not
// 4-byte aligned, or a short count, is filled word by word. Only the values
// written matter.
void FillWords(uint32_t* dst, size_t count, uint32_t value) {
  const auto address = reinterpret_cast<uintptr_t>(dst);
  const size_t head = ((16 - (address & 15)) & 15) / 4;
  if ((address & 3) != 0 || count < head + 4) {
    for (size_t i = 0; i < count; ++i) dst[i] = value;
    return;
  }
  for (size_t i = 0; i < head; ++i) dst[i] = value;
  dst += head;
  count -= head;
  uint32_t* const lines = std::assume_aligned<16>(dst);
  const size_t whole = count & ~size_t{3};
#pragma GCC unroll 16
  for (size_t i = 0; i < whole; ++i) lines[i] = value;
  for (size_t i = whole; i < count; ++i) dst[i] = value;
}

}  // namespace

void fill_longs(uint32_t* dst, int32_t count, uint32_t value) {
  if (count <= 0) return;
  FillWords(dst, size_t(count), value);
}

void fill_longs_short_count(uint32_t* dst, int32_t count, uint32_t value) {
  FillWords(dst, static_cast<uint16_t>(count), value);
}

void fill_longs16(uint32_t* dst, uint32_t count, uint32_t value) {
  // A full-width count: rows above 65535 words end where they should.
  FillWords(dst, count, value);
}
