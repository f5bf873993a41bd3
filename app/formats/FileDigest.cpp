#include "app/formats/FileDigest.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

class Md5 {
 public:
  void Update(const uint8_t* data, size_t length) {
    bits_ += uint64_t(length) * 8u;
    if (used_ > 0) {
      const size_t take = std::min(length, size_t(64) - used_);
      std::memcpy(buffer_ + used_, data, take);
      used_ += take;
      data += take;
      length -= take;
      if (used_ < 64) return;
      Transform(buffer_);
      used_ = 0;
    }
    // Whole blocks straight from the input.
    for (; length >= 64; data += 64, length -= 64) Transform(data);
    std::memcpy(buffer_, data, length);
    used_ = length;
  }

  Digest16 Finish() {
    const uint64_t bits = bits_;
    static const uint8_t kPad[64] = {0x80};
    const size_t pad = used_ < 56 ? 56 - used_ : 120 - used_;
    Update(kPad, pad);
    uint8_t length[8];
    for (int i = 0; i < 8; ++i) length[i] = uint8_t(bits >> (8 * i));
    Update(length, 8);
    Digest16 out{};
    for (int i = 0; i < 4; ++i)
      for (int b = 0; b < 4; ++b) out[size_t(i) * 4 + size_t(b)] = uint8_t(state_[i] >> (8 * b));
    *this = Md5();
    return out;
  }

 private:
  static uint32_t Rotate(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

  // The 64 steps written out, each with its word, shift and constant: a
  // loop that picks them per step runs at two thirds of the speed, and the
  // start-up digests every shipped variant file.
  void Transform(const uint8_t block[64]) {
    uint32_t m[16];
    for (size_t i = 0; i < 16; ++i)
      m[i] = uint32_t(block[i * 4]) | (uint32_t(block[i * 4 + 1]) << 8) |
             (uint32_t(block[i * 4 + 2]) << 16) | (uint32_t(block[i * 4 + 3]) << 24);
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    auto f1 = [](uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); };
    auto f2 = [](uint32_t x, uint32_t y, uint32_t z) { return (z & x) | (~z & y); };
    auto f3 = [](uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; };
    auto f4 = [](uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); };
    auto step = [&m](auto f, uint32_t& w, uint32_t x, uint32_t y, uint32_t z, int k, uint32_t t,
                     int r) { w = x + Rotate(w + f(x, y, z) + t + m[k], r); };
    step(f1, a, b, c, d, 0, 0xd76aa478, 7);
    step(f1, d, a, b, c, 1, 0xe8c7b756, 12);
    step(f1, c, d, a, b, 2, 0x242070db, 17);
    step(f1, b, c, d, a, 3, 0xc1bdceee, 22);
    step(f1, a, b, c, d, 4, 0xf57c0faf, 7);
    step(f1, d, a, b, c, 5, 0x4787c62a, 12);
    step(f1, c, d, a, b, 6, 0xa8304613, 17);
    step(f1, b, c, d, a, 7, 0xfd469501, 22);
    step(f1, a, b, c, d, 8, 0x698098d8, 7);
    step(f1, d, a, b, c, 9, 0x8b44f7af, 12);
    step(f1, c, d, a, b, 10, 0xffff5bb1, 17);
    step(f1, b, c, d, a, 11, 0x895cd7be, 22);
    step(f1, a, b, c, d, 12, 0x6b901122, 7);
    step(f1, d, a, b, c, 13, 0xfd987193, 12);
    step(f1, c, d, a, b, 14, 0xa679438e, 17);
    step(f1, b, c, d, a, 15, 0x49b40821, 22);
    step(f2, a, b, c, d, 1, 0xf61e2562, 5);
    step(f2, d, a, b, c, 6, 0xc040b340, 9);
    step(f2, c, d, a, b, 11, 0x265e5a51, 14);
    step(f2, b, c, d, a, 0, 0xe9b6c7aa, 20);
    step(f2, a, b, c, d, 5, 0xd62f105d, 5);
    step(f2, d, a, b, c, 10, 0x02441453, 9);
    step(f2, c, d, a, b, 15, 0xd8a1e681, 14);
    step(f2, b, c, d, a, 4, 0xe7d3fbc8, 20);
    step(f2, a, b, c, d, 9, 0x21e1cde6, 5);
    step(f2, d, a, b, c, 14, 0xc33707d6, 9);
    step(f2, c, d, a, b, 3, 0xf4d50d87, 14);
    step(f2, b, c, d, a, 8, 0x455a14ed, 20);
    step(f2, a, b, c, d, 13, 0xa9e3e905, 5);
    step(f2, d, a, b, c, 2, 0xfcefa3f8, 9);
    step(f2, c, d, a, b, 7, 0x676f02d9, 14);
    step(f2, b, c, d, a, 12, 0x8d2a4c8a, 20);
    step(f3, a, b, c, d, 5, 0xfffa3942, 4);
    step(f3, d, a, b, c, 8, 0x8771f681, 11);
    step(f3, c, d, a, b, 11, 0x6d9d6122, 16);
    step(f3, b, c, d, a, 14, 0xfde5380c, 23);
    step(f3, a, b, c, d, 1, 0xa4beea44, 4);
    step(f3, d, a, b, c, 4, 0x4bdecfa9, 11);
    step(f3, c, d, a, b, 7, 0xf6bb4b60, 16);
    step(f3, b, c, d, a, 10, 0xbebfbc70, 23);
    step(f3, a, b, c, d, 13, 0x289b7ec6, 4);
    step(f3, d, a, b, c, 0, 0xeaa127fa, 11);
    step(f3, c, d, a, b, 3, 0xd4ef3085, 16);
    step(f3, b, c, d, a, 6, 0x04881d05, 23);
    step(f3, a, b, c, d, 9, 0xd9d4d039, 4);
    step(f3, d, a, b, c, 12, 0xe6db99e5, 11);
    step(f3, c, d, a, b, 15, 0x1fa27cf8, 16);
    step(f3, b, c, d, a, 2, 0xc4ac5665, 23);
    step(f4, a, b, c, d, 0, 0xf4292244, 6);
    step(f4, d, a, b, c, 7, 0x432aff97, 10);
    step(f4, c, d, a, b, 14, 0xab9423a7, 15);
    step(f4, b, c, d, a, 5, 0xfc93a039, 21);
    step(f4, a, b, c, d, 12, 0x655b59c3, 6);
    step(f4, d, a, b, c, 3, 0x8f0ccc92, 10);
    step(f4, c, d, a, b, 10, 0xffeff47d, 15);
    step(f4, b, c, d, a, 1, 0x85845dd1, 21);
    step(f4, a, b, c, d, 8, 0x6fa87e4f, 6);
    step(f4, d, a, b, c, 15, 0xfe2ce6e0, 10);
    step(f4, c, d, a, b, 6, 0xa3014314, 15);
    step(f4, b, c, d, a, 13, 0x4e0811a1, 21);
    step(f4, a, b, c, d, 4, 0xf7537e82, 6);
    step(f4, d, a, b, c, 11, 0xbd3af235, 10);
    step(f4, c, d, a, b, 2, 0x2ad7d2bb, 15);
    step(f4, b, c, d, a, 9, 0xeb86d391, 21);
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
  }

  uint32_t state_[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  uint64_t bits_ = 0;
  uint8_t buffer_[64] = {};
  size_t used_ = 0;
};

}  // namespace

