// Big-endian (and the odd little-endian) loads and stores on byte buffers.
// Stored formats are big-endian; memory is host order. Never cast a buffer to a struct: go through
// these.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace bw::platform {

inline uint16_t LoadBE16(const void* p) {
  const auto* b = static_cast<const uint8_t*>(p);
  return uint16_t((b[0] << 8) | b[1]);
}
inline uint32_t LoadBE32(const void* p) {
  const auto* b = static_cast<const uint8_t*>(p);
  return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}
inline uint64_t LoadBE64(const void* p) {
  const auto* b = static_cast<const uint8_t*>(p);
  return (uint64_t(LoadBE32(b)) << 32) | LoadBE32(b + 4);
}
inline void StoreBE16(void* p, uint16_t v) {
  auto* b = static_cast<uint8_t*>(p);
  b[0] = uint8_t(v >> 8);
  b[1] = uint8_t(v);
}
inline void StoreBE32(void* p, uint32_t v) {
  auto* b = static_cast<uint8_t*>(p);
  b[0] = uint8_t(v >> 24);
  b[1] = uint8_t(v >> 16);
  b[2] = uint8_t(v >> 8);
  b[3] = uint8_t(v);
}
inline void StoreBE64(void* p, uint64_t v) {
  auto* b = static_cast<uint8_t*>(p);
  StoreBE32(b, uint32_t(v >> 32));
  StoreBE32(b + 4, uint32_t(v));
}

inline float LoadBEFloat(const void* p) {
  return std::bit_cast<float>(LoadBE32(p));
}
inline double LoadBEDouble(const void* p) {
  return std::bit_cast<double>(LoadBE64(p));
}
inline void StoreBEFloat(void* p, float v) {
  StoreBE32(p, std::bit_cast<uint32_t>(v));
}
inline void StoreBEDouble(void* p, double v) {
  StoreBE64(p, std::bit_cast<uint64_t>(v));
}

// Little-endian loads and stores, for the few stored layouts that are
// little-endian (packed lighting records) and for byte-order-exact views of
// host words.
inline uint16_t LoadLE16(const void* p) {
  const auto* b = static_cast<const uint8_t*>(p);
  return uint16_t(b[0] | (b[1] << 8));
}
inline uint32_t LoadLE32(const void* p) {
  const auto* b = static_cast<const uint8_t*>(p);
  return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}
inline uint64_t LoadLE64(const void* p) {
  const auto* b = static_cast<const uint8_t*>(p);
  return uint64_t(LoadLE32(b)) | (uint64_t(LoadLE32(b + 4)) << 32);
}
inline void StoreLE16(void* p, uint16_t v) {
  auto* b = static_cast<uint8_t*>(p);
  b[0] = uint8_t(v);
  b[1] = uint8_t(v >> 8);
}
inline void StoreLE32(void* p, uint32_t v) {
  auto* b = static_cast<uint8_t*>(p);
  b[0] = uint8_t(v);
  b[1] = uint8_t(v >> 8);
  b[2] = uint8_t(v >> 16);
  b[3] = uint8_t(v >> 24);
}
inline float LoadLEFloat(const void* p) {
  return std::bit_cast<float>(LoadLE32(p));
}
inline void StoreLEFloat(void* p, float v) {
  StoreLE32(p, std::bit_cast<uint32_t>(v));
}

// Four-character codes as the 32-bit big-endian value of their bytes.
constexpr uint32_t FourCC(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
         (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

}  // namespace bw::platform
