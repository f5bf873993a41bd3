#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "app/formats/tiff/FaxRuns.h"
#include "app/formats/tiff/TiffStrips.h"
#include "platform/os/packbits.h"
#include "tiff_builder.h"

namespace {

std::vector<uint8_t> Lzw(const std::vector<uint8_t>& in, bool* ok, size_t capacity = 4096) {
  auto table = std::make_unique<tiff_lzw_table>();
  std::vector<uint8_t> out(capacity);
  size_t n = 0;
  *ok = tiff_lzw_decode_strip(table.get(), in.data(), in.size(), out.data(), out.size(), &n);
  out.resize(n);
  return out;
}

TEST(TiffLzw, RoundTripsThroughTableResetsAndTheCodeBeingDefined) {
  // "aaaa..." makes the decoder meet the code it is about to define; 20,000
  // varied bytes fill the table and force clear codes.
  std::vector<uint8_t> runs(300, 'a');
  std::vector<uint8_t> varied(20000);
  for (size_t i = 0; i < varied.size(); ++i) varied[i] = uint8_t((i * 7919) ^ (i >> 3));
  for (const auto& data : {runs, varied}) {
    bool ok = false;
    EXPECT_EQ(Lzw(tifftest::LzwEncode(data), &ok, 40000), data);
    EXPECT_TRUE(ok);
  }
}

TEST(TiffLzw, DamagedStripsFail) {
  bool ok = true;
  // Codes as 9-bit values: a first code that is not clear; a code beyond
  // the next free one; output beyond the capacity; no end code.
  const auto pack = [](std::vector<uint16_t> codes) {
    std::vector<uint8_t> out;
    uint32_t acc = 0;
    int bits = 0;
    for (uint16_t c : codes) {
      acc = acc << 9 | c;
      bits += 9;
      while (bits >= 8) {
        out.push_back(uint8_t(acc >> (bits - 8)));
        bits -= 8;
      }
    }
    if (bits > 0) out.push_back(uint8_t(acc << (8 - bits)));
    return out;
  };
  Lzw(pack({65, 257}), &ok);
  EXPECT_FALSE(ok) << "first code not clear";
  Lzw(pack({256, 65, 300, 257}), &ok);
  EXPECT_FALSE(ok) << "code beyond the next free";
  Lzw(pack({256, 65, 66, 67, 257}), &ok, 2);
  EXPECT_FALSE(ok) << "output beyond the capacity";
  Lzw(pack({256, 65, 66}), &ok);
  EXPECT_FALSE(ok) << "no end code";
  EXPECT_EQ(Lzw(pack({256, 256, 65, 258, 257}), &ok), (std::vector<uint8_t>{65, 65, 65}));
  EXPECT_TRUE(ok) << "repeated clear codes, then the code being defined";
}

TEST(TiffThunderScan, CodesRepeatStepAndSkip) {
  // 0xC5: value 5. 0x02: repeat it twice. 0x64 (01 10 01 00): deltas +1,
  // skip, 0. 0xA4 (10 100 100): two skips. 0xBF (10 111 111): -1, -1.
  const std::vector<uint8_t> in = {0xC5, 0x02, 0x64, 0xA4, 0xBF};
  tiff_input_window w;
  tiff_set_input(&w, in.data(), in.size());
  uint8_t row[4] = {};
  ASSERT_TRUE(tiff_thunderscan_row(&w, row, 7));
  EXPECT_EQ(row[0], 0x55);  // 5 5
  EXPECT_EQ(row[1], 0x56);  // 5 6
  EXPECT_EQ(row[2], 0x65);  // 6 5
  EXPECT_EQ(row[3] >> 4, 4);
  // 0x3F repeats 63 times; a row that runs out of input fails.
  const std::vector<uint8_t> repeat = {0xC3, 0x3F};
  tiff_set_input(&w, repeat.data(), repeat.size());
  std::vector<uint8_t> wide(32);
  EXPECT_TRUE(tiff_thunderscan_row(&w, wide.data(), 64));
  EXPECT_EQ(wide[31], 0x33);
  tiff_set_input(&w, repeat.data(), repeat.size());
  EXPECT_FALSE(tiff_thunderscan_row(&w, wide.data(), 65));
}

TEST(TiffFax, TablesArePrefixFreeAndRowsDecode) {
  for (bool black : {false, true}) {
    int n = 0;
    const FaxCode* c = fax_codes(black, &n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        if (i == j || c[i].bits > c[j].bits) continue;
        EXPECT_NE(c[j].code >> (c[j].bits - c[i].bits), c[i].code)
            << black << " " << c[i].run << " is a prefix of " << c[j].run;
      }
  }
  // Row 1: 3 white, 2000 black (clipped to the 10-pixel row). Row 2 on the
  // next byte: 0 white, 1 black, 9 white.
  tifftest::FaxWriter f;
  f.Run(false, 3);
  f.Run(true, 2000);
  f.EndRow();
  f.Run(false, 0);
  f.Run(true, 1);
  f.Run(false, 9);
  f.EndRow();
  tiff_input_window w;
  tiff_set_input(&w, f.bytes.data(), f.bytes.size());
  uint8_t row[2];
  ASSERT_TRUE(tiff_ccitt_row(&w, row, 2, 10));
  EXPECT_EQ(row[0], 0x1F);
  EXPECT_EQ(row[1], 0xC0);
  ASSERT_TRUE(tiff_ccitt_row(&w, row, 2, 10));
  EXPECT_EQ(row[0], 0x80);
  EXPECT_EQ(row[1], 0x00);
  // Exhausted or damaged input fails the row instead of looping.
  EXPECT_FALSE(tiff_ccitt_row(&w, row, 2, 10));
  const std::vector<uint8_t> zeros(8, 0);
  tiff_set_input(&w, zeros.data(), zeros.size());
  EXPECT_FALSE(tiff_ccitt_row(&w, row, 2, 10));
}

TEST(PackBits, DecodesBoundedOnBothSides) {
  uint8_t out[4];
  const std::vector<uint8_t> in = {0xFE, 7, 0x80, 0x00, 9};
  EXPECT_EQ(bw::platform::unpack_bits(in.data(), in.size(), out, 4), 5);
  EXPECT_EQ(out[2], 7);
  EXPECT_EQ(out[3], 9);
  EXPECT_EQ(bw::platform::unpack_bits(in.data(), in.size(), out, 2), -1) << "run past the row";
  EXPECT_EQ(bw::platform::unpack_bits(in.data(), 3, out, 4), -1) << "source short";
  std::vector<uint8_t> raw(1000);
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = uint8_t(i < 500 ? i * 31 : 4);
  std::vector<uint8_t> packed(bw::platform::packed_bits_bound(raw.size()));
  packed.resize(bw::platform::pack_bits(raw.data(), raw.size(), packed.data()));
  std::vector<uint8_t> back(raw.size());
  EXPECT_EQ(bw::platform::unpack_bits(packed.data(), packed.size(), back.data(), back.size()),
            int64_t(packed.size()));
  EXPECT_EQ(back, raw);
  // Every length of literal and repeat run as the last run of both the row
  // and the source, after a short first run: runs that end there are moved
  // exactly, and nothing past the row is written.
  for (size_t n = 1; n <= 128; ++n) {
    for (const bool repeat : {false, true}) {
      if (repeat && n == 1) continue;
      std::vector<uint8_t> source = {2, 11, 12, 13};
      std::vector<uint8_t> want = {11, 12, 13};
      source.push_back(uint8_t(repeat ? 1 - int(n) : int(n) - 1));
      for (size_t i = 0; i < n; ++i) {
        const auto b = uint8_t(repeat ? 0x5A : 40 + 7 * i);
        if (!repeat || i == 0) source.push_back(b);
        want.push_back(b);
      }
      const size_t row = want.size();
      want.resize(row + 40, 0xEE);
      std::vector<uint8_t> out(row + 40, 0xEE);
      EXPECT_EQ(bw::platform::unpack_bits(source.data(), source.size(), out.data(), row),
                int64_t(source.size()))
          << n << " repeat " << repeat;
      EXPECT_EQ(out, want) << n << " repeat " << repeat;
    }
  }
}

}  // namespace

