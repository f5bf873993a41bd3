// The picture decoder over hand-built pictures: what each pixel-map kind
// draws, the opcodes it steps over, and the damaged pictures it refuses
// without reading or writing outside its buffers.
#include "app/quickdraw/PictDecode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/endian.h"
#include "platform/os/packbits.h"

namespace pict_decode_test {
namespace {

namespace bp = bw::platform;

// A picture under construction: the file header, the size word and frame,
// then the opcodes.
class Pict {
 public:
  explicit Pict(int version, int top = 0, int left = 0, int bottom = 2, int right = 3,
                bool file_header = true)
      : v2_(version == 2) {
    if (file_header) b_.assign(512, 0);
    start_ = b_.size();
    U16(0);
    Rect(top, left, bottom, right);
    if (v2_) {
      U16(0x0011);
      U16(0x02FF);
    } else {
      U8(0x11);
      U8(0x01);
    }
  }
  Pict& U8(int v) {
    b_.push_back(uint8_t(v));
    return *this;
  }
  Pict& U16(int v) {
    U8(v >> 8);
    return U8(v);
  }
  Pict& U32(uint32_t v) {
    U16(int(v >> 16));
    return U16(int(v & 0xFFFF));
  }
  Pict& Rect(int top, int left, int bottom, int right) {
    return U16(top).U16(left).U16(bottom).U16(right);
  }
  Pict& Bytes(const std::vector<uint8_t>& bytes) {
    b_.insert(b_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // An opcode, word-aligned in version 2.
  Pict& Op(int op) {
    if (!v2_) return U8(op);
    if (((b_.size() - start_) & 1) != 0) U8(0);
    return U16(op);
  }
  // The extended version 2 header.
  Pict& Extended(int32_t resolution, int bottom, int right) {
    Op(0x0C00).U16(0xFFFE).U16(0).U32(uint32_t(resolution)).U32(uint32_t(resolution));
    return Rect(0, 0, bottom, right).U32(0);
  }
  // A pixel map's header after the row bytes and bounds.
  Pict& PixMap(int pack_type, int pixel_type, int pixel_size, int components, int component_size) {
    U16(0).U16(pack_type).U32(0).U32(72 << 16).U32(72 << 16);
    return U16(pixel_type).U16(pixel_size).U16(components).U16(component_size).U32(0).U32(0).U32(0);
  }
  Pict& End() { return Op(0x00FF); }
  std::vector<uint8_t>& bytes() { return b_; }

 private:
  std::vector<uint8_t> b_;
  size_t start_ = 0;
  bool v2_;
};

// A DirectBitsRect of rows x width over (0, 0, rows, width).
Pict& Direct(Pict& p, int rows, int width, int pack_type, int pixel_size, int components) {
  p.Op(0x009A).U32(0xFF).U16(0x8000 | (pixel_size / 8 * width)).Rect(0, 0, rows, width);
  p.PixMap(pack_type, 16, pixel_size, components, pixel_size == 16 ? 5 : 8);
  return p.Rect(0, 0, rows, width).Rect(0, 0, rows, width).U16(0);
}

std::vector<uint32_t> Words(const bp::PictImage& image) {
  std::vector<uint32_t> w(image.argb.size() / 4);
  for (size_t i = 0; i < w.size(); ++i) w[i] = bp::LoadBE32(&image.argb[i * 4]);
  return w;
}

bp::PictImage Decode(std::vector<uint8_t>& bytes, std::string* why = nullptr) {
  bp::PictImage image;
  std::string error;
  const bool ok = bp::decode_pict(bytes.data(), bytes.size(), 1 << 20, &image, &error);
  if (why != nullptr) *why = ok ? "" : error;
  EXPECT_EQ(ok, why == nullptr) << error;
  return image;
}

// A packed row: its count (one byte below 251 row bytes) and the PackBits
// of `row`.
std::vector<uint8_t> Packed(const std::vector<uint8_t>& row) {
  std::vector<uint8_t> out(bp::packed_bits_bound(row.size()) + 1);
  const size_t n = bp::pack_bits(row.data(), row.size(), out.data() + 1);
  out[0] = uint8_t(n);
  out.resize(n + 1);
  return out;
}

TEST(PictDecode, DirectPixelMapsOfEveryPackType) {
  // Two rows of three pixels each way: pack type 4 with alpha, 4 without
  // (alpha 0), 1 (raw words), 2 (pad bytes dropped) and 3 (16-bit runs).
  const std::vector<uint32_t> want = {0x11A0B0C0u, 0x22A1B1C1u, 0x33A2B2C2u,
                                      0x44000000u, 0x55FFFFFFu, 0x66102030u};
  auto planes = [&want](int row, bool alpha) {
    std::vector<uint8_t> out;
    for (int shift = alpha ? 24 : 16; shift >= 0; shift -= 8)
      for (int x = 0; x < 3; ++x) out.push_back(uint8_t(want[size_t(row * 3 + x)] >> shift));
    return out;
  };
  {
    Pict p(2);
    Direct(p, 2, 3, 4, 32, 4);
    p.Bytes(Packed(planes(0, true))).Bytes(Packed(planes(1, true))).End();
    EXPECT_EQ(Words(Decode(p.bytes())), want);
  }
  {
    Pict p(2);
    Direct(p, 2, 3, 4, 32, 3);
    p.Bytes(Packed(planes(0, false))).Bytes(Packed(planes(1, false))).End();
    const std::vector<uint32_t> got = Words(Decode(p.bytes()));
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i] & 0x00FFFFFFu) << i;
  }
  {
    Pict p(2);
    Direct(p, 2, 3, 1, 32, 3);
    for (const uint32_t v : want) p.U32(v);
    p.End();
    const std::vector<uint32_t> got = Words(Decode(p.bytes()));
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i] & 0x00FFFFFFu) << i;
  }
  {
    Pict p(2);
    Direct(p, 2, 3, 2, 32, 3);
    for (const uint32_t v : want) p.U8(int(v >> 16)).U8(int(v >> 8)).U8(int(v));
    p.End();
    const std::vector<uint32_t> got = Words(Decode(p.bytes()));
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i] & 0x00FFFFFFu) << i;
  }
  {
    // 16 bits, four pixels a row (row bytes 8, so packed): a run of four
    // 0x7C00 (red 31 -> 255), then literals 0x001F, 0x03E0, 0x0421, 0.
    Pict p(2, 0, 0, 2, 4);
    Direct(p, 2, 4, 3, 16, 3);
    p.Bytes({3, 0xFD, 0x7C, 0x00});
    p.Bytes({9, 0x03, 0x00, 0x1F, 0x03, 0xE0, 0x04, 0x21, 0x00, 0x00}).End();
    EXPECT_EQ(Words(Decode(p.bytes())),
              (std::vector<uint32_t>{0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0x0000FF, 0x00FF00,
                                     0x080808, 0}));
  }
}

