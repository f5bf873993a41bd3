#include "rip/HlsFloat.h"

#include <cstring>

#include "rip/HlsFloatInline.h"

uint32_t rgb_to_hls_float(uint32_t pixel) {
  return hls_float::rgb_to_hls(pixel);
}

uint32_t hls_to_rgb_float(uint32_t hls) {
  return hls_float::hls_to_rgb(hls);
}

bool pixel_equals(const void* address, uint32_t value) {
  uint32_t p;
  std::memcpy(&p, address, sizeof p);
  return p == value;
}
