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

  void Transform(const uint8_t block[64]) {
    static const uint32_t kSines[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
        0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
        0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
        0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
        0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
        0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
        0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
        0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
        0xeb86d391};
    static const int kShifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                    5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
    uint32_t m[16];
    for (size_t i = 0; i < 16; ++i)
      m[i] = uint32_t(block[i * 4]) | (uint32_t(block[i * 4 + 1]) << 8) |
             (uint32_t(block[i * 4 + 2]) << 16) | (uint32_t(block[i * 4 + 3]) << 24);
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    for (int i = 0; i < 64; ++i) {
      uint32_t f = 0;
      int g = 0;
      if (i < 16) {
        f = (b & c) | (~b & d);
        g = i;
      } else if (i < 32) {
        f = (d & b) | (~d & c);
        g = (5 * i + 1) % 16;
      } else if (i < 48) {
        f = b ^ c ^ d;
        g = (3 * i + 5) % 16;
      } else {
        f = c ^ (b | ~d);
        g = (7 * i) % 16;
      }
      const uint32_t next = d;
      d = c;
      c = b;
      b = b + Rotate(a + f + kSines[i] + m[g], kShifts[i]);
      a = next;
    }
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
