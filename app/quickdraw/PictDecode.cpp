#include "app/quickdraw/PictDecode.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/os/endian.h"
#include "platform/os/packbits.h"

namespace bw::platform {
namespace pict_decode_detail {

constexpr size_t kFileHeaderBytes = 512;
constexpr uint32_t kUndrawn = 0x00FFFFFFu;
// The widest pixel map row a picture can declare (row bytes keep 14 bits).
constexpr int32_t kMaxRowBytes = 0x3FFF;

struct Rect {
  int32_t top = 0, left = 0, bottom = 0, right = 0;
  bool empty() const { return bottom <= top || right <= left; }
};

Rect intersect(const Rect& a, const Rect& b) {
  return Rect{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
              std::min(a.right, b.right)};
}

// A bounded cursor over the picture's bytes: a read past the end sets
// `failed` and answers 0, so that a parse checks once where it matters.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size, size_t at) : data_(data), size_(size), at_(at) {}
  size_t at() const { return at_; }
  size_t left() const { return at_ <= size_ ? size_ - at_ : 0; }
  bool failed() const { return failed_; }
  bool has(size_t n) {
    if (n > left()) failed_ = true;
    return !failed_;
  }
  const uint8_t* take(size_t n) {
    if (!has(n)) return nullptr;
    const uint8_t* p = data_ + at_;
    at_ += n;
    return p;
  }
  bool skip(size_t n) { return take(n) != nullptr || n == 0; }
  uint8_t u8() {
    const uint8_t* p = take(1);
    return p != nullptr ? *p : 0;
  }
  uint16_t u16() {
    const uint8_t* p = take(2);
    return p != nullptr ? LoadBE16(p) : 0;
  }
  int16_t s16() { return int16_t(u16()); }
  uint32_t u32() {
    const uint8_t* p = take(4);
    return p != nullptr ? LoadBE32(p) : 0;
  }
  Rect rect() {
    Rect r;
    r.top = s16();
    r.left = s16();
    r.bottom = s16();
    r.right = s16();
    return r;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_;
  bool failed_ = false;
};

struct Header {
  size_t start = 0;
  size_t opcodes = 0;  // where the opcodes after the version (and header) start
  int version = 0;
  bool extended = false;
  Rect frame, bounds;
  int32_t h_resolution = 72 << 16;
};

bool parse_header_at(const uint8_t* data, size_t size, size_t start, Header* h) {
  Bytes b(data, size, start);
  b.u16();  // the picture size: only its low 16 bits are stored, so it says nothing
  h->frame = b.rect();
  if (b.failed() || b.left() < 2) return false;
  h->start = start;
  const uint8_t* v = data + b.at();
  if (v[0] == 0x11 && v[1] == 0x01) {
    h->version = 1;
    b.skip(2);
  } else if (b.left() >= 4 && LoadBE16(v) == 0x0011 && LoadBE16(v + 2) == 0x02FF) {
    h->version = 2;
    b.skip(4);
  } else {
    return false;
  }
  h->bounds = h->frame;
  h->extended = false;
  h->h_resolution = 72 << 16;
  if (h->version == 2 && b.left() >= 26 && LoadBE16(data + b.at()) == 0x0C00) {
    b.skip(2);
    const int16_t header_version = b.s16();
    if (header_version == -2) {
      b.u16();
      const auto h_res = int32_t(b.u32());
      b.u32();
      const Rect source = b.rect();
      b.u32();
      if (!source.empty()) {
        h->extended = true;
        h->bounds = source;
        if (h_res > 0) h->h_resolution = h_res;
      }
    } else {
      b.skip(20);
    }
  }
  if (b.failed() || h->bounds.empty()) return false;
  h->opcodes = b.at();
  return true;
}

// A file header of 512 bytes comes first in files; pictures taken from
// resources or clipboards start at once.
bool parse_header(const uint8_t* data, size_t size, Header* h) {
  return parse_header_at(data, size, kFileHeaderBytes, h) || parse_header_at(data, size, 0, h);
}

// The data length of an opcode that draws nothing here, read from the
// stream where the opcode gives it; false for an opcode whose length is
// not known (or whose data cannot be sized without drawing it).
bool skip_opcode(Bytes& b, uint16_t op, int version) {
  auto fixed = [&b](size_t n) { return b.skip(n); };
  auto word_length = [&b] { return b.skip(b.u16()) && !b.failed(); };
  auto long_length = [&b] { return b.skip(b.u32()) && !b.failed(); };
  // Polygons and regions count their own size word.
  auto self_sized = [&b] {
    const uint16_t n = b.u16();
    return !b.failed() && n >= 2 && b.skip(n - 2u);
  };
  if (op >= 0x0100) {
    if (version == 1) return false;
    if (op <= 0x7FFF) return fixed(size_t(op >> 8) * 2);
    if (op <= 0x80FF) return true;
    return long_length();
  }
  switch (op) {
    case 0x00:
    case 0x17:
    case 0x18:
    case 0x19:
    case 0x1C:
    case 0x1E:
      return true;
    case 0x04:
      return fixed(1);
    case 0x03:
    case 0x05:
    case 0x08:
    case 0x0D:
    case 0x15:
    case 0x16:
    case 0x23:
    case 0xA0:
      return fixed(2);
    case 0x06:
    case 0x07:
    case 0x0B:
    case 0x0C:
    case 0x0E:
    case 0x0F:
    case 0x21:
      return fixed(4);
    case 0x1A:
    case 0x1B:
    case 0x1D:
    case 0x1F:
    case 0x22:
      return fixed(6);
    case 0x02:
    case 0x09:
    case 0x0A:
    case 0x10:
    case 0x20:
      return fixed(8);
    case 0x11:
      return fixed(version == 1 ? 1 : 2);
    case 0x28: {  // long text: a point, then counted text
      b.skip(4);
      return b.skip(b.u8()) && !b.failed();
    }
    case 0x29:
    case 0x2A: {  // a one-byte offset, then counted text
      b.skip(1);
      return b.skip(b.u8()) && !b.failed();
    }
    case 0x2B: {
      b.skip(2);
      return b.skip(b.u8()) && !b.failed();
    }
    case 0xA1:  // long comment: kind, then counted data
      b.skip(2);
      return word_length();
    default:
      break;
  }
  if (op >= 0x24 && op <= 0x27) return word_length();
  if (op >= 0x2C && op <= 0x2F) return word_length();
  if (op >= 0x30 && op <= 0x6F) {
    const uint16_t group = op & 0xF8;
    const bool same = (op & 0x08) != 0;  // "same shape" kinds carry no rectangle
    if (group == 0x60 || group == 0x68) return fixed(same ? 4 : 12);
    return fixed(same ? 0 : 8);
  }
  if (op >= 0x70 && op <= 0x8F) return (op & 0x08) != 0 ? true : self_sized();
  if ((op >= 0x92 && op <= 0x97) || (op >= 0x9C && op <= 0x9F) || (op >= 0xA2 && op <= 0xAF))
    return word_length();
  if (op >= 0xB0 && op <= 0xCF) return true;
  if (op >= 0xD0 && op <= 0xFE) return long_length();
  return false;
}

// A region: its size word and bounding rectangle; the rest of its data is
// skipped (the shape inside the rectangle is not drawn).
bool read_region(Bytes& b, Rect* bounds) {
  const uint16_t n = b.u16();
  *bounds = b.rect();
  return !b.failed() && n >= 10 && b.skip(n - 10u);
}

struct PixelMap {
  bool direct = false, pixmap = false;
  // BitsRect and BitsRgn rows are stored as they are.
  bool packed = true;
  int32_t row_bytes = 0;
  Rect bounds;
  int32_t pack_type = 0, pixel_size = 1, component_count = 1;
  std::array<uint32_t, 256> colours{};
  Rect source, destination;
};

// Expands a 5-bit component to 8 bits.
inline uint32_t five_to_eight(uint32_t v) {
  return (v << 3) | (v >> 2);
}

// The words of a 16-bit run-length row: like PackBits, counting words.
bool unpack_words(const uint8_t* src, size_t src_size, uint8_t* dst, size_t words) {
  size_t in = 0, out = 0;
  while (out < words) {
    if (in >= src_size) return false;
    const auto n = static_cast<int8_t>(src[in++]);
    if (n >= 0) {
      const size_t count = size_t(n) + 1;
      if (count * 2 > src_size - in || count > words - out) return false;
      std::memcpy(dst + out * 2, src + in, count * 2);
      in += count * 2;
      out += count;
    } else if (n != -128) {
      const size_t count = size_t(1 - n);
      if (src_size - in < 2 || count > words - out) return false;
      for (size_t i = 0; i < count; ++i) std::memcpy(dst + (out + i) * 2, src + in, 2);
      in += 2;
      out += count;
    }
  }
  return true;
}

class Decoder {
 public:
  Decoder(const uint8_t* data, size_t size, const Header& h, PictImage* out, std::string* error)
      : b_(data, size, h.opcodes), h_(h), out_(out), error_(error), clip_(h.bounds) {}

