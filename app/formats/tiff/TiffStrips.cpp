#include "app/formats/tiff/TiffStrips.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "app/formats/tiff/FaxRuns.h"
#include "platform/os/packbits.h"

namespace {

constexpr uint16_t kClearCode = 256;
constexpr uint16_t kEndCode = 257;
constexpr uint16_t kFirstFree = 258;

// Codes packed most significant bit first.
struct CodeReader {
  const uint8_t* in;
  size_t size;
  size_t bit = 0;
  // The next code of `width` bits; false when the input has too few bits.
  bool next(int width, uint16_t* code) {
    if (bit + static_cast<size_t>(width) > size * 8) return false;
    uint32_t value = 0;
    size_t byte = bit >> 3;
    const int shift = static_cast<int>(bit & 7);
    // Away from the end, eight bytes at once, the first highest.
    if (byte + 8 <= size) {
      uint64_t word;
      std::memcpy(&word, in + byte, 8);
      if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
      bit += static_cast<size_t>(width);
      *code = static_cast<uint16_t>((word << shift) >> (64 - width));
      return true;
    }
    // Three bytes always hold a code of at most 12 bits and a 7-bit offset.
    if (byte + 3 <= size) {
      value = uint32_t{in[byte]} << 16 | uint32_t{in[byte + 1]} << 8 | in[byte + 2];
    } else {
      for (int i = 0; i < 3; ++i, ++byte) value = (value << 8) | (byte < size ? in[byte] : 0u);
    }
    value = (value >> (24 - shift - width)) & ((1u << width) - 1u);
    bit += static_cast<size_t>(width);
    *code = static_cast<uint16_t>(value);
    return true;
  }
};

// Copies `n` bytes of the output from `from` to `to` (`from` + `n` <= `to`)
// sixteen at a time when `slack` bytes past the end may be overwritten: the
// bytes past the string are rewritten by the strings after it.
inline void copy_string(uint8_t* to, const uint8_t* from, size_t n, bool slack) {
  if (!slack) {
    std::memcpy(to, from, n);
    return;
  }
  for (size_t i = 0; i < n; i += 16) {
    // Through a buffer: the sixteen bytes read may reach the ones written.
    uint8_t chunk[16];
    std::memcpy(chunk, from + i, 16);
    std::memcpy(to + i, chunk, 16);
  }
}

}  // namespace

void tiff_lzw_reset_table(tiff_lzw_table* table) {
  for (uint16_t i = 0; i < 256; ++i) {
    table->offset[i] = 0;
    table->length[i] = 1;
  }
  std::memset(table->length + 256, 0, sizeof(table->length) - 256 * sizeof(table->length[0]));
}

// On a cache line of its own: its loop's speed moved by 3 % with where the
// code before it happened to end.
__attribute__((aligned(64))) bool tiff_lzw_decode_strip(tiff_lzw_table* t, const uint8_t* in,
                                                        size_t in_size, uint8_t* out,
                                                        size_t capacity, size_t* produced) {
  CodeReader reader{in, in_size};
  size_t written = 0;
  *produced = 0;
  int width = 9;
  uint16_t next_free = kFirstFree;
  int32_t previous = -1;
  // Where the previous code's string was written.
  size_t previous_at = 0;
  uint16_t code = 0;
  if (!reader.next(width, &code) || code != kClearCode) return false;
  for (;;) {
    if (code == kClearCode) {
      tiff_lzw_reset_table(t);
      width = 9;
      next_free = kFirstFree;
      // Clear codes may follow one another.
      do {
        if (!reader.next(width, &code)) return false;
      } while (code == kClearCode);
      if (code == kEndCode) break;
      if (code > 255) return false;
      if (written >= capacity) return false;
      previous_at = written;
      out[written++] = static_cast<uint8_t>(code);
      previous = code;
    } else if (code == kEndCode) {
      break;
    } else {
      if (code > next_free || previous < 0) return false;
      const auto prev = static_cast<uint16_t>(previous);
      size_t length;
      if (code < next_free) {
        length = t->length[code];
        if (length == 0) return false;
        if (length > capacity - written) return false;
        if (code < 256)
          out[written] = static_cast<uint8_t>(code);
        else
          copy_string(out + written, out + t->offset[code], length,
                      capacity - written - length >= 16);
      } else {
        // The code being defined: the previous string and its own first byte.
        length = static_cast<size_t>(t->length[prev]) + 1;
        if (length > capacity - written) return false;
        if (prev < 256)
          out[written] = static_cast<uint8_t>(prev);
        else
          copy_string(out + written, out + t->offset[prev], length - 1,
                      capacity - written - length >= 16);
        out[written + length - 1] = out[written];
      }
      if (next_free >= 4096) return false;
      // The new code's string: the previous one and the first byte written
      // now, which follows it in the output.
      t->offset[next_free] = static_cast<uint32_t>(previous_at);
      t->length[next_free] = static_cast<uint16_t>(t->length[prev] + 1);
      previous_at = written;
      written += length;
      ++next_free;
      if (next_free == 511)
        width = 10;
      else if (next_free == 1023)
        width = 11;
      else if (next_free == 2047)
        width = 12;
      previous = code;
    }
    if (!reader.next(width, &code)) return false;
  }
  *produced = written;
  return true;
}