namespace lzw_reference {

// The decoder as it stood before it copied strings from its own output: each
// string walked back through its prefix codes. Held here as the reference
// the table of offsets must match, byte for byte and failure for failure.
struct Table {
  uint16_t prefix[4096];
  uint8_t suffix[4096];
  uint8_t first[4096];
  uint16_t length[4096];
};

bool next_code(const uint8_t* in, size_t size, size_t* bit, int width, uint16_t* code) {
  if (*bit + size_t(width) > size * 8) return false;
  uint32_t value = 0;
  for (size_t i = 0, byte = *bit >> 3; i < 3; ++i, ++byte)
    value = value << 8 | (byte < size ? in[byte] : 0u);
  value = (value >> (24 - int(*bit & 7) - width)) & ((1u << width) - 1u);
  *bit += size_t(width);
  *code = uint16_t(value);
  return true;
}

void reset(Table* t) {
  for (uint16_t i = 0; i < 256; ++i) {
    t->prefix[i] = 0;
    t->suffix[i] = uint8_t(i);
    t->first[i] = uint8_t(i);
    t->length[i] = 1;
  }
  std::fill(t->length + 256, t->length + 4096, 0);
}

void write_string(const Table* t, uint16_t code, uint8_t* out) {
  for (size_t i = t->length[code]; i-- > 0;) {
    out[i] = t->suffix[code];
    code = t->prefix[code];
  }
}

bool decode(Table* t, const uint8_t* in, size_t in_size, uint8_t* out, size_t capacity,
            size_t* produced) {
  size_t bit = 0, written = 0;
  *produced = 0;
  int width = 9;
  uint16_t next_free = 258, code = 0;
  int32_t previous = -1;
  if (!next_code(in, in_size, &bit, width, &code) || code != 256) return false;
  for (;;) {
    if (code == 256) {
      reset(t);
      width = 9;
      next_free = 258;
      do {
        if (!next_code(in, in_size, &bit, width, &code)) return false;
      } while (code == 256);
      if (code == 257) break;
      if (code > 255 || written >= capacity) return false;
      out[written++] = uint8_t(code);
      previous = code;
    } else if (code == 257) {
      break;
    } else {
      if (code > next_free || previous < 0) return false;
      const auto prev = uint16_t(previous);
      uint8_t first;
      size_t length;
      if (code < next_free) {
        length = t->length[code];
        if (length == 0 || length > capacity - written) return false;
        write_string(t, code, out + written);
        first = t->first[code];
      } else {
        length = size_t(t->length[prev]) + 1;
        if (length > capacity - written) return false;
        write_string(t, prev, out + written);
        out[written + length - 1] = t->first[prev];
        first = t->first[prev];
      }
      written += length;
      if (next_free >= 4096) return false;
      t->prefix[next_free] = prev;
      t->suffix[next_free] = first;
      t->first[next_free] = t->first[prev];
      t->length[next_free] = uint16_t(t->length[prev] + 1);
      ++next_free;
      width = next_free == 511 ? 10 : next_free == 1023 ? 11 : next_free == 2047 ? 12 : width;
      previous = code;
    }
    if (!next_code(in, in_size, &bit, width, &code)) return false;
  }
  *produced = written;
  return true;
}

}  // namespace lzw_reference