TEST(PictDecode, IndexedMapsBitmapsAndTheExtendedHeader) {
  // Version 2, extended header at 144 dpi: the natural bounds are the source
  // rectangle (2 x 3), not the 72-dpi frame (1 x 1); an 8-bit PackBitsRect
  // with a two-entry table, one row drawn at row 1 only.
  Pict p(2, 0, 0, 1, 1);
  p.Extended(144 << 16, 2, 3).Op(0x001E).Op(0x00A1).U16(100).U16(3).Bytes({1, 2, 3});
  p.Op(0x001A).U16(0xFFFF).U16(0).U16(0);
  p.Op(0x0098).U16(0x8000 | 8).Rect(0, 0, 1, 3).PixMap(0, 0, 8, 1, 8);
  p.U32(0).U16(0).U16(1).U16(0).U16(0x1200).U16(0x3400).U16(0x5600);
  p.U16(1).U16(0xFF00).U16(0xEE00).U16(0xDD00);
  p.Rect(0, 0, 1, 3).Rect(1, 0, 2, 3).U16(0);
  p.Bytes(Packed({0, 1, 5, 0, 0, 0, 0, 0})).End();
  bp::PictImage image = Decode(p.bytes());
  EXPECT_EQ(image.height(), 2);
  EXPECT_EQ(image.width(), 3);
  EXPECT_EQ(image.h_resolution, 144 << 16);
  // Row 0 was not drawn; index 5 is not in the table (black).
  EXPECT_EQ(Words(image),
            (std::vector<uint32_t>{0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x123456, 0xFFEEDD, 0}));

  // Version 1 without a file header: an unpacked 1-bit BitsRect (ink
  // black), then a PackBitsRgn drawn through its region's rectangle.
  Pict v1(1, 0, 0, 2, 3, false);
  v1.Op(0xA0).U16(5).Op(0x90).U16(2).Rect(0, 0, 2, 3).Rect(0, 0, 2, 3).Rect(0, 0, 2, 3).U16(0);
  v1.Bytes({0xA0, 0, 0x40, 0});
  v1.Op(0x99).U16(2).Rect(0, 0, 1, 3).Rect(0, 0, 1, 3).Rect(1, 0, 2, 3).U16(0);
  v1.U16(10).Rect(1, 2, 2, 3).Bytes({0xE0, 0}).End();
  bp::PictHeader header;
  ASSERT_TRUE(bp::read_pict_header(v1.bytes().data(), v1.bytes().size(), &header));
  EXPECT_EQ(header.version, 1);
  EXPECT_EQ(header.start, 0u);
  EXPECT_EQ(Words(Decode(v1.bytes())), (std::vector<uint32_t>{0, 0x00FFFFFF, 0, 0x00FFFFFF, 0, 0}));
}