  bool Run() {
    for (;;) {
      if (h_.version == 2 && ((b_.at() - h_.start) & 1) != 0) b_.skip(1);
      const uint16_t op = h_.version == 1 ? b_.u8() : b_.u16();
      if (b_.failed()) return Fail("the picture ends before its end opcode");
      if (op == 0x00FF) return true;
      if (op == 0x0001) {
        Rect r;
        if (!read_region(b_, &r)) return Fail("a clip region is damaged");
        clip_ = r;
        continue;
      }
      if (op == 0x90 || op == 0x91 || op == 0x98 || op == 0x99 ||
          (h_.version == 2 && (op == 0x9A || op == 0x9B))) {
        if (!DrawPixels(op)) return false;
        continue;
      }
      if (!skip_opcode(b_, op, h_.version)) {
        if (b_.failed()) return Fail("the picture ends inside an opcode's data");
        char text[64];
        std::snprintf(text, sizeof text, "opcode 0x%04X is not supported", op);
        return Fail(text);
      }
    }
  }

 private:
  bool Fail(const char* why) {
    *error_ = why;
    return false;
  }

  bool ReadPixelMap(uint16_t op, PixelMap* m) {
    m->direct = op == 0x9A || op == 0x9B;
    m->packed = op != 0x90 && op != 0x91;
    if (m->direct) b_.skip(4);  // base address
    const uint16_t row_bytes = b_.u16();
    m->pixmap = m->direct || (row_bytes & 0x8000) != 0;
    m->row_bytes = row_bytes & kMaxRowBytes;
    m->bounds = b_.rect();
    if (m->pixmap) {
      b_.u16();  // version
      m->pack_type = b_.u16();
      b_.skip(4 + 4 + 4);  // pack size, resolutions
      b_.u16();            // pixel type
      m->pixel_size = b_.u16();
      m->component_count = b_.u16();
      b_.skip(2 + 4 + 4 + 4);  // component size, plane bytes, table, reserved
    }
    if (b_.failed()) return Fail("a pixel map header is damaged");
    if (m->bounds.empty() || m->row_bytes == 0) return Fail("a pixel map has no pixels");
    const int64_t width = int64_t(m->bounds.right) - m->bounds.left;
    if (m->direct) {
      if (m->pixel_size != 16 && m->pixel_size != 32)
        return Fail("a direct pixel map has a depth other than 16 or 32 bits");
      if (m->pixel_size == 32 && m->component_count != 3 && m->component_count != 4)
        return Fail("a 32-bit pixel map has neither 3 nor 4 components");
    } else if (m->pixmap) {
      if (m->pixel_size != 1 && m->pixel_size != 2 && m->pixel_size != 4 && m->pixel_size != 8)
        return Fail("an indexed pixel map has a depth other than 1, 2, 4 or 8 bits");
      b_.skip(4);  // seed
      const uint16_t flags = b_.u16();
      const int32_t entries = int32_t(b_.u16()) + 1;
      if (b_.failed() || entries > 256) return Fail("a colour table is damaged");
      m->colours.fill(0);
      for (int32_t i = 0; i < entries; ++i) {
        const uint16_t value = b_.u16();
        const uint32_t r = b_.u16() >> 8, g = b_.u16() >> 8, bl = b_.u16() >> 8;
        // A device table is indexed by position; others name their index.
        const size_t index = (flags & 0x8000) != 0 ? size_t(i) : size_t(value & 0xFF);
        m->colours[index] = r << 16 | g << 8 | bl;
      }
      if (b_.failed()) return Fail("a colour table is damaged");
    } else {
      // A bitmap: white background, black ink.
      m->pixel_size = 1;
      m->colours.fill(0);
      m->colours[0] = 0x00FFFFFFu;
    }
    if (width * m->pixel_size > int64_t(m->row_bytes) * 8)
      return Fail("a pixel map's rows are shorter than its width");
    m->source = b_.rect();
    m->destination = b_.rect();
    b_.u16();  // transfer mode: every mode draws as a copy here
    if (b_.failed()) return Fail("a pixel map header is damaged");
    return true;
  }

