// Builds "psd" files byte by byte for the reader's tests, the fuzz corpus
// and the benchmark: header, resources, layer records with their channel
// data (raw or PackBits), and the composite.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/packbits.h"

namespace psdtest {

class Bytes {
 public:
  std::vector<uint8_t> v;
  void u8(uint32_t x) { v.push_back(uint8_t(x)); }
  void u16(uint32_t x) {
    u8(x >> 8);
    u8(x);
  }
  void u32(uint32_t x) {
    u16(x >> 16);
    u16(x);
  }
  void tag(const char* four) {
    for (int i = 0; i < 4; ++i) u8(uint8_t(four[i]));
  }
  void add(const std::vector<uint8_t>& b) { v.insert(v.end(), b.begin(), b.end()); }
  void put32(size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + size_t(i)] = uint8_t(x >> (24 - 8 * i));
  }
};

// One plane of rows x width bytes as channel data: compression, the row
// counts when packed, the rows.
inline std::vector<uint8_t> ChannelData(const std::vector<uint8_t>& plane, int32_t width,
                                        int32_t rows, bool packed) {
  Bytes b;
  b.u16(packed ? 1 : 0);
  if (!packed) {
    b.add(plane);
    return std::move(b.v);
  }
  std::vector<std::vector<uint8_t>> packed_rows;
  for (int32_t y = 0; y < rows; ++y) {
    std::vector<uint8_t> out(bw::platform::packed_bits_bound(size_t(width)));
    out.resize(bw::platform::pack_bits(plane.data() + size_t(y) * size_t(width), size_t(width),
                                       out.data()));
    b.u16(uint32_t(out.size()));
    packed_rows.push_back(std::move(out));
  }
  for (const auto& r : packed_rows) b.add(r);
  return std::move(b.v);
}

struct Resource {
  uint16_t id;
  std::vector<uint8_t> data;
  std::string name;
  const char* type = "8BIM";
};

struct Block {
  std::string key;
  std::vector<uint8_t> data;
};

struct Layer {
  int32_t top = 0, left = 0, bottom = 0, right = 0;
  // Channel id and its plane (record rectangle, or mask rectangle for -2).
  std::vector<std::pair<int16_t, std::vector<uint8_t>>> channels;
  std::string key = "norm";
  uint8_t opacity = 255;
  uint8_t flags = 0x08;
  std::string name = "Layer";
  bool has_mask = false;
  int32_t mtop = 0, mleft = 0, mbottom = 0, mright = 0;
  uint8_t mask_default = 0, mask_flags = 0;
  std::vector<Block> blocks;
};

struct File {
  uint16_t channels = 3;
  uint32_t height = 2, width = 2;
  uint16_t depth = 8, mode = 3;
  std::vector<Resource> resources;
  std::vector<Layer> layers;
  bool layer_section = false;
  int16_t count_sign = 1;  // -1 writes a negative layer count
  bool packed = false;
  // One plane per channel, height x width bytes.
  std::vector<std::vector<uint8_t>> composite;
  uint16_t compression_override = 0xFFFF;
};

inline std::vector<uint8_t> Unicode(const std::u16string& s) {
  Bytes b;
  b.u32(uint32_t(s.size()));
  for (char16_t c : s) b.u16(c);
  return std::move(b.v);
}

inline std::vector<uint8_t> Build(const File& f) {
  Bytes b;
  b.tag("8BPS");
  b.u16(1);
  for (int i = 0; i < 6; ++i) b.u8(0);
  b.u16(f.channels);
  b.u32(f.height);
  b.u32(f.width);
  b.u16(f.depth);
  b.u16(f.mode);
  b.u32(0);  // colour-mode data
  Bytes res;
  for (const Resource& r : f.resources) {
    res.tag(r.type);
    res.u16(r.id);
    res.u8(uint32_t(r.name.size()));
    for (char c : r.name) res.u8(uint8_t(c));
    if ((r.name.size() + 1) % 2 != 0) res.u8(0);
    res.u32(uint32_t(r.data.size()));
    res.add(r.data);
    if (r.data.size() % 2 != 0) res.u8(0);
  }
  b.u32(uint32_t(res.v.size()));
  b.add(res.v);
  if (!f.layer_section) {
    b.u32(0);
  } else {
    Bytes info;
    info.u16(uint16_t(int16_t(f.layers.size()) * f.count_sign));
    Bytes data;
    for (const Layer& l : f.layers) {
      info.u32(uint32_t(l.top));
      info.u32(uint32_t(l.left));
      info.u32(uint32_t(l.bottom));
      info.u32(uint32_t(l.right));
      info.u16(uint32_t(l.channels.size()));
      for (const auto& [id, plane] : l.channels) {
        const bool mask = id == -2;
        const int32_t w = mask ? l.mright - l.mleft : l.right - l.left;
        const int32_t h = mask ? l.mbottom - l.mtop : l.bottom - l.top;
        std::vector<uint8_t> d =
            w > 0 && h > 0 ? ChannelData(plane, w, h, f.packed) : std::vector<uint8_t>{0, 0};
        info.u16(uint16_t(id));
        info.u32(uint32_t(d.size()));
        data.add(d);
      }
      info.tag("8BIM");
      info.tag(l.key.c_str());
      info.u8(l.opacity);
      info.u8(0);
      info.u8(l.flags);
      info.u8(0);
      Bytes extra;
      if (l.has_mask) {
        extra.u32(20);
        extra.u32(uint32_t(l.mtop));
        extra.u32(uint32_t(l.mleft));
        extra.u32(uint32_t(l.mbottom));
        extra.u32(uint32_t(l.mright));
        extra.u8(l.mask_default);
        extra.u8(l.mask_flags);
        extra.u16(0);
      } else {
        extra.u32(0);
      }
      extra.u32(0);  // blending ranges
      extra.u8(uint32_t(l.name.size()));
      for (char c : l.name) extra.u8(uint8_t(c));
      while (extra.v.size() % 4 != 0) extra.u8(0);
      for (const Block& k : l.blocks) {
        extra.tag("8BIM");
        extra.tag(k.key.c_str());
        extra.u32(uint32_t(k.data.size()));
        extra.add(k.data);
      }
      info.u32(uint32_t(extra.v.size()));
      info.add(extra.v);
    }
    info.add(data.v);
    if (info.v.size() % 2 != 0) info.u8(0);
    b.u32(uint32_t(info.v.size() + 8));
    b.u32(uint32_t(info.v.size()));
    b.add(info.v);
    b.u32(0);  // global mask info
  }
  const bool packed = f.packed;
  b.u16(f.compression_override != 0xFFFF ? f.compression_override : packed ? 1 : 0);
  if (!packed) {
    for (const auto& p : f.composite) b.add(p);
  } else {
    std::vector<std::vector<uint8_t>> rows;
    for (const auto& p : f.composite) {
      for (uint32_t y = 0; y < f.height; ++y) {
        std::vector<uint8_t> out(bw::platform::packed_bits_bound(f.width));
        out.resize(bw::platform::pack_bits(p.data() + size_t(y) * f.width, f.width, out.data()));
        b.u16(uint32_t(out.size()));
        rows.push_back(std::move(out));
      }
    }
    for (const auto& r : rows) b.add(r);
  }
  return std::move(b.v);
}

inline std::vector<uint8_t> Plane(uint32_t w, uint32_t h, uint8_t base) {
  std::vector<uint8_t> p(size_t(w) * h);
  for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(base + i);
  return p;
}

}  // namespace psdtest
