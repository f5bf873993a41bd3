// Builds small TIFF files in memory for the reader's tests, and the
// encoders their strips need (LZW and one-dimensional fax coding).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/formats/tiff/FaxRuns.h"

namespace tifftest {

struct TiffEntry {
  uint16_t type = 3;
  uint32_t count = 1;
  std::vector<uint32_t> values;  // SHORT/LONG elements or RATIONAL pairs
  std::vector<uint8_t> bytes;    // BYTE / UNDEFINED data
};

// One directory: tags with their values, and its strips.
struct TiffImage {
  std::map<uint16_t, TiffEntry> tags;
  std::vector<std::vector<uint8_t>> strips;
  void Short(uint16_t tag, uint32_t v) { tags[tag] = TiffEntry{3, 1, {v}, {}}; }
  void Long(uint16_t tag, uint32_t v) { tags[tag] = TiffEntry{4, 1, {v}, {}}; }
  void Shorts(uint16_t tag, std::vector<uint32_t> v) {
    tags[tag] = TiffEntry{3, uint32_t(v.size()), v, {}};
  }
  void Rational(uint16_t tag, uint32_t num, uint32_t den) {
    tags[tag] = TiffEntry{5, 1, {num, den}, {}};
  }
  void Bytes(uint16_t tag, std::vector<uint8_t> b) {
    tags[tag] = TiffEntry{7, uint32_t(b.size()), {}, b};
  }
};

// A basic image: size, photometric, samples, bits, and strips of the rows
// given (already compressed when `compression` is not 1).
inline TiffImage BasicImage(uint32_t width, uint32_t height, uint16_t photometric, uint16_t spp,
                            uint16_t bits, uint16_t compression,
                            std::vector<std::vector<uint8_t>> strips, uint32_t rows_per_strip) {
  TiffImage im;
  im.Long(256, width);
  im.Long(257, height);
  im.Shorts(258, std::vector<uint32_t>(spp, bits));
  im.Short(259, compression);
  im.Short(262, photometric);
  im.Short(277, spp);
  im.Long(278, rows_per_strip);
  im.strips = std::move(strips);
  return im;
}

class TiffWriter {
 public:
  explicit TiffWriter(bool big_endian) : be_(big_endian) {
    bytes_ = {uint8_t(be_ ? 'M' : 'I'), uint8_t(be_ ? 'M' : 'I')};
    U16(42);
    U32(0);
  }
  // Appends the images' data and directories, chained in order; the header
  // points at the first. `loop` makes the last directory point back at
  // the first.
  std::vector<uint8_t> Build(std::vector<TiffImage> images, bool loop = false) {
    std::vector<uint32_t> dirs;
    std::vector<size_t> next_fields;
    for (TiffImage& im : images) {
      std::vector<uint32_t> offsets, counts;
      for (auto& s : im.strips) {
        offsets.push_back(uint32_t(bytes_.size()));
        counts.push_back(uint32_t(s.size()));
        bytes_.insert(bytes_.end(), s.begin(), s.end());
      }
      if (!im.strips.empty() && im.tags.count(273) == 0) {
        im.tags[273] = TiffEntry{4, uint32_t(offsets.size()), offsets, {}};
        im.tags[279] = TiffEntry{4, uint32_t(counts.size()), counts, {}};
      }
      // Out-of-line values.
      std::map<uint16_t, uint32_t> where;
      for (auto& [tag, e] : im.tags) {
        const size_t size = DataSize(e);
        if (size > 4) {
          if (bytes_.size() & 1) bytes_.push_back(0);
          where[tag] = uint32_t(bytes_.size());
          Data(e);
        }
      }
      if (bytes_.size() & 1) bytes_.push_back(0);
      dirs.push_back(uint32_t(bytes_.size()));
      U16(uint16_t(im.tags.size()));
      for (auto& [tag, e] : im.tags) {
        U16(tag);
        U16(e.type);
        U32(e.count);
        if (where.count(tag) != 0) {
          U32(where[tag]);
        } else {
          const size_t at = bytes_.size();
          Data(e);
          bytes_.resize(at + 4, 0);
        }
      }
      next_fields.push_back(bytes_.size());
      U32(0);
    }
    Put32(4, dirs[0]);
    for (size_t i = 0; i + 1 < dirs.size(); ++i) Put32(next_fields[i], dirs[i + 1]);
    if (loop) Put32(next_fields.back(), dirs[0]);
    return bytes_;
  }