TEST(PictDecode, ScalesToTheDestinationInsideTheClip) {
  // One pixel map of 1 x 2 stretched over 2 x 4, clipped to columns 1-3.
  Pict p(2, 0, 0, 2, 4);
  p.Op(0x0001).U16(10).Rect(0, 1, 2, 3);
  p.Op(0x009A).U32(0xFF).U16(0x8000 | 8).Rect(0, 0, 1, 2).PixMap(1, 16, 32, 3, 8);
  p.Rect(0, 0, 1, 2).Rect(0, 0, 2, 4).U16(0).U32(0x00000001).U32(0x00000002).End();
  EXPECT_EQ(Words(Decode(p.bytes())),
            (std::vector<uint32_t>{0x00FFFFFF, 1, 2, 0x00FFFFFF, 0x00FFFFFF, 1, 2, 0x00FFFFFF}));
}

TEST(PictDecode, RefusesDamagedAndUnsupportedPictures) {
  auto base = [] {
    Pict p(2);
    return p;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;  // a part of the error
  };
  std::vector<Case> cases;
  {
    Pict p = base();
    Direct(p, 2, 3, 4, 32, 4);
    p.Bytes({200, 1, 2});  // a count past the end
    cases.push_back({"count past the end", p.bytes(), "ends early"});
  }
  {
    Pict p = base();
    Direct(p, 2, 3, 4, 32, 4);
    p.Bytes({2, 0x05, 1, 2}).Bytes({2, 0x05, 1, 2}).End();  // runs past the row's data
    cases.push_back({"damaged packed row", p.bytes(), "packed row"});
  }
  {
    Pict p = base();
    p.Op(0x009A).U32(0xFF).U16(0x8000 | 4).Rect(0, 0, 1, 3).PixMap(4, 16, 32, 4, 8);
    p.Rect(0, 0, 1, 3).Rect(0, 0, 1, 3).U16(0).Bytes({0, 0, 0, 0}).End();
    cases.push_back({"rows shorter than the width", p.bytes(), "shorter than its width"});
  }
  {
    Pict p = base();
    Direct(p, 30000, 3, 4, 32, 4);
    p.End();
    cases.push_back({"taller than the data", p.bytes(), "ends early"});
  }
  {
    Pict p = base();
    p.Op(0x0098).U16(0x8000 | 8).Rect(0, 0, 1, 3).PixMap(0, 0, 8, 1, 8);
    p.U32(0).U16(0).U16(300);
    cases.push_back({"colour table too long", p.bytes(), "colour table"});
  }
  {
    Pict p = base();
    p.Op(0x0012).U16(1).End();
    cases.push_back({"pixel pattern", p.bytes(), "0x0012"});
  }
  {
    Pict p = base();
    p.Op(0x00A1).U16(1).U16(4000);
    cases.push_back({"comment past the end", p.bytes(), "inside an opcode"});
  }
  {
    Pict p = base();
    Direct(p, 2, 3, 4, 32, 4);
    cases.push_back({"no end opcode", p.bytes(), "ends early"});
  }
  {
    Pict p = base();
    Direct(p, 1, 2, 3, 32, 3);
    p.Bytes({0, 0, 0, 0, 0, 0, 0, 0}).End();
    cases.push_back({"pack type 3 at 32 bits", p.bytes(), "pack type"});
  }
  cases.push_back({"not a picture", std::vector<uint8_t>(600, 0), "not a picture"});
  for (Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::string why;
    const bp::PictImage image = Decode(k.bytes, &why);
    EXPECT_NE(why.find(k.reason), std::string::npos) << why;
    EXPECT_TRUE(image.argb.empty());
  }
  // Larger than the caller allows.
  Pict big(2, 0, 0, 2000, 2000);
  big.End();
  bp::PictImage image;
  std::string why;
  EXPECT_FALSE(bp::decode_pict(big.bytes().data(), big.bytes().size(), 1000, &image, &why));
  EXPECT_NE(why.find("larger"), std::string::npos);
}

// Every prefix of a sound picture is refused or drawn, never read past.
TEST(PictDecode, EveryTruncationIsRefused) {
  Pict p(2);
  p.Extended(72 << 16, 2, 3);
  Direct(p, 2, 3, 4, 32, 4);
  const std::vector<uint8_t> row = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  p.Bytes(Packed(row)).Bytes(Packed(row)).End();
  const std::vector<uint8_t>& whole = p.bytes();
  for (size_t n = 0; n < whole.size(); ++n) {
    // A copy of exactly n bytes, so that the sanitizer sees any overrun.
    std::vector<uint8_t> prefix(whole.begin(), whole.begin() + std::ptrdiff_t(n));
    bp::PictImage image;
    EXPECT_FALSE(bp::decode_pict(prefix.data(), prefix.size(), 1 << 20, &image, nullptr)) << n;
  }
  bp::PictImage image;
  EXPECT_TRUE(bp::decode_pict(whole.data(), whole.size(), 1 << 20, &image, nullptr));
}

}  // namespace
}  // namespace pict_decode_test
