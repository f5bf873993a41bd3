// Streamed word stores; see rip/StreamedWords.h. This file is compiled once
// per processor target through Highway's foreach_target.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "rip/StreamedWords.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstddef>
#include <cstring>

#include "rip/StreamedWords.h"

HWY_BEFORE_NAMESPACE();
namespace bw::rip {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

constexpr size_t kLineWords = 64 / sizeof(uint32_t);

inline void StoreWordsPlain(uint32_t* d, const uint32_t* from, size_t n, uint32_t keep,
                            uint32_t set) {
  if (keep == ~0u && set == 0u) {
    std::memcpy(d, from, n * sizeof(uint32_t));
  } else {
    for (size_t i = 0; i < n; ++i) d[i] = (from[i] & keep) | set;
  }
}

void StreamWordsTarget(uint32_t* d, const uint32_t* from, int32_t n, uint32_t keep, uint32_t set) {
  const hn::ScalableTag<uint32_t> du;
  const size_t lanes = hn::Lanes(du);
  const auto address = reinterpret_cast<uintptr_t>(d);
  const size_t count = size_t(n);
  const size_t head = ((64 - (address & 63)) & 63) / sizeof(uint32_t);
  // A line must be whole vectors (a vector wider than a line has no aligned
  // place in one); a destination off the word grid has no aligned lines.
  if ((address & 3) != 0 || lanes > kLineWords || kLineWords % lanes != 0 ||
      count < head + kLineWords) {
    StoreWordsPlain(d, from, count, keep, set);
    return;
  }
  StoreWordsPlain(d, from, head, keep, set);
  const auto k = hn::Set(du, keep);
  const auto o = hn::Set(du, set);
  size_t i = head;
  for (; i + kLineWords <= count; i += kLineWords) {
    for (size_t j = 0; j < kLineWords; j += lanes)
      hn::Stream(hn::Or(hn::And(hn::LoadU(du, from + i + j), k), o), du, d + i + j);
  }
  StoreWordsPlain(d + i, from + i, count - i, keep, set);
}

void StreamWordRowsTarget(uint32_t* d, int64_t d_stride, const uint32_t* from, int64_t from_stride,
                          int32_t n, int32_t rows) {
  for (int32_t r = 0; r < rows; ++r, d += d_stride, from += from_stride)
    StreamWordsTarget(d, from, n, ~0u, 0u);
}

}  // namespace HWY_NAMESPACE
}  // namespace bw::rip
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include <hwy/cache_control.h>

namespace bw::rip {

HWY_EXPORT(StreamWordsTarget);
HWY_EXPORT(StreamWordRowsTarget);

void stream_words(uint32_t* d, const uint32_t* from, int32_t n, uint32_t keep, uint32_t set) {
  if (n <= 0) return;
  HWY_DYNAMIC_DISPATCH(StreamWordsTarget)(d, from, n, keep, set);
}

void stream_word_rows(uint32_t* d, int64_t d_stride, const uint32_t* from, int64_t from_stride,
                      int32_t n, int32_t rows) {
  if (n <= 0 || rows <= 0) return;
  HWY_DYNAMIC_DISPATCH(StreamWordRowsTarget)(d, d_stride, from, from_stride, n, rows);
}

void end_streamed_stores() {
  hwy::FlushStream();
}

}  // namespace bw::rip
#endif  // HWY_ONCE
