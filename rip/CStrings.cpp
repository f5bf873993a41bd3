#include "rip/CStrings.h"

#include <cstring>
#include <initializer_list>

char* copy_cstring(char* dst, const char* src) {
  while ((*dst = *src) != 0) ++dst, ++src;
  return dst;
}

int16_t parse_short(const char* text) {
  const bool negative = *text == '-';
  if (negative) ++text;
  uint16_t value = 0;
  for (; *text != 0; ++text) {
    if (*text >= '0' && *text <= '9')
      value = static_cast<uint16_t>(value * 10u + uint16_t(*text - '0'));
  }
  if (negative) value = static_cast<uint16_t>(0u - value);
  return static_cast<int16_t>(value);
}

char* format_short(char* dst, int16_t v) {
  // The magnitude is taken unsigned so that -32768 prints as such.
  uint32_t magnitude = v < 0 ? uint32_t(-int32_t(v)) : uint32_t(v);
  if (v < 0) *dst++ = '-';
  bool started = false;
  for (uint32_t place : {10000u, 1000u, 100u, 10u}) {
    const uint32_t digit = magnitude / place;
    magnitude %= place;
    if (digit != 0 || started) {
      *dst++ = static_cast<char>('0' + digit);
      started = true;
    }
  }
  *dst++ = static_cast<char>('0' + magnitude);
  *dst = 0;
  return dst;
}

bool bytes_equal(const void* a, const void* b, int16_t n) {
  if (n <= 0) return true;
  return std::memcmp(a, b, size_t(n)) == 0;
}

void upcase_ascii(char* buf, int16_t n) {
  for (int32_t i = 0; i < n; ++i)
    if (buf[i] >= 'a' && buf[i] <= 'z') buf[i] = static_cast<char>(buf[i] - 'a' + 'A');
}

void downcase_ascii(char* buf, int16_t n) {
  for (int32_t i = 0; i < n; ++i)
    if (buf[i] >= 'A' && buf[i] <= 'Z') buf[i] = static_cast<char>(buf[i] - 'A' + 'a');
}

int16_t cstring_index_of(const char* text, char ch) {
  int32_t i = 0;
  while (text[i] != 0 && text[i] != ch) ++i;
  return static_cast<int16_t>(i);
}

int32_t rotate16_left(uint16_t v, int32_t n) {
  const int32_t k = n & 15;
  if (k == 0) return static_cast<int16_t>(v);
  const uint16_t r = static_cast<uint16_t>((uint32_t(v) << k) | (uint32_t(v) >> (16 - k)));
  return static_cast<int16_t>(r);
}

int32_t refresh_interval_ticks() {
  return 32;
}