TEST(TiffLzw, DecodesAsThePrefixWalkOverRandomAndDamagedStrips) {
  std::mt19937 rng(5);
  auto table = std::make_unique<tiff_lzw_table>();
  auto reference = std::make_unique<lzw_reference::Table>();
  for (int round = 0; round < 240; ++round) {
    // Textures from long runs to noise, so strings reach every length.
    const size_t size = rng() % 12000;
    const uint32_t alphabet = 1u + rng() % (round % 3 == 0 ? 3 : 256);
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; ++i)
      data[i] = i > 0 && rng() % 4 != 0 ? data[i - 1] : uint8_t(rng() % alphabet);
    std::vector<uint8_t> strip = tifftest::LzwEncode(data);
    // Some strips damaged: bits flipped, or cut short.
    if (round % 4 == 1 && !strip.empty())
      for (int k = 0; k < 3; ++k) strip[rng() % strip.size()] ^= uint8_t(1u << (rng() % 8));
    if (round % 4 == 2) strip.resize(rng() % (strip.size() + 1));
    // The capacity now and then short of the data, or just past it.
    const size_t capacity = round % 5 == 3 ? rng() % (size + 1) : size + rng() % 40;
    std::vector<uint8_t> fast(capacity + 1, 0xEE), oracle(capacity + 1, 0xEE);
    size_t fast_n = 0, oracle_n = 0;
    const bool fast_ok = tiff_lzw_decode_strip(table.get(), strip.data(), strip.size(), fast.data(),
                                               capacity, &fast_n);
    const bool oracle_ok = lzw_reference::decode(reference.get(), strip.data(), strip.size(),
                                                 oracle.data(), capacity, &oracle_n);
    ASSERT_EQ(fast_ok, oracle_ok) << "round " << round;
    ASSERT_EQ(fast_n, oracle_n) << "round " << round;
    fast.resize(fast_n);
    oracle.resize(oracle_n);
    ASSERT_EQ(fast, oracle) << "round " << round;
    if (round % 4 == 0 && capacity >= size) {
      ASSERT_TRUE(fast_ok);
      ASSERT_EQ(fast, data);
    }
  }
}

