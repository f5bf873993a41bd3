// The native row codec's Huffman tree walked one bit at a time, as the
// format defines it: the measure the table decoder is held to, in the
// decode test and in its benchmark.
#pragma once

#include <cstdint>

#include "app/fileio/RiffCodec.h"

namespace bwtest {

// Decodes b[1..n-1] from `payload`; false where the bits run out or the
// tree loops or points outside itself.
inline bool riff_walk_bit_by_bit(const uint8_t* payload, int32_t size, uint8_t* b, int32_t n) {
  const bw::fileio::RiffCodecTables& t = bw::fileio::riff_codec_tables();
  int64_t at = 0;
  for (int32_t j = 1; j < n; ++j) {
    int16_t node = 0;
    int steps = 0;
    for (;;) {
      if (at >= int64_t(size) * 8) return false;
      const int side = (payload[at >> 3] >> (7 - (at & 7))) & 1;
      ++at;
      const int16_t child = t.tree[node][side];
      if (child & 0x8000) {
        b[j] = uint8_t(child & 0xFF);
        break;
      }
      if (child >= t.node_count || ++steps > t.node_count) return false;
      node = child;
    }
  }
  return true;
}

}  // namespace bwtest
