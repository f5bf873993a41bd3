// The fields of a grain item once read (host order, at any alignment): the
// paper's install and the rescaler read and write them alike.
#pragma once

#include <cstdint>
#include <cstring>

inline int16_t grain_field16(const uint8_t* p) {
  int16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline int32_t grain_field32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void set_grain_field16(uint8_t* p, int16_t v) {
  std::memcpy(p, &v, sizeof v);
}
inline void set_grain_field32(uint8_t* p, int32_t v) {
  std::memcpy(p, &v, sizeof v);
}
