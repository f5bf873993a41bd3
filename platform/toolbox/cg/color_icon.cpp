// The colour icon resource ('cicn'), read field by field from its
// big-endian bytes (never cast to a record): a pixel map header, the mask
// and one-bit bitmap headers, the icon data handle, then the mask bits, the
// bitmap bits, the colour table and the indexed pixels. Only indexed pixel
// maps of 1, 2, 4 or 8 bits are drawn; a mask bit of 0 leaves a pixel
// transparent.
#include <algorithm>

#include "platform/toolbox/cg/picture_codecs.h"

namespace bw::platform::cg {

namespace color_icon_detail {

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool ok = true;
  uint32_t u16() {
    if (at + 2 > size) return fail();
    const uint32_t v = uint32_t(data[at]) << 8 | data[at + 1];
    at += 2;
    return v;
  }
  int32_t s16() { return int16_t(uint16_t(u16())); }
  uint32_t u32() {
    const uint32_t hi = u16();
    return hi << 16 | u16();
  }
  void skip(size_t n) {
    if (at + n > size) {
      fail();
      return;
    }
    at += n;
  }
  uint32_t fail() {
    ok = false;
    at = size;
    return 0;
  }
};

struct Bounds {
  int32_t top, left, bottom, right;
  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
};

Bounds read_bounds(Reader& r) {
  Bounds b{};
  b.top = r.s16();
  b.left = r.s16();
  b.bottom = r.s16();
  b.right = r.s16();
  return b;
}

// The row of `bits`-bit samples: sample x of a row starting at `row`.
uint32_t sample(const uint8_t* row, int32_t x, int32_t bits) {
  const int32_t bit = x * bits;
  const uint32_t byte = row[bit / 8];
  const int32_t shift = 8 - bits - bit % 8;
  return (byte >> shift) & ((1u << bits) - 1u);
}

}  // namespace color_icon_detail

namespace cid = color_icon_detail;

ArgbImage DecodeColorIconBytes(const uint8_t* data, size_t size) {
  if (data == nullptr) return {};
  cid::Reader r{data, size};
  r.skip(4);  // base address
  const uint32_t pix_row_bytes = r.u16() & 0x3FFF;
  const cid::Bounds bounds = cid::read_bounds(r);
  r.skip(2 + 2 + 4 + 4 + 4 + 2);  // version, pack type and size, resolutions, pixel type
  const int32_t pixel_size = int32_t(r.u16());
  r.skip(2 + 2 + 4 + 4 + 4);  // components, plane bytes, table and reserved handles
  r.skip(4);
  const uint32_t mask_row_bytes = r.u16();
  r.skip(8);
  r.skip(4);
  const uint32_t bitmap_row_bytes = r.u16();
  r.skip(8);
  r.skip(4);  // icon data handle
  const int32_t w = bounds.width(), h = bounds.height();
  if (!r.ok || w < 1 || h < 1 || uint32_t(w) > kMaxPictureSide || uint32_t(h) > kMaxPictureSide ||
      (pixel_size != 1 && pixel_size != 2 && pixel_size != 4 && pixel_size != 8) ||
      mask_row_bytes * 8 < uint32_t(w) || pix_row_bytes * 8 < uint32_t(w) * uint32_t(pixel_size))
    return {};
  const size_t mask_at = r.at;
  r.skip(size_t(mask_row_bytes) * size_t(h));
  r.skip(size_t(bitmap_row_bytes) * size_t(h));
  r.skip(4 + 2);  // the table's seed and flags
  const uint32_t entries = r.u16() + 1;
  uint32_t table[256] = {};
  for (uint32_t i = 0; i < entries && r.ok; ++i) {
    const uint32_t value = r.u16();
    const uint32_t red = r.u16() >> 8, green = r.u16() >> 8, blue = r.u16() >> 8;
    if (value < 256) table[value] = 0xFF000000u | red << 16 | green << 8 | blue;
  }
  const size_t pixels_at = r.at;
  r.skip(size_t(pix_row_bytes) * size_t(h));
  if (!r.ok) return {};
  ArgbImage image = MakeArgbImage(w, h);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* mask_row = data + mask_at + size_t(y) * mask_row_bytes;
    const uint8_t* pixel_row = data + pixels_at + size_t(y) * pix_row_bytes;
    for (int32_t x = 0; x < w; ++x)
      if (cid::sample(mask_row, x, 1) != 0)
        image.pixels[size_t(y) * size_t(w) + size_t(x)] =
            table[cid::sample(pixel_row, x, pixel_size)];
  }
  return image;
}

}  // namespace bw::platform::cg