namespace {

// The plain decoder, a run at a time: the reference for the row decoder.
int64_t PlainUnpackBits(const uint8_t* src, size_t src_size, uint8_t* dst, size_t dst_size) {
  size_t in = 0, out = 0;
  while (out < dst_size) {
    if (in >= src_size) return -1;
    const auto n = static_cast<int8_t>(src[in++]);
    if (n >= 0) {
      const size_t count = static_cast<size_t>(n) + 1;
      if (count > src_size - in || count > dst_size - out) return -1;
      std::memcpy(dst + out, src + in, count);
      in += count;
      out += count;
    } else if (n != -128) {
      const size_t count = static_cast<size_t>(1 - n);
      if (in >= src_size || count > dst_size - out) return -1;
      std::memset(dst + out, src[in++], count);
      out += count;
    }
  }
  return static_cast<int64_t>(in);
}

}  // namespace

// The row decoder copies and sets whole 128-byte runs away from the ends of
// its row and input: it must end where the plain decoder ends, with the same
// bytes, and fail where it fails.
TEST(TiffPackBits, DecodesRowsAsThePlainDecoder) {
  std::mt19937 rng(32773);
  for (int round = 0; round < 3000; ++round) {
    const size_t length = rng() % 3 == 0 ? rng() % 20 : rng() % 1200;
    std::vector<uint8_t> row(length);
    for (size_t i = 0; i < length; ++i)
      row[i] = i > 0 && rng() % 3 == 0 ? row[i - 1] : uint8_t(rng() % 4);
    std::vector<uint8_t> in(bw::platform::packed_bits_bound(length) + 1);
    in.resize(bw::platform::pack_bits(row.data(), length, in.data()));
    // No-op headers, damage and cuts; or a row longer or shorter than packed.
    if (round % 5 == 1) in.insert(in.begin() + long(rng() % (in.size() + 1)), 0x80);
    if (round % 5 == 2 && !in.empty()) in[rng() % in.size()] = uint8_t(rng());
    if (round % 5 == 3) in.resize(rng() % (in.size() + 1));
    const size_t wanted = round % 7 == 4 ? rng() % (length + 300) : length;
    std::vector<uint8_t> fast(wanted + 8, 0xEE), plain(wanted + 8, 0xEE);
    tiff_input_window w;
    tiff_set_input(&w, in.data(), in.size());
    const bool ok = tiff_packbits_row(&w, fast.data(), wanted);
    const int64_t used = PlainUnpackBits(in.data(), in.size(), plain.data(), wanted);
    ASSERT_EQ(ok, used >= 0) << "round " << round;
    if (!ok) continue;
    ASSERT_EQ(w.position - in.data(), used) << "round " << round;
    fast.resize(wanted);
    plain.resize(wanted);
    ASSERT_EQ(fast, plain) << "round " << round;
  }
}
