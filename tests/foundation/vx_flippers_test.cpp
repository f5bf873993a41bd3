#include "foundation/VXFlippers.h"
#include "platform/os/endian.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using bw::platform::FourCC;
using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::StoreBE16;
using Bytes = std::vector<uint8_t>;

Bytes Random(size_t n, uint32_t seed) {
  std::mt19937 g(seed);
  Bytes b(n);
  for (auto& x : b) x = uint8_t(g());
  return b;
}

uint16_t Host16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
uint32_t Host32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

uint32_t Code(const char* s) {
  return LoadBE32(s);
}

// Every type with a layout, plus one without.
std::vector<uint32_t> AllTypes() {
  std::vector<uint32_t> t(kResourceFlipperTypes, kResourceFlipperTypes + kFlipperTypeCount);
  t.push_back(FourCC("WRAP"));
  t.push_back(FourCC("ABCD"));
  return t;
}

}  // namespace

TEST(SwapPrimitives, ReverseFieldsInPlace) {
  uint8_t b[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  swap_short(b);
  EXPECT_EQ(b[0], 2);
  swap_long(b + 4);
  EXPECT_EQ(Bytes(b + 4, b + 8), (Bytes{8, 7, 6, 5}));
  uint8_t e[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  swap_extended(e);
  EXPECT_EQ(e[0], 12);
  EXPECT_EQ(e[11], 1);
  uint8_t d[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  swap_double(d);
  EXPECT_EQ(Bytes(d, d + 8), (Bytes{8, 7, 6, 5, 4, 3, 2, 1}));
  // A trailing partial word is left as it is.
  uint8_t w[7] = {1, 2, 3, 4, 5, 6, 7};
  swap_longs(w, 7);
  EXPECT_EQ(Bytes(w, w + 7), (Bytes{4, 3, 2, 1, 5, 6, 7}));
  uint8_t s[5] = {1, 2, 3, 4, 5};
  swap_shorts(s, 5);
  EXPECT_EQ(Bytes(s, s + 5), (Bytes{2, 1, 4, 3, 5}));
  uint8_t r[8] = {0, 1, 0, 2, 0, 3, 0, 4}, out[8];
  swap_rect_to(r, out);
  EXPECT_EQ(Bytes(out, out + 8), (Bytes{1, 0, 2, 0, 3, 0, 4, 0}));
  EXPECT_EQ(r[1], 1);  // source untouched
}

TEST(SwapPrimitives, ReturningFormsGiveHostValues) {
  uint8_t a[2] = {0xFF, 0xFE};
  EXPECT_EQ(swap_short_in_place(a), -2);
  uint8_t b[2] = {0xFF, 0xFE};
  EXPECT_EQ(swap_ushort_in_place(b), 0xFFFEu);
  uint8_t c[4] = {0, 0, 1, 2};
  EXPECT_EQ(swap_long_in_place(c), 0x102u);
  uint8_t f[4];
  bw::platform::StoreBEFloat(f, 1.5f);
  EXPECT_EQ(swap_float_in_place(f), 1.5f);
  uint8_t d[8];
  bw::platform::StoreBEDouble(d, -2.25);
  EXPECT_EQ(swap_double_in_place(d), -2.25);
  uint8_t i[8];
  bw::platform::StoreBE64(i, 0x0102030405060708ull);
  EXPECT_EQ(swap_int64_in_place(i), 0x0102030405060708ull);
}

TEST(FlipperTable, HoldsTheRegisteredTypesInOrder) {
  EXPECT_EQ(kResourceFlipperTypes[0], FourCC("nrct"));
  EXPECT_EQ(kResourceFlipperTypes[42], FourCC("SESP"));
  EXPECT_EQ(kResourceFlipperTypes[50], FourCC("SESP"));
  EXPECT_EQ(kResourceFlipperTypes[67], FourCC("STRK"));
  EXPECT_EQ(kResourceFlipperTypes[107], FourCC("ANOU"));
  EXPECT_EQ(kResourceFlipperTypes[108], 0u);
}

TEST(FlipProgramResource, StrokeRecordSizeFollowsTheLength) {
  struct Case {
    size_t len;
    int records, recordSize;
  } cases[] = {{66, 2, 32}, {58, 2, 28}};
  for (auto c : cases) {
    Bytes d(c.len);
    StoreBE16(d.data(), 2);
    for (size_t i = 2; i < c.len; ++i) d[i] = uint8_t(i);
    Bytes orig = d;
    EXPECT_EQ(FlipProgramResource(kFlipToHost, FourCC("STRK"), int32_t(c.len), d.data()), 1);
    EXPECT_EQ(Host16(d.data()), 2);
    for (int r = 0; r < c.records; ++r)
      for (int w = 0; w < c.recordSize / 4; ++w) {
        size_t o = 2 + size_t(r * c.recordSize + w * 4);
        EXPECT_EQ(Host32(&d[o]), LoadBE32(&orig[o])) << c.len << " @" << o;
      }
  }
  // A count matching neither byte order: only the count is swapped.
  Bytes d(66);
  StoreBE16(d.data(), 5);
  for (size_t i = 2; i < d.size(); ++i) d[i] = uint8_t(i);
  Bytes orig = d;
  FlipProgramResource(kFlipToHost, FourCC("STRK"), 66, d.data());
  EXPECT_EQ(Bytes(d.begin() + 2, d.end()), Bytes(orig.begin() + 2, orig.end()));
}

TEST(FlipProgramResource, PixelMapWordSizeFollowsTheRemainingBytes) {
  struct Case {
    size_t after;
    int wordBytes;  // 0: only the rectangle
  } cases[] = {{32, 4}, {16, 2}, {4, 0}};
  for (auto c : cases) {
    Bytes d(8 + c.after);
    StoreBE16(&d[0], 0);
    StoreBE16(&d[2], 0);
    StoreBE16(&d[4], 2);
    StoreBE16(&d[6], 4);
    for (size_t i = 8; i < d.size(); ++i) d[i] = uint8_t(i * 7);
    Bytes orig = d;
    FlipProgramResource(kFlipToHost, FourCC("Z7PC"), int32_t(d.size()), d.data());
    EXPECT_EQ(Host16(&d[4]), 2);
    EXPECT_EQ(Host16(&d[6]), 4);
    for (size_t o = 8; o < d.size(); o += 4) {
      uint32_t want = c.wordBytes == 4 ? LoadBE32(&orig[o])
                      : c.wordBytes == 2
                          ? (uint32_t(LoadBE16(&orig[o + 2])) << 16) | LoadBE16(&orig[o])
                          : Host32(&orig[o]);
      EXPECT_EQ(Host32(&d[o]), want) << c.after << " @" << o;
    }
  }
}

TEST(FlipProgramResource, PaletteLocationsNeedTheirHeaderAndRecords) {
  Bytes d33 = Random(33, 1), o33 = d33;
  FlipProgramResource(kFlipToHost, FourCC("PLOC"), 33, d33.data());
  EXPECT_EQ(d33, o33);

  Bytes d = Random(34 + 100, 2);
  StoreBE16(&d[2], 1);  // one 492-byte record does not fit
  Bytes orig = d;
  FlipProgramResource(kFlipToHost, FourCC("PLOC"), int32_t(d.size()), d.data());
  EXPECT_EQ(Host16(&d[2]), 1);
  EXPECT_NE(Bytes(d.begin(), d.begin() + 34), Bytes(orig.begin(), orig.begin() + 34));
  EXPECT_EQ(Bytes(d.begin() + 34, d.end()), Bytes(orig.begin() + 34, orig.end()));
}

TEST(FlipProgramResource, UnknownTypeChangesNothing) {
  Bytes d = Random(64, 3), orig = d;
  EXPECT_EQ(FlipProgramResource(kFlipToHost, FourCC("ABCD"), 64, d.data()), 1);
  EXPECT_EQ(d, orig);
  EXPECT_EQ(flip_resource_by_type_index(kFlipToHost, 200, 64, d.data()), 1);
  EXPECT_EQ(d, orig);
}

TEST(FlipProgramResource, ByTypeIndexUsesTheTable) {
  Bytes a(8, 0), b;
  StoreBE16(&a[0], 0x1234);
  b = a;
  flip_resource_by_type_index(kFlipToHost, 76, 8, a.data());  // 'PRTS': 16:0
  FlipProgramResource(kFlipToHost, FourCC("PRTS"), 8, b.data());
  EXPECT_EQ(a, b);
  EXPECT_EQ(Host16(&a[0]), 0x1234);
}

// Reading then writing must give back the stored bytes for every type, and a
// layout must swap each byte at most once.
TEST(FlipProgramResource, ToHostThenBackRestoresEveryType) {
  for (size_t len : {0u, 1u, 7u, 34u, 66u, 200u, 708u, 2000u, 6420u, 8000u}) {
    for (uint32_t type : AllTypes()) {
      Bytes d = Random(len, type ^ uint32_t(len)), orig = d;
      FlipProgramResource(kFlipToHost, type, int32_t(len), d.data());
      FlipProgramResource(kFlipToBigEndian, type, int32_t(len), d.data());
      EXPECT_EQ(d, orig) << std::hex << type << std::dec << " len " << len;
    }
  }
}

TEST(FlipProgramResource, FixedLayoutsAreTheirOwnInverse) {
  for (const char* t : {"QZVG", "PTRP", "NEWP", "IPAR", "WEAV", "SHPF", "PGFL", "BLSE", "LIPR",
                        "GGPS", "LGPS", "UPPS", "GRST", "P5LB", "PPIC"}) {
    Bytes d = Random(6420, Code(t)), orig = d;
    FlipProgramResource(kFlipToHost, Code(t), 6420, d.data());
    EXPECT_NE(d, orig) << t;
    FlipProgramResource(kFlipToHost, Code(t), 6420, d.data());
    EXPECT_EQ(d, orig) << t;
  }
}

// The separation resources lie in the machine's own order: loading them
// must not turn their integers and reals around.
TEST(FlipProgramResource, SeparationResourcesAreLeftAsTheyLie) {
  for (const char* t : {"QZEP", "QZMX"}) {
    Bytes d = Random(6420, Code(t)), orig = d;
    FlipProgramResource(kFlipToHost, Code(t), 6420, d.data());
    EXPECT_EQ(d, orig) << t;
  }
}

TEST(FlipProgramResource, IparFieldAt292ReachesHostOrder) {
  Bytes d(348, 0);
  bw::platform::StoreBE32(&d[292], 0x01020304);
  FlipProgramResource(kFlipToHost, FourCC("IPAR"), 348, d.data());
  EXPECT_EQ(Host32(&d[292]), 0x01020304u);
}

// Short resources are flipped only as far as their fields fit; nothing past
// the end is touched (the sanitizer sees every byte of an exact-size buffer).
TEST(FlipProgramResource, ShortDataIsNeverOverrun) {
  for (uint32_t type : AllTypes()) {
    for (size_t len = 1; len < 80; ++len) {
      Bytes d = Random(len, uint32_t(len));
      if (len >= 2) StoreBE16(d.data(), 0x7FFF);
      FlipProgramResource(kFlipToHost, type, int32_t(len), d.data());
      FlipProgramResource(kFlipToBigEndian, type, int32_t(len), d.data());
    }
  }
  // 'PTRP' shorter than its 708-byte layout: the fields that fit are flipped.
  Bytes p(100, 0);
  StoreBE16(&p[68], 0x0102);
  FlipProgramResource(kFlipToHost, FourCC("PTRP"), 100, p.data());
  EXPECT_EQ(Host16(&p[68]), 0x0102);
}

TEST(ResourceFlipperRegistry, RunsTheInstalledFlipperPerDirection) {
  ResetResourceFlippers();
  uint8_t d[4] = {0, 0, 0, 5};
  EXPECT_FALSE(RunResourceFlipper(FourCC("LONG"), 128, d, 4, false));
  InstallResourceFlippers();
  EXPECT_TRUE(RunResourceFlipper(FourCC("LONG"), 128, d, 4, false));
  EXPECT_EQ(Host32(d), 5u);
  EXPECT_TRUE(RunResourceFlipper(FourCC("LONG"), 128, d, 4, true));
  EXPECT_EQ(LoadBE32(d), 5u);
  EXPECT_FALSE(RunResourceFlipper(FourCC("WRAP"), 128, d, 4, false));  // not registered
  EXPECT_NE(InstallResourceFlipper(kResourceFlipperDomain, FourCC("XXXX"), nullptr, nullptr), 0);
  ResetResourceFlippers();
}
