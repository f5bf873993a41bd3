// Small helpers of the palette kinds' record readers and writers (records
// are big-endian) and of their rectangle tests, shared so that each kind's
// file does not carry its own copy.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/endian.h"
#include "platform/toolbox/qd.h"

namespace palettes {

inline int16_t load_be16(const uint8_t* p) {
  return static_cast<int16_t>(bw::platform::LoadBE16(p));
}
inline void append_be16(std::vector<uint8_t>& out, int16_t v) {
  out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
  out.push_back(static_cast<uint8_t>(v));
}
inline void append_be32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}
// A fixed-size field (a length-prefixed text) as stored.
template <size_t N>
void append_field(std::vector<uint8_t>& out, const uint8_t (&bytes)[N]) {
  out.insert(out.end(), bytes, bytes + N);
}
template <size_t N>
void take_field(uint8_t (&into)[N], const uint8_t* from) {
  std::memcpy(into, from, N);
}

inline bool rects_meet(const QDRect& a, const QDRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
inline bool rect_empty(const QDRect& r) {
  return r.right <= r.left || r.bottom <= r.top;
}
inline QDRect rect_intersection(const QDRect& a, const QDRect& b) {
  return {std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
          std::min(a.right, b.right)};
}

}  // namespace palettes
