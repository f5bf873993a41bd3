// The byte-run codec of image rows (Macintosh PackBits). A control byte n of
// 0..127 copies the next n + 1 bytes, -1..-127 repeats the next byte 1 - n
// times, and -128 is a no-op.
//
// The decoder is bounded on both sides: it reads no byte beyond the source
// and writes no byte beyond the destination.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace bw::platform {

// Decodes exactly `dst_size` bytes from `src`. Answers the number of source
// bytes consumed, or -1 when the source ends first or a run would pass the
// end of the destination (the destination is then partly written). Nothing
// is read or written outside the two buffers.
int64_t unpack_bits(const uint8_t* src, size_t src_size, uint8_t* dst, size_t dst_size);

// Encodes `size` bytes into `dst`, which holds at least
// packed_bits_bound(size) bytes; answers the bytes written.
size_t packed_bits_bound(size_t size);
size_t pack_bits(const uint8_t* src, size_t size, uint8_t* dst);

namespace packbits_detail {
// A source in main memory is fetched this far ahead of the runs, with the
// TIFF reader's row conversion running between them. The best distance
// varies with the machine: 4 KB was about 5 % faster than 8 KB on one, 8 KB
// about 20 % faster than 4 KB on another, where 4 KB left the decode
// waiting on its loads (16 KB was no faster there); 8 KB loses little
// where 4 KB is best.
constexpr uintptr_t kPrefetchAhead = 8192;
// The address is formed as a number: it may lie past the source's buffer
// (a prefetch never faults).
inline __attribute__((always_inline)) void fetch_ahead(const uint8_t* p) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(p) + kPrefetchAhead;
  __builtin_prefetch(reinterpret_cast<const void*>(at));
  __builtin_prefetch(reinterpret_cast<const void*>(at + 64));
}
// A whole run is moved 32 bytes at a time: a constant-size memcpy becomes
// 16-byte moves even where the caller is compiled for wider vectors, and a
// strip of literal runs is bound by its stores.
using Block32 = uint8_t __attribute__((vector_size(32), aligned(1), may_alias));
inline __attribute__((always_inline)) void copy_run(uint8_t* dst, const uint8_t* src) {
  for (size_t i = 0; i < 128; i += 32)
    *reinterpret_cast<Block32*>(dst + i) = *reinterpret_cast<const Block32*>(src + i);
}
inline __attribute__((always_inline)) void fill_run(uint8_t* dst, uint8_t value) {
  const Block32 v = value - Block32{};
  for (size_t i = 0; i < 128; i += 32) *reinterpret_cast<Block32*>(dst + i) = v;
}
// A run near the end of either buffer (1 to 128 bytes), moved exactly: in
// blocks from its start and one more that ends with it, overlapping the
// one before. The variable-length memcpy GCC makes of it instead is a
// string move with a start-up cost of its own, paid on every row's last
// run. The source and the destination never overlap.
template <class Block>
inline __attribute__((always_inline)) void copy_block(uint8_t* dst, const uint8_t* src) {
  Block b;
  std::memcpy(&b, src, sizeof b);
  std::memcpy(dst, &b, sizeof b);
}
inline __attribute__((always_inline)) void copy_part(uint8_t* dst, const uint8_t* src, size_t n) {
  if (n >= 32) {
    for (size_t i = 0; i + 32 < n; i += 32) copy_block<Block32>(dst + i, src + i);
    copy_block<Block32>(dst + n - 32, src + n - 32);
  } else if (n >= 8) {
    using Block16 = uint8_t __attribute__((vector_size(16), aligned(1), may_alias));
    if (n >= 16) {
      copy_block<Block16>(dst, src);
      copy_block<Block16>(dst + n - 16, src + n - 16);
    } else {
      copy_block<uint64_t>(dst, src);
      copy_block<uint64_t>(dst + n - 8, src + n - 8);
    }
  } else if (n >= 4) {
    copy_block<uint32_t>(dst, src);
    copy_block<uint32_t>(dst + n - 4, src + n - 4);
  } else {
    dst[0] = src[0];
    dst[n / 2] = src[n / 2];
    dst[n - 1] = src[n - 1];
  }
}
// The same for a repeat run: whole blocks of the byte, the last ending with
// the run.
inline __attribute__((always_inline)) void fill_part(uint8_t* dst, uint8_t value, size_t n) {
  const Block32 v = value - Block32{};
  if (n >= 32) {
    for (size_t i = 0; i + 32 < n; i += 32) std::memcpy(dst + i, &v, 32);
    std::memcpy(dst + n - 32, &v, 32);
  } else if (n >= 8) {
    const uint64_t word = value * uint64_t{0x0101010101010101u};
    const size_t half = n >= 16 ? 16 : 8;
    for (size_t i = 0; i < half; i += 8) {
      std::memcpy(dst + i, &word, 8);
      std::memcpy(dst + n - half + i, &word, 8);
    }
  } else if (n >= 4) {
    const uint32_t word = value * 0x01010101u;
    std::memcpy(dst, &word, 4);
    std::memcpy(dst + n - 4, &word, 4);
  } else {
    dst[0] = value;
    dst[n / 2] = value;
    dst[n - 1] = value;
  }
}
}  // namespace packbits_detail

// The same decoder for callers that work on the destination while it fills
// (a row converted as its samples arrive): `after_run(out)` is called after
// each run, when the first `out` bytes of the destination are final (the
// bytes after them may hold scratch of up to one run). Answers as
// unpack_bits. Always inlined, so the caller's work joins the loop.
template <class AfterRun>
inline __attribute__((always_inline)) int64_t unpack_bits_with(const uint8_t* src, size_t src_size,
                                                               uint8_t* dst, size_t dst_size,
                                                               AfterRun&& after_run) {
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
        packbits_detail::copy_run(dst + out, src + in);
      else
        packbits_detail::copy_part(dst + out, src + in, count);
      in += count;
      out += count;
      after_run(out);
    } else if (n != -128) {
      const size_t count = static_cast<size_t>(1 - n);
      if (in >= src_size || count > dst_size - out) return -1;
      if (room)
        packbits_detail::fill_run(dst + out, src[in++]);
      else
        packbits_detail::fill_part(dst + out, src[in++], count);
      out += count;
      after_run(out);
    }
  }
  return static_cast<int64_t>(in);
}

}  // namespace bw::platform
