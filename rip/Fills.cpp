#include "rip/Fills.h"

#include <emmintrin.h>

#include <cstddef>

namespace {

// Single words up to the next 16-byte boundary, then aligned 16-byte stores of
// four equal words, then the remaining words. A destination that is not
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
  const __m128i quad = _mm_set1_epi32(static_cast<int>(value));
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    _mm_store_si128(reinterpret_cast<__m128i*>(dst + i), quad);
    _mm_store_si128(reinterpret_cast<__m128i*>(dst + i + 4), quad);
    _mm_store_si128(reinterpret_cast<__m128i*>(dst + i + 8), quad);
    _mm_store_si128(reinterpret_cast<__m128i*>(dst + i + 12), quad);
  }
  for (; i + 4 <= count; i += 4) _mm_store_si128(reinterpret_cast<__m128i*>(dst + i), quad);
  for (; i < count; ++i) dst[i] = value;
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