namespace file_digest_detail {

// The file's size by seeking to its end, then back at its start; -1 when it
// cannot be told.
int64_t file_size_of(FILE* file) {
  int64_t size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  std::rewind(file);
  return size;
}

}  // namespace file_digest_detail

std::optional<Digest16> DigestFile(const char* path) {
  if (path == nullptr) return std::nullopt;
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return std::nullopt;
  Md5 md5;
  uint8_t block[16 * 1024];
  size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) md5.Update(block, got);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return std::nullopt;
  return md5.Finish();
}

std::optional<Digest16> DigestFileHead(const char* path) {
  if (path == nullptr) return std::nullopt;
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return std::nullopt;
  const int64_t size = file_digest_detail::file_size_of(file);
  Md5 md5;
  uint8_t block[kDigestBlockBytes];
  for (;;) {
    const size_t got = std::fread(block, 1, sizeof block, file);
    md5.Update(block, got);
    if (got < sizeof block || size > kDigestWholeFileLimit) break;
  }
  std::fclose(file);
  return md5.Finish();
}

std::optional<Digest16> DigestBuffer(const void* bytes, size_t length) {
  if (bytes == nullptr) return std::nullopt;
  Md5 md5;
  md5.Update(static_cast<const uint8_t*>(bytes), length);
  return md5.Finish();
}

std::string digest_hex(const Digest16& digest) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t byte : digest) {
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
  return out;
}

bool digests_equal(const std::optional<Digest16>& computed, const std::optional<Digest16>& listed) {
  return computed.value_or(Digest16{}) == listed.value_or(Digest16{});
}
