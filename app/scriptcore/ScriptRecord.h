// The stored script record and the byte-order conversions of its pieces.
//
// A record is an 8-byte header {int16 type, uint16 flags, int32 total length
// counting the header} and its payload, big-endian in every stream. Each
// piece written or read names a swap kind:
//   0 raw bytes, 1 an array of 16-bit values, 2/3/4 an array of 32-bit
//   values, 5 one double as a 12-byte extended number, 6 a record header,
//   7 a 268-byte block (one 32-bit word and 33 doubles) stored as 400 bytes
//   (a zero word and 33 extended numbers).
// The extended number is six 16-bit words stored little-endian: the sign and
// exponent word, a copy of it, then the 64-bit mantissa, most significant
// word first. It is converted in software: no long double is involved.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/os/extended_number.h"

namespace bw::scriptcore {

inline constexpr int16_t kScriptRecordTypeCount = 348;
inline constexpr int16_t kScriptParameterCount = 194;
inline constexpr int32_t kScriptRecordHeaderBytes = 8;
// A record's total length is even, at least the header and below 16 MiB.
inline constexpr int32_t kScriptRecordMaxLength = 16 * 1024 * 1024;

struct ScriptRecordHeader {
  int16_t type = 0;
  uint16_t flags = 0;
  int32_t length = 0;
};

enum SwapKind : int16_t {
  kSwapRaw = 0,
  kSwapInt16 = 1,
  kSwapInt32 = 2,
  kSwapInt32Value = 3,
  kSwapInt32Other = 4,
  kSwapExtended = 5,
  kSwapHeader = 6,
  kSwapExtendedBlock = 7,
};

using bw::platform::double_to_extended;
using bw::platform::extended_to_double;
using bw::platform::kExtendedBytes;
inline constexpr int32_t kExtendedBlockBytes = 268;        // in memory
inline constexpr int32_t kStoredExtendedBlockBytes = 400;  // in a stream

// The 12-byte stored form of a double is platform/os/extended_number.h's.

// The stored size of a piece of `count` in-memory bytes of that kind
// (kinds 5 and 7 change size); -1 for an unknown kind or a count the kind
// cannot hold.
int32_t stored_piece_size(int16_t kind, int32_t count);

// Converts one in-memory piece into its stored bytes; `out` holds
// stored_piece_size(kind, count) bytes. False for an unknown kind.
bool store_piece(const void* piece, int32_t count, int16_t kind, uint8_t* out);
// The reverse: `stored` holds stored_piece_size(kind, count) bytes and
// `piece` receives `count` in-memory bytes.
bool load_piece(const uint8_t* stored, int32_t count, int16_t kind, void* piece);

// True when a header read from a stream can be a record: type 0..347 and
// an even length from 8 to below 16 MiB.
bool script_header_valid(const ScriptRecordHeader& h);

}  // namespace bw::scriptcore