 private:
  static size_t DataSize(const TiffEntry& e) {
    switch (e.type) {
      case 3:
        return 2 * e.values.size();
      case 4:
        return 4 * e.values.size();
      case 5:
        return 4 * e.values.size();
      default:
        return e.bytes.size();
    }
  }
  void Data(const TiffEntry& e) {
    if (e.type == 3)
      for (uint32_t v : e.values) U16(uint16_t(v));
    else if (e.type == 4 || e.type == 5)
      for (uint32_t v : e.values) U32(v);
    else
      bytes_.insert(bytes_.end(), e.bytes.begin(), e.bytes.end());
  }
  void U16(uint16_t v) {
    if (be_) {
      bytes_.push_back(uint8_t(v >> 8));
      bytes_.push_back(uint8_t(v));
    } else {
      bytes_.push_back(uint8_t(v));
      bytes_.push_back(uint8_t(v >> 8));
    }
  }
  void U32(uint32_t v) {
    if (be_) {
      U16(uint16_t(v >> 16));
      U16(uint16_t(v));
    } else {
      U16(uint16_t(v));
      U16(uint16_t(v >> 16));
    }
  }
  void Put32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
      bytes_[at + size_t(i)] = be_ ? uint8_t(v >> (24 - 8 * i)) : uint8_t(v >> (8 * i));
  }
  bool be_;
  std::vector<uint8_t> bytes_;
};

// TIFF LZW, codes most significant bit first, the width growing one code
// early, a clear code first and whenever the table is full.
inline std::vector<uint8_t> LzwEncode(const std::vector<uint8_t>& in) {
  std::vector<uint8_t> out;
  uint32_t acc = 0;
  int nbits = 0, width = 9;
  const auto put = [&](uint32_t code) {
    acc = (acc << width) | code;
    nbits += width;
    while (nbits >= 8) {
      out.push_back(uint8_t(acc >> (nbits - 8)));
      nbits -= 8;
    }
  };
  std::map<std::pair<int, uint8_t>, int> table;
  int next = 258;
  put(256);
  int w = -1;
  for (uint8_t c : in) {
    if (w < 0) {
      w = c;
      continue;
    }
    auto it = table.find({w, c});
    if (it != table.end()) {
      w = it->second;
      continue;
    }
    put(uint32_t(w));
    table[{w, c}] = next++;
    // The encoder runs one entry ahead of the decoder, which widens its
    // codes when its next free code becomes 511, 1023 and 2047.
    if (next == 512)
      width = 10;
    else if (next == 1024)
      width = 11;
    else if (next == 2048)
      width = 12;
    if (next == 4094) {
      put(256);
      table.clear();
      next = 258;
      width = 9;
    }
    w = c;
  }
  if (w >= 0) {
    // The decoder adds an entry for this last code too: keep the width in
    // step for the end code.
    put(uint32_t(w));
    ++next;
    if (next == 512)
      width = 10;
    else if (next == 1024)
      width = 11;
    else if (next == 2048)
      width = 12;
  }
  put(257);
  if (nbits > 0) out.push_back(uint8_t(acc << (8 - nbits)));
  return out;
}

// Fax coding of one row of runs (white first), padded to a byte.
class FaxWriter {
 public:
  void Run(bool black, int32_t run) {
    int n = 0;
    const FaxCode* codes = fax_codes(black, &n);
    const auto emit = [&](int32_t length) {
      for (int i = 0; i < n; ++i)
        if (codes[i].run == length) {
          for (int b = codes[i].bits - 1; b >= 0; --b) Bit((codes[i].code >> b) & 1);
          return;
        }
    };
    while (run >= 2560) {
      emit(2560);
      run -= 2560;
    }
    if (run >= 64) emit(run / 64 * 64);
    emit(run % 64);
  }
  void EndRow() {
    while (bits_ != 0) Bit(0);
  }
  std::vector<uint8_t> bytes;

 private:
  void Bit(int b) {
    acc_ = uint8_t(acc_ << 1 | b);
    if (++bits_ == 8) {
      bytes.push_back(acc_);
      bits_ = 0;
      acc_ = 0;
    }
  }
  uint8_t acc_ = 0;
  int bits_ = 0;
};

}  // namespace tifftest
