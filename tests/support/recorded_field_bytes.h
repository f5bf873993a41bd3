// What a command writes through the document's write_script_field, in the
// stored (big-endian) form the script recorder gives it: kind 6 the 8-byte
// record header (16-bit type and flags, 32-bit length), kind 1 16-bit words,
// kinds 2 to 4 32-bit words, any other kind bytes as they stand. For tests
// that compare what a command records without the script area.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/os/endian.h"

namespace bwtest {

inline void AppendRecordedFieldBytes(std::vector<uint8_t>* out, const void* data, int32_t size,
                                     int16_t kind) {
  const auto* b = static_cast<const uint8_t*>(data);
  uint8_t o[4];
  if (kind == 6) {
    uint16_t type = 0, flags = 0;
    uint32_t length = 0;
    std::memcpy(&type, b, 2);
    std::memcpy(&flags, b + 2, 2);
    std::memcpy(&length, b + 4, 4);
    bw::platform::StoreBE16(o, type);
    bw::platform::StoreBE16(o + 2, flags);
    out->insert(out->end(), o, o + 4);
    bw::platform::StoreBE32(o, length);
    out->insert(out->end(), o, o + 4);
    return;
  }
  if (kind == 1) {
    for (int32_t i = 0; i + 2 <= size; i += 2) {
      uint16_t w = 0;
      std::memcpy(&w, b + i, 2);
      bw::platform::StoreBE16(o, w);
      out->insert(out->end(), o, o + 2);
    }
    return;
  }
  if (kind >= 2 && kind <= 4) {
    for (int32_t i = 0; i + 4 <= size; i += 4) {
      uint32_t w = 0;
      std::memcpy(&w, b + i, 4);
      bw::platform::StoreBE32(o, w);
      out->insert(out->end(), o, o + 4);
    }
    return;
  }
  out->insert(out->end(), b, b + size);
}

}  // namespace bwtest