  // One row of the pixel data into `row` (width words, alpha in bits 24-31).
  bool ReadRow(const PixelMap& m, int32_t width, uint32_t* row) {
    const auto rb = size_t(m.row_bytes);
    const bool packed_32 = m.direct && m.pixel_size == 32 && (m.pack_type == 0 || m.pack_type == 4);
    const bool packed_16 = m.direct && m.pixel_size == 16 && (m.pack_type == 0 || m.pack_type == 3);
    const bool raw = rb < 8 || !m.packed || m.pack_type == 1;
    const uint8_t* src = nullptr;
    if (m.direct && m.pixel_size == 32 && m.pack_type == 2 && rb >= 8) {
      // Pad bytes dropped: three bytes a pixel, not counted.
      src = b_.take(size_t(width) * 3);
      if (src == nullptr) return Fail("the pixel data ends early");
      for (int32_t x = 0; x < width; ++x, src += 3)
        row[x] = uint32_t(src[0]) << 16 | uint32_t(src[1]) << 8 | src[2];
      return true;
    }
    if (m.direct && !raw && !packed_32 && !packed_16)
      return Fail("a direct pixel map has a pack type other than 1 to 4");
    size_t bytes = rb;
    if (packed_32 && !raw) bytes = size_t(m.component_count) * size_t(width);
    if (packed_16 && !raw) bytes = size_t(width) * 2;
    if (raw) {
      src = b_.take(rb);
      if (src == nullptr) return Fail("the pixel data ends early");
    } else {
      const size_t count = rb > 250 ? b_.u16() : b_.u8();
      src = b_.take(count);
      if (src == nullptr) return Fail("the pixel data ends early");
      unpacked_.resize(bytes);
      const bool ok = packed_16 ? unpack_words(src, count, unpacked_.data(), size_t(width))
                                : unpack_bits(src, count, unpacked_.data(), bytes) >= 0;
      if (!ok) return Fail("a packed row is damaged");
      src = unpacked_.data();
    }
    if (m.direct && m.pixel_size == 32) {
      const bool alpha = m.component_count == 4;
      if (raw) {
        for (int32_t x = 0; x < width; ++x) {
          const uint8_t* p = src + size_t(x) * 4;
          row[x] = (alpha ? uint32_t(p[0]) << 24 : 0u) | uint32_t(p[1]) << 16 |
                   uint32_t(p[2]) << 8 | p[3];
        }
      } else {
        const size_t w = size_t(width);
        const uint8_t* plane = src;
        const uint8_t* a = alpha ? plane : nullptr;
        if (alpha) plane += w;
        for (size_t x = 0; x < w; ++x)
          row[x] = (a != nullptr ? uint32_t(a[x]) << 24 : 0u) | uint32_t(plane[x]) << 16 |
                   uint32_t(plane[w + x]) << 8 | plane[2 * w + x];
      }
    } else if (m.direct) {
      for (int32_t x = 0; x < width; ++x) {
        const uint32_t v = LoadBE16(src + size_t(x) * 2);
        row[x] = five_to_eight((v >> 10) & 31) << 16 | five_to_eight((v >> 5) & 31) << 8 |
                 five_to_eight(v & 31);
      }
    } else {
      const int32_t bits = m.pixel_size;
      const uint32_t mask = (1u << bits) - 1;
      for (int32_t x = 0; x < width; ++x) {
        const int64_t bit = int64_t(x) * bits;
        const uint32_t v = (src[bit >> 3] >> (8 - bits - (bit & 7))) & mask;
        row[x] = m.colours[v];
      }
    }
    return true;
  }

