#include "platform/os/extended_number.h"

#include <bit>

#include "platform/os/endian.h"

namespace bw::platform {

namespace {

constexpr uint64_t kTopBit = uint64_t{1} << 63;
constexpr uint64_t kFractionMask = (uint64_t{1} << 52) - 1;

// Rounds `value` >> shift to nearest even (shift 1..64).
uint64_t shift_round(uint64_t value, int shift) {
  if (shift >= 65) return 0;
  if (shift == 64) return value > kTopBit ? 1 : 0;
  const uint64_t kept = value >> shift;
  const uint64_t rest = value & ((uint64_t{1} << shift) - 1);
  const uint64_t half = uint64_t{1} << (shift - 1);
  if (rest > half || (rest == half && (kept & 1) != 0)) return kept + 1;
  return kept;
}

}  // namespace

void double_to_extended(double value, uint8_t out[kExtendedBytes]) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  const uint16_t sign = (bits >> 63) != 0 ? 0x8000 : 0;
  const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
  const uint64_t fraction = bits & kFractionMask;
  int stored_exponent = 0;
  uint64_t mantissa = 0;
  if (exponent == 0x7FF) {
    stored_exponent = 0x7FFF;
    mantissa = kTopBit | (fraction << 11);
  } else if (exponent == 0) {
    if (fraction != 0) {
      const int lead = 63 - std::countl_zero(fraction);
      mantissa = fraction << (63 - lead);
      stored_exponent = lead - 1074 + 16383;
    }
  } else {
    mantissa = kTopBit | (fraction << 11);
    stored_exponent = exponent - 1023 + 16383;
  }
  const uint16_t head = static_cast<uint16_t>(sign | stored_exponent);
  StoreLE16(out, head);
  StoreLE16(out + 2, head);
  for (size_t i = 0; i < 4; ++i)
    StoreLE16(out + 4 + 2 * i, static_cast<uint16_t>(mantissa >> (48 - 16 * i)));
}

double extended_to_double(const uint8_t in[kExtendedBytes]) {
  const uint16_t head = LoadLE16(in);
  const uint64_t sign = (head & 0x8000) != 0 ? kTopBit : 0;
  const int exponent = head & 0x7FFF;
  uint64_t mantissa = 0;
  for (size_t i = 0; i < 4; ++i) mantissa = (mantissa << 16) | LoadLE16(in + 4 + 2 * i);
  if (exponent == 0x7FFF) {
    const uint64_t fraction = (mantissa & ~kTopBit) >> 11;
    if ((mantissa & ~kTopBit) == 0) return std::bit_cast<double>(sign | (uint64_t{0x7FF} << 52));
    return std::bit_cast<double>(sign | (uint64_t{0x7FF} << 52) |
                                 (fraction != 0 ? fraction : uint64_t{1} << 51));
  }
  if (mantissa == 0) return std::bit_cast<double>(sign);
  const int zeros = std::countl_zero(mantissa);
  mantissa <<= zeros;
  // value = mantissa * 2^(e - 63), mantissa in [2^63, 2^64)
  int e = (exponent == 0 ? 1 : exponent) - 16383 - zeros;
  const uint64_t infinity = sign | (uint64_t{0x7FF} << 52);
  if (e > 1023) return std::bit_cast<double>(infinity);
  if (e >= -1022) {
    uint64_t m = shift_round(mantissa, 11);
    if (m == (uint64_t{1} << 53)) {
      m >>= 1;
      if (++e > 1023) return std::bit_cast<double>(infinity);
    }
    return std::bit_cast<double>(sign | (static_cast<uint64_t>(e + 1023) << 52) |
                                 (m & kFractionMask));
  }
  // Below the normal range: units of 2^-1074; a carry into bit 52 gives the
  // smallest normal number, which the same bits encode.
  const uint64_t m = shift_round(mantissa, -1011 - e);
  return std::bit_cast<double>(sign | m);
}

void extended96_to_double(const uint16_t in[6], double* out) {
  uint8_t bytes[kExtendedBytes];
  for (size_t i = 0; i < 6; ++i) StoreLE16(bytes + 2 * i, in[i]);
  *out = extended_to_double(bytes);
}

void double_to_extended96(double value, uint16_t out[6]) {
  uint8_t bytes[kExtendedBytes];
  double_to_extended(value, bytes);
  for (size_t i = 0; i < 6; ++i) out[i] = LoadLE16(bytes + 2 * i);
}

}  // namespace bw::platform
