#include "app/scripts/ScriptRecord.h"

#include <bit>
#include <cstring>
#include <type_traits>

#include "platform/endian.h"

using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::LoadLE16;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;
using bw::platform::StoreLE16;

static_assert(sizeof(ScriptRecordHeader) == 8 && std::is_standard_layout_v<ScriptRecordHeader>);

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
  for (int i = 0; i < 4; ++i)
    StoreLE16(out + 4 + 2 * i, static_cast<uint16_t>(mantissa >> (48 - 16 * i)));
}

double extended_to_double(const uint8_t in[kExtendedBytes]) {
  const uint16_t head = LoadLE16(in);
  const uint64_t sign = (head & 0x8000) != 0 ? kTopBit : 0;
  const int exponent = head & 0x7FFF;
  uint64_t mantissa = 0;
  for (int i = 0; i < 4; ++i) mantissa = (mantissa << 16) | LoadLE16(in + 4 + 2 * i);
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

int32_t stored_piece_size(int16_t kind, int32_t count) {
  if (count < 0) return -1;
  switch (kind) {
    case kSwapRaw:
      return count;
    case kSwapInt16:
      return count % 2 == 0 ? count : -1;
    case kSwapInt32:
    case kSwapInt32Value:
    case kSwapInt32Other:
      return count % 4 == 0 ? count : -1;
    case kSwapExtended:
      return count == 8 ? kExtendedBytes : -1;
    case kSwapHeader:
      return count == kScriptRecordHeaderBytes ? count : -1;
    case kSwapExtendedBlock:
      return count == kExtendedBlockBytes ? kStoredExtendedBlockBytes : -1;
    default:
      return -1;
  }
}

bool store_piece(const void* piece, int32_t count, int16_t kind, uint8_t* out) {
  if (stored_piece_size(kind, count) < 0) return false;
  const auto* p = static_cast<const uint8_t*>(piece);
  switch (kind) {
    case kSwapRaw:
      if (count > 0) std::memcpy(out, p, static_cast<size_t>(count));
      return true;
    case kSwapInt16:
      for (int32_t i = 0; i < count; i += 2) {
        uint16_t v;
        std::memcpy(&v, p + i, 2);
        StoreBE16(out + i, v);
      }
      return true;
    case kSwapInt32:
    case kSwapInt32Value:
    case kSwapInt32Other:
      for (int32_t i = 0; i < count; i += 4) {
        uint32_t v;
        std::memcpy(&v, p + i, 4);
        StoreBE32(out + i, v);
      }
      return true;
    case kSwapExtended: {
      double v;
      std::memcpy(&v, p, 8);
      double_to_extended(v, out);
      return true;
    }
    case kSwapHeader: {
      ScriptRecordHeader h;
      std::memcpy(&h, p, sizeof h);
      StoreBE16(out, static_cast<uint16_t>(h.type));
      StoreBE16(out + 2, h.flags);
      StoreBE32(out + 4, static_cast<uint32_t>(h.length));
      return true;
    }
    case kSwapExtendedBlock:
      StoreBE32(out, 0);
      for (int i = 0; i < 33; ++i) {
        double v;
        std::memcpy(&v, p + 4 + 8 * i, 8);
        double_to_extended(v, out + 4 + kExtendedBytes * i);
      }
      return true;
    default:
      return false;
  }
}

bool load_piece(const uint8_t* stored, int32_t count, int16_t kind, void* piece) {
  if (stored_piece_size(kind, count) < 0) return false;
  auto* p = static_cast<uint8_t*>(piece);
  switch (kind) {
    case kSwapRaw:
      if (count > 0) std::memcpy(p, stored, static_cast<size_t>(count));
      return true;
    case kSwapInt16:
      for (int32_t i = 0; i < count; i += 2) {
        const uint16_t v = LoadBE16(stored + i);
        std::memcpy(p + i, &v, 2);
      }
      return true;
    case kSwapInt32:
    case kSwapInt32Value:
    case kSwapInt32Other:
      for (int32_t i = 0; i < count; i += 4) {
        const uint32_t v = LoadBE32(stored + i);
        std::memcpy(p + i, &v, 4);
      }
      return true;
    case kSwapExtended: {
      const double v = extended_to_double(stored);
      std::memcpy(p, &v, 8);
      return true;
    }
    case kSwapHeader: {
      ScriptRecordHeader h;
      h.type = static_cast<int16_t>(LoadBE16(stored));
      h.flags = LoadBE16(stored + 2);
      h.length = static_cast<int32_t>(LoadBE32(stored + 4));
      std::memcpy(p, &h, sizeof h);
      return true;
    }
    case kSwapExtendedBlock:
      std::memset(p, 0, 4);
      for (int i = 0; i < 33; ++i) {
        const double v = extended_to_double(stored + 4 + kExtendedBytes * i);
        std::memcpy(p + 4 + 8 * i, &v, 8);
      }
      return true;
    default:
      return false;
  }
}

bool script_header_valid(const ScriptRecordHeader& h) {
  return h.type >= 0 && h.type < kScriptRecordTypeCount && h.length >= kScriptRecordHeaderBytes &&
         h.length < kScriptRecordMaxLength && (h.length & 1) == 0;
}