  bool DrawPixels(uint16_t op) {
    PixelMap m;
    if (!ReadPixelMap(op, &m)) return false;
    Rect region = h_.bounds;
    if (op == 0x91 || op == 0x99 || op == 0x9B) {
      if (!read_region(b_, &region)) return Fail("a pixel map's mask region is damaged");
    }
    const int32_t rows = m.bounds.bottom - m.bounds.top;
    const int32_t width = m.bounds.right - m.bounds.left;
    // Every row takes at least a byte: a map taller than the data left is
    // damaged, and the buffer below is never larger than the data allows.
    if (size_t(rows) > b_.left()) return Fail("the pixel data ends early");
    try {
      pixels_.resize(size_t(rows) * size_t(width));
    } catch (const std::bad_alloc&) {
      return Fail("not enough memory for a pixel map");
    }
    for (int32_t r = 0; r < rows; ++r)
      if (!ReadRow(m, width, &pixels_[size_t(r) * size_t(width)])) return false;
    Blit(m, intersect(clip_, region));
    return true;
  }

  // The source rectangle drawn into the destination (scaled by nearest
  // pixel where their sizes differ), inside the clip and the image.
  void Blit(const PixelMap& m, const Rect& clip) {
    const Rect src = intersect(m.source, m.bounds);
    if (m.source.empty() || m.destination.empty() || src.empty()) return;
    const Rect& dst = m.destination;
    const Rect to = intersect(intersect(dst, clip), h_.bounds);
    if (to.empty()) return;
    const int64_t sh = int64_t(m.source.bottom) - m.source.top;
    const int64_t sw = int64_t(m.source.right) - m.source.left;
    const int64_t dh = int64_t(dst.bottom) - dst.top, dw = int64_t(dst.right) - dst.left;
    const int32_t width = m.bounds.right - m.bounds.left;
    const int32_t image_width = out_->width();
    for (int32_t y = to.top; y < to.bottom; ++y) {
      const int64_t sy = m.source.top + (int64_t(y) - dst.top) * sh / dh;
      if (sy < src.top || sy >= src.bottom) continue;
      const uint32_t* row = &pixels_[size_t(sy - m.bounds.top) * size_t(width)];
      uint8_t* o = &out_->argb[(size_t(y - h_.bounds.top) * size_t(image_width) +
                                size_t(to.left - h_.bounds.left)) *
                               4];
      for (int32_t x = to.left; x < to.right; ++x, o += 4) {
        const int64_t sx = m.source.left + (int64_t(x) - dst.left) * sw / dw;
        if (sx < src.left || sx >= src.right) continue;
        StoreBE32(o, row[sx - m.bounds.left]);
      }
    }
  }