void tiff_set_input(tiff_input_window* w, const uint8_t* buffer, size_t size) {
  w->start = buffer;
  w->position = buffer;
  w->end = buffer + size;
  w->byte = 0;
  w->bit_index = -1;
}

bool tiff_packbits_row(tiff_input_window* w, uint8_t* row, size_t length) {
  const int64_t used = bw::platform::unpack_bits(
      w->position, static_cast<size_t>(w->end - w->position), row, length);
  if (used < 0) return false;
  w->position += used;
  return true;
}

bool tiff_thunderscan_row(tiff_input_window* w, uint8_t* row, int32_t width) {
  // The top two bits of a code byte: repeat the last sample, three 2-bit
  // deltas, two 3-bit deltas, or (the fourth) a raw sample.
  static constexpr int kThunderRun = 0;
  static constexpr int kThunderTwoBitDeltas = 1;
  static constexpr int kThunderThreeBitDeltas = 2;
  static constexpr int kTwoBit[4] = {0, 1, 0x100, -1};
  static constexpr int kThreeBit[8] = {0, 1, 2, 3, 0x100, -3, -2, -1};
  int last = 0;
  int32_t count = 0;
  const auto put = [&](int value) {
    last = value & 15;
    uint8_t& b = row[count >> 1];
    b = (count & 1) == 0 ? static_cast<uint8_t>(last << 4)
                         : static_cast<uint8_t>((b & 0xF0) | last);
    ++count;
  };
  while (count < width) {
    if (w->position >= w->end) return false;
    const uint8_t code = *w->position++;
    switch (code >> 6) {
      case kThunderRun:
        for (int n = code & 63; n > 0 && count < width; --n) put(last);
        break;
      case kThunderTwoBitDeltas:
        for (int shift = 4; shift >= 0 && count < width; shift -= 2) {
          const int delta = kTwoBit[(code >> shift) & 3];
          if (delta != 0x100) put(last + delta);
        }
        break;
      case kThunderThreeBitDeltas:
        for (int shift = 3; shift >= 0 && count < width; shift -= 3) {
          const int delta = kThreeBit[(code >> shift) & 7];
          if (delta != 0x100) put(last + delta);
        }
        break;
      default:
        put(code & 15);
        break;
    }
  }
  return true;
}

int fax_read_bit(tiff_input_window* w) {
  if (w->bit_index < 0) {
    if (w->position >= w->end) return -1;
    w->byte = *w->position++;
    w->bit_index = 7;
  }
  return (w->byte >> w->bit_index--) & 1;
}

bool tiff_ccitt_row(tiff_input_window* w, uint8_t* row, size_t length, int32_t width) {
  // Rows start on a byte boundary.
  w->bit_index = -1;
  std::memset(row, 0, length);
  const auto read_bit = [](void* context) {
    return fax_read_bit(static_cast<tiff_input_window*>(context));
  };
  int32_t x = 0;
  bool black = false;
  while (x < width) {
    const int32_t run = black ? DecodeFaxBlackRun(read_bit, w) : DecodeFaxWhiteRun(read_bit, w);
    if (run < 0) return false;
    const int32_t end = run < width - x ? x + run : width;
    if (black)
      for (int32_t i = x; i < end; ++i) row[i >> 3] |= static_cast<uint8_t>(0x80 >> (i & 7));
    x = end;
    black = !black;
  }
  return true;
}

bool tiff_inflate_strip(const uint8_t* in, size_t in_size, uint8_t* out, size_t capacity,
                        size_t* produced) {
  *produced = 0;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(in);
  z.next_out = out;
  int result = Z_OK;
  // zlib counts in 32-bit lengths: a larger strip goes in steps.
  while (result == Z_OK) {
    const size_t in_left = in_size - size_t(z.next_in - in);
    const size_t out_left = capacity - size_t(z.next_out - out);
    if (out_left == 0) break;
    z.avail_in = uInt(std::min<size_t>(in_left, UINT32_MAX));
    z.avail_out = uInt(std::min<size_t>(out_left, UINT32_MAX));
    result = inflate(&z, Z_NO_FLUSH);
    if (result == Z_BUF_ERROR && z.avail_out != 0) break;  // the input ran out
  }
  *produced = size_t(z.next_out - out);
  inflateEnd(&z);
  return result == Z_STREAM_END || *produced == capacity;
}
