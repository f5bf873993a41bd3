// A hash index over the keys of a constant table, made by the compiler: an
// open-addressed array of row numbers, probed linearly from a multiplicative
// hash of a key. A look-up hashes the key once and compares it with a row
// or two; nothing is built, allocated or sorted at run time, which matters
// for the tables the menus and the palettes look names up in from the first
// moments of start-up.
//
// The index is made from a row count and a function giving a row's key; the
// same function answers the look-ups. Of two rows with one key the first is
// indexed and `duplicates` counts the others, so a table can assert that its
// keys are unique. At most 65535 rows, in at least one free slot more than
// there are rows (a power of two: keep it at twice the rows or more so that
// probes stay short).
//
// Constant data; any thread.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace Quarn::Brushwerk::Menus {

// Eight bytes at a time as a little-endian word: one load at run time, the
// same word put together byte by byte in constant evaluation.
constexpr uint64_t static_key_hash(std::string_view key) {
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
  uint64_t h = key.size() * kMultiplier;
  size_t at = 0;
  for (; at + 8 <= key.size(); at += 8) {
    uint64_t word = 0;
    if (!std::is_constant_evaluated() && std::endian::native == std::endian::little)
      std::memcpy(&word, key.data() + at, 8);
    else
      for (size_t i = 0; i < 8; ++i) word |= uint64_t(uint8_t(key[at + i])) << (8 * i);
    h = (h ^ word) * kMultiplier;
  }
  if (at < key.size()) {
    uint64_t word = 0;
    for (size_t i = 0; at + i < key.size(); ++i) word |= uint64_t(uint8_t(key[at + i])) << (8 * i);
    h = (h ^ word) * kMultiplier;
  }
  // The slot is taken from the low bits, which the multiplications fill
  // only from the low bits of each word.
  return h ^ (h >> 29) ^ (h >> 47);
}

template <size_t Slots>
struct StaticKeyIndex {
  static_assert(Slots != 0 && (Slots & (Slots - 1)) == 0, "a power of two");
  static constexpr uint16_t kNoRow = 0xFFFF;

  std::array<uint16_t, Slots> rows{};
  size_t duplicates = 0;

  // The row whose key is `key`, kNoRow for none.
  template <typename KeyAt>
  constexpr uint16_t find(std::string_view key, KeyAt key_at) const {
    for (size_t at = static_key_hash(key) & (Slots - 1);; at = (at + 1) & (Slots - 1)) {
      const uint16_t row = rows[at];
      if (row == kNoRow || key_at(row) == key) return row;
    }
  }
};

template <size_t Slots, typename KeyAt>
constexpr StaticKeyIndex<Slots> make_static_key_index(size_t count, KeyAt key_at) {
  StaticKeyIndex<Slots> index;
  index.rows.fill(StaticKeyIndex<Slots>::kNoRow);
  for (size_t row = 0; row < count; ++row) {
    const std::string_view key = key_at(row);
    size_t at = static_key_hash(key) & (Slots - 1);
    while (index.rows[at] != StaticKeyIndex<Slots>::kNoRow && key_at(index.rows[at]) != key)
      at = (at + 1) & (Slots - 1);
    if (index.rows[at] == StaticKeyIndex<Slots>::kNoRow)
      index.rows[at] = uint16_t(row);
    else
      ++index.duplicates;
  }
  return index;
}

}  // namespace Quarn::Brushwerk::Menus