  Bytes b_;
  const Header& h_;
  PictImage* out_;
  std::string* error_;
  Rect clip_;
  std::vector<uint32_t> pixels_;
  std::vector<uint8_t> unpacked_;
};

}  // namespace pict_decode_detail

bool read_pict_header(const uint8_t* data, size_t size, PictHeader* header) {
  pict_decode_detail::Header h;
  if (data == nullptr || !pict_decode_detail::parse_header(data, size, &h)) return false;
  header->start = h.start;
  header->version = h.version;
  header->extended = h.extended;
  header->top = h.bounds.top;
  header->left = h.bounds.left;
  header->bottom = h.bounds.bottom;
  header->right = h.bounds.right;
  header->h_resolution = h.h_resolution;
  return true;
}

bool decode_pict(const uint8_t* data, size_t size, int64_t max_pixels, PictImage* out,
                 std::string* error) {
  namespace d = pict_decode_detail;
  std::string ignored;
  if (error == nullptr) error = &ignored;
  *out = PictImage{};
  d::Header h;
  if (data == nullptr || !d::parse_header(data, size, &h)) {
    *error = "not a picture of version 1 or 2";
    return false;
  }
  const int64_t pixels = int64_t(h.bounds.bottom - h.bounds.top) * (h.bounds.right - h.bounds.left);
  if (pixels > max_pixels) {
    *error = "the picture is larger than a document can be";
    return false;
  }
  out->top = h.bounds.top;
  out->left = h.bounds.left;
  out->bottom = h.bounds.bottom;
  out->right = h.bounds.right;
  out->h_resolution = h.h_resolution;
  try {
    out->argb.resize(size_t(pixels) * 4);
  } catch (const std::bad_alloc&) {
    *out = PictImage{};
    *error = "not enough memory for the picture";
    return false;
  }
  for (size_t i = 0; i < size_t(pixels); ++i) StoreBE32(&out->argb[i * 4], d::kUndrawn);
  d::Decoder decoder(data, size, h, out, error);
  if (!decoder.Run()) {
    *out = PictImage{};
    return false;
  }
  return true;
}

}  // namespace bw::platform
