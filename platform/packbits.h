// The byte-run codec of image rows (Macintosh PackBits). A control byte n of
// 0..127 copies the next n + 1 bytes, -1..-127 repeats the next byte 1 - n
// times, and -128 is a no-op.
//
// The decoder is bounded on both sides: it reads no byte beyond the source
// and writes no byte beyond the destination.
#pragma once

#include <cstddef>
#include <cstdint>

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

}  // namespace bw::platform
