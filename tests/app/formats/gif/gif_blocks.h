// What the GIF tests read written files with: an LZW reader written from the
// file format alone and a walk over the blocks before the first image's
// data, so that the writer is checked against what any reader expects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gif_blocks {

// The width grows when the table reaches 2^width, a clear code starts
// again, the end code stops.
inline bool Decode(const std::vector<uint8_t>& data, int minimum, std::vector<uint8_t>* out) {
  const int clear = 1 << minimum, end = clear + 1;
  std::vector<std::vector<uint8_t>> table;
  auto reset = [&] {
    table.assign(size_t(clear + 2), {});
    for (int i = 0; i < clear; ++i) table[size_t(i)] = {uint8_t(i)};
  };
  reset();
  int width = minimum + 1;
  uint32_t bits = 0;
  int count = 0;
  size_t at = 0;
  int previous = -1;
  for (;;) {
    while (count < width) {
      if (at == data.size()) return false;
      bits |= uint32_t(data[at++]) << count;
      count += 8;
    }
    const int code = int(bits & ((1u << width) - 1));
    bits >>= width;
    count -= width;
    if (code == clear) {
      reset();
      width = minimum + 1;
      previous = -1;
      continue;
    }
    if (code == end) return true;
    std::vector<uint8_t> entry;
    if (code < int(table.size()) && (code >= clear + 2 || code < clear)) {
      entry = table[size_t(code)];
    } else if (code == int(table.size()) && previous >= 0) {
      entry = table[size_t(previous)];
      entry.push_back(entry[0]);
    } else {
      return false;
    }
    if (previous >= 0 && table.size() < 4096) {
      std::vector<uint8_t> added = table[size_t(previous)];
      added.push_back(entry[0]);
      table.push_back(added);
      if (int(table.size()) == (1 << width) && width < 12) ++width;
    }
    out->insert(out->end(), entry.begin(), entry.end());
    previous = code;
  }
}

struct Blocks {
  std::string signature;
  int width = 0, height = 0;
  uint8_t packed = 0;  // the screen's
  std::vector<uint32_t> palette;
  bool control = false;  // a graphic control block before the image
  uint8_t control_packed = 0, control_index = 0;
  uint16_t control_delay = 0;
  bool loop = false;
  uint16_t loop_count = 0;
  int images = 0;
  bool interlaced = false;
  int minimum = 0;
  std::vector<size_t> sub_blocks;  // the sizes of the first image's
  std::vector<uint8_t> data;       // its code bytes joined
  std::vector<uint8_t> indices;    // in file order
  bool trailer = false;
};

// Walks the whole file; false when a block is cut short or unknown.
inline bool Walk(const std::vector<uint8_t>& f, Blocks* b) {
  auto le16 = [&f](size_t at) { return uint16_t(f[at] | f[at + 1] << 8); };
  if (f.size() < 13) return false;
  b->signature.assign(f.begin(), f.begin() + 6);
  b->width = le16(6);
  b->height = le16(8);
  b->packed = f[10];
  size_t at = 13;
  if ((b->packed & 0x80) != 0) {
    const int n = 1 << ((b->packed & 7) + 1);
    if (at + 3 * size_t(n) > f.size()) return false;
    for (int i = 0; i < n; ++i, at += 3)
      b->palette.push_back(uint32_t(f[at]) << 16 | uint32_t(f[at + 1]) << 8 | f[at + 2]);
  }
  auto skip_sub_blocks = [&f, &at](std::vector<size_t>* sizes, std::vector<uint8_t>* data) {
    while (at < f.size() && f[at] != 0) {
      const size_t n = f[at];
      if (at + 1 + n > f.size()) return false;
      if (sizes != nullptr) sizes->push_back(n);
      if (data != nullptr)
        data->insert(data->end(), f.begin() + std::ptrdiff_t(at + 1),
                     f.begin() + std::ptrdiff_t(at + 1 + n));
      at += 1 + n;
    }
    if (at >= f.size()) return false;
    ++at;
    return true;
  };
  while (at < f.size()) {
    const uint8_t lead = f[at];
    if (lead == 0x3B) {
      b->trailer = at + 1 == f.size();
      return true;
    }
    if (lead == 0x21) {
      if (at + 2 > f.size()) return false;
      const uint8_t label = f[at + 1];
      if (label == 0xF9 && b->images == 0) {
        if (at + 8 > f.size()) return false;
        b->control = true;
        b->control_packed = f[at + 3];
        b->control_delay = le16(at + 4);
        b->control_index = f[at + 6];
      }
      if (label == 0xFF && at + 19 <= f.size() && f[at + 2] == 11) {
        b->loop = true;
        b->loop_count = le16(at + 16);
      }
      at += 2;
      if (!skip_sub_blocks(nullptr, nullptr)) return false;
      continue;
    }
    if (lead != 0x2C || at + 11 > f.size()) return false;
    const bool first = b->images++ == 0;
    const uint8_t packed = f[at + 9];
    if (first) b->interlaced = (packed & 0x40) != 0;
    at += 10;
    if ((packed & 0x80) != 0) at += 3 * (size_t{1} << ((packed & 7) + 1));
    if (at >= f.size()) return false;
    if (first) b->minimum = f[at];
    ++at;
    if (!skip_sub_blocks(first ? &b->sub_blocks : nullptr, first ? &b->data : nullptr))
      return false;
    if (first && !Decode(b->data, b->minimum, &b->indices)) return false;
  }
  return false;
}

// The rows in the order an interlaced file holds them.
inline std::vector<int> InterlacedOrder(int height) {
  std::vector<int> order;
  const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = start[pass]; y < height; y += step[pass]) order.push_back(y);
  return order;
}

}  // namespace gif_blocks
