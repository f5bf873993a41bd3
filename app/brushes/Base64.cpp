#include "app/brushes/Base64.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kLineChars = 76;
constexpr size_t kGroupsPerLine = kLineChars / 4;

}  // namespace

size_t Base64EncodedLength(size_t length, int32_t flags) {
  size_t n = length * 4 / 3;
  if ((flags & kBase64NoPadding) == 0) n += length % 3;
  const size_t in_line = n % kLineChars;
  if (in_line != 0 && in_line % 4 != 0) n += 4 - in_line % 4;
  if ((flags & kBase64NoLineBreaks) == 0) n += 2 * (n / kLineChars + 1);
  return n;
}

bool Base64Encode(const uint8_t* bytes, size_t length, char* out, size_t* capacity, int32_t flags) {
  if (bytes == nullptr || out == nullptr || capacity == nullptr) return false;
  if (*capacity < Base64EncodedLength(length, flags)) return false;
  const bool breaks = (flags & kBase64NoLineBreaks) == 0;
  const size_t groups = length / 3;
  size_t o = 0;
  for (size_t g = 0; g < groups; ++g) {
    const uint8_t* s = bytes + g * 3;
    const uint32_t v = uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | s[2];
    out[o++] = kAlphabet[v >> 18 & 63];
    out[o++] = kAlphabet[v >> 12 & 63];
    out[o++] = kAlphabet[v >> 6 & 63];
    out[o++] = kAlphabet[v & 63];
    // Every line gets a break, the last (even an empty one) included, and
    // the final break is then taken back: so a break follows each full line
    // except one that ends the groups.
    if (breaks && (g + 1) % kGroupsPerLine == 0 && g + 1 < groups) {
      out[o++] = '\r';
      out[o++] = '\n';
    }
  }
  if (breaks && groups > 0 && groups % kGroupsPerLine == 0) {
    // A last line of no groups: its break was taken back, the full line's stays.
    out[o++] = '\r';
    out[o++] = '\n';
  }
  const size_t rest = length % 3;
  if (rest != 0) {
    const uint8_t* s = bytes + groups * 3;
    const uint32_t v = uint32_t(s[0]) << 16 | (rest == 2 ? uint32_t(s[1]) << 8 : 0);
    out[o++] = kAlphabet[v >> 18 & 63];
    out[o++] = kAlphabet[v >> 12 & 63];
    if (rest == 2) out[o++] = kAlphabet[v >> 6 & 63];
    if ((flags & kBase64NoPadding) == 0) {
      out[o++] = '=';
      if (rest == 1) out[o++] = '=';
    }
  }
  *capacity = o;
  return true;
}

int32_t Base64CharValue(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool Base64DecodeInto(const char* text, size_t length, uint8_t* out, size_t* capacity) {
  if (text == nullptr || capacity == nullptr) return false;
  const size_t room = *capacity;
  bool fits = out != nullptr;
  size_t total = 0;
  uint32_t bits = 0;
  int32_t count = 0;
  auto flush = [&] {
    const int32_t n = count * 6 / 8;
    bits <<= 6 * (4 - count);
    // Writing stops at the first group that would pass the capacity;
    // counting goes on so the caller learns what the text needs.
    if (fits && total + size_t(n) > room) fits = false;
    for (int32_t i = 0; i < n; ++i) {
      if (fits) out[total] = uint8_t(bits >> (16 - 8 * i));
      ++total;
    }
    bits = 0;
    count = 0;
  };
  for (size_t i = 0; i < length; ++i) {
    const int32_t v = Base64CharValue(text[i]);
    if (v < 0) continue;
    bits = bits << 6 | uint32_t(v);
    if (++count == 4) flush();
  }
  if (count > 0) flush();
  *capacity = total;
  return fits;
}
