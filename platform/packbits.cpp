#include "platform/packbits.h"

#include <cstring>

namespace bw::platform {

namespace packbits_detail {
constexpr uintptr_t kPrefetchAhead = 8192;
// The address is formed as a number: it may lie past the source's buffer
// (a prefetch never faults).
inline void fetch_ahead(const uint8_t* p) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(p) + kPrefetchAhead;
  __builtin_prefetch(reinterpret_cast<const void*>(at));
  __builtin_prefetch(reinterpret_cast<const void*>(at + 64));
}
}  // namespace packbits_detail

int64_t unpack_bits(const uint8_t* src, size_t src_size, uint8_t* dst, size_t dst_size) {
  // A header byte n: n + 1 bytes copied (0..127), 1 - n repeats of the next
  // byte (-127..-1), nothing (-128). Away from both ends a run is copied or
  // set as a whole 128 bytes, its longest: the bytes past it are rewritten
  // by the runs after it.
  constexpr size_t kLongestRun = 128;
  size_t in = 0, out = 0;
  while (out < dst_size) {
    if (in >= src_size) return -1;
    const auto n = static_cast<int8_t>(src[in++]);
    const bool room = dst_size - out >= kLongestRun;
    if (n >= 0) {
      const size_t count = static_cast<size_t>(n) + 1;
      const size_t available = src_size - in;
      if (count > available || count > dst_size - out) return -1;
      // Large sources (a strip read in place) come from main memory: their
      // bytes are fetched ahead while this row and its caller's work run.
      packbits_detail::fetch_ahead(src + in);
      // Two calls, so the whole run is a copy of a constant size, inlined.
      if (room && available >= kLongestRun)
        std::memcpy(dst + out, src + in, kLongestRun);
      else
        std::memcpy(dst + out, src + in, count);
      in += count;
      out += count;
    } else if (n != -128) {
      const size_t count = static_cast<size_t>(1 - n);
      if (in >= src_size || count > dst_size - out) return -1;
      if (room)
        std::memset(dst + out, src[in++], kLongestRun);
      else
        std::memset(dst + out, src[in++], count);
      out += count;
    }
  }
  return static_cast<int64_t>(in);
}

size_t packed_bits_bound(size_t size) {
  return size + (size + 127) / 128 + 1;
}

size_t pack_bits(const uint8_t* src, size_t size, uint8_t* dst) {
  size_t in = 0, out = 0;
  while (in < size) {
    // A run of three or more equal bytes is repeated; anything else is copied
    // up to the next such run.
    size_t run = 1;
    while (in + run < size && run < 128 && src[in + run] == src[in]) ++run;
    if (run >= 3) {
      dst[out++] = static_cast<uint8_t>(1 - static_cast<int>(run));
      dst[out++] = src[in];
      in += run;
      continue;
    }
    size_t literal = 0;
    while (in + literal < size && literal < 128) {
      if (in + literal + 2 < size && src[in + literal] == src[in + literal + 1] &&
          src[in + literal] == src[in + literal + 2])
        break;
      ++literal;
    }
    dst[out++] = static_cast<uint8_t>(literal - 1);
    std::memcpy(dst + out, src + in, literal);
    out += literal;
    in += literal;
  }
  return out;
}

}  // namespace bw::platform
