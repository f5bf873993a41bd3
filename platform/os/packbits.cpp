#include "platform/os/packbits.h"

#include <cstring>

namespace bw::platform {

int64_t unpack_bits(const uint8_t* src, size_t src_size, uint8_t* dst, size_t dst_size) {
  return unpack_bits_with(src, src_size, dst, dst_size, [](size_t) {});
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
