#include "foundation/VXFontResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "support/test_env.h"

namespace {

using Blob = std::vector<uint8_t>;

void Put16(Blob& b, uint32_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
void Put32(Blob& b, uint32_t v) {
  Put16(b, v >> 16);
  Put16(b, v & 0xFFFF);
}
void Set16(Blob& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v >> 8);
  b[at + 1] = uint8_t(v);
}
uint32_t Tag(const char* t) {
  return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 |
         uint32_t(uint8_t(t[2])) << 8 | uint8_t(t[3]);
}

// An 'sfnt' made of the given tables, in tag order.
Blob BuildSfnt(const std::map<std::string, Blob>& tables) {
  Blob out;
  Put32(out, 0x00010000);
  Put16(out, uint32_t(tables.size()));
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, 0);
  uint32_t offset = 12 + 16 * uint32_t(tables.size());
  for (const auto& [tag, data] : tables) {
    Put32(out, Tag(tag.c_str()));
    Put32(out, 0xC0FFEE);
    Put32(out, offset);
    Put32(out, uint32_t(data.size()));
    offset += (uint32_t(data.size()) + 3) & ~3u;
  }
  for (const auto& [tag, data] : tables) {
    out.insert(out.end(), data.begin(), data.end());
    while (out.size() % 4) out.push_back(0);
  }
  return out;
}

struct NameRecord {
  uint16_t platform, encoding, language, id;
  std::string text;
};

Blob BuildNameTable(const std::vector<NameRecord>& records) {
  Blob t;
  Put16(t, 0);
  Put16(t, uint32_t(records.size()));
  Put16(t, 6 + 12 * uint32_t(records.size()));
  std::string storage;
  for (const NameRecord& r : records) {
    Put16(t, r.platform);
    Put16(t, r.encoding);
    Put16(t, r.language);
    Put16(t, r.id);
    Put16(t, uint32_t(r.text.size()));
    Put16(t, uint32_t(storage.size()));
    storage += r.text;
  }
  t.insert(t.end(), storage.begin(), storage.end());
  return t;
}

TVXSfntFont Loaded(const Blob& b) {
  TVXSfntFont f;
  f.data = b.data();
  f.size = uint32_t(b.size());
  return f;
}

// The same bytes read range by range, counting the reads.
TVXSfntFont Unloaded(const Blob& b, int* reads = nullptr, bool fail = false) {
  TVXSfntFont f;
  f.read = [&b, reads, fail](uint32_t offset, uint32_t length, uint8_t* out) {
    if (reads) ++*reads;
    if (fail || offset > b.size() || length > b.size() - offset) return false;
    std::memcpy(out, b.data() + offset, length);
    return true;
  };
  return f;
}

TEST(SfntNames, MatchingRecordIsCopiedInBothAccessModes) {
  const Blob font = BuildSfnt({{"name", BuildNameTable({{3, 1, 1033, 4, "wide"},
                                                        {1, 0, 0, 1, "Family"},
                                                        {1, 0, 0, 4, "Family Bold"}})},
                               {"head", Blob(54, 0)}});
  for (bool loaded : {true, false}) {
    const TVXSfntFont f = loaded ? Loaded(font) : Unloaded(font);
    char buffer[64] = {};
    uint16_t length = 0;
    ASSERT_EQ(GetSfntName(f, loaded, 4, 1, 0, -1, 255, reinterpret_cast<uint8_t*>(buffer), length),
              0);
    EXPECT_EQ(length, 11);
    EXPECT_STREQ(buffer, "Family Bold");
    // -1 matches any platform: the first record with the id wins.
    ASSERT_EQ(GetSfntName(f, loaded, 4, -1, -1, -1, 255, nullptr, length), 0);
    EXPECT_EQ(length, 4);
  }
}

TEST(SfntNames, OnlyPlatformThreeRecordsGiveNoMatch) {
  const Blob font = BuildSfnt({{"name", BuildNameTable({{3, 1, 1033, 4, "F"}})}});
  uint8_t buffer[8] = {0xAA, 0xAA};
  uint16_t length = 77;
  EXPECT_EQ(GetSfntName(Loaded(font), true, 4, 1, 0, -1, 255, buffer, length), kSfntNoMatchingName);
  EXPECT_EQ(buffer[0], 0xAA);
  EXPECT_EQ(length, 77);
}

TEST(SfntNames, LongNameIsCutAtTheMaximumButReportsItsLength) {
  const std::string longName(300, 'n');
  const Blob font = BuildSfnt({{"name", BuildNameTable({{1, 0, 0, 4, longName}})}});
  std::vector<uint8_t> buffer(400, 0xEE);
  uint16_t length = 0;
  ASSERT_EQ(GetSfntName(Unloaded(font), false, 4, 1, 0, -1, 255, buffer.data(), length), 0);
  EXPECT_EQ(length, 300);
  EXPECT_EQ(buffer[254], 'n');
  EXPECT_EQ(buffer[255], 0xEE);
}

TEST(SfntNames, MissingTablesAndBrokenDataAreReported) {
  uint16_t length = 0;
  const Blob noName = BuildSfnt({{"head", Blob(54, 0)}});
  EXPECT_EQ(GetSfntName(Loaded(noName), true, 4, 1, 0, -1, 255, nullptr, length), kSfntNoNameTable);
  EXPECT_EQ(GetSfntName(Unloaded(noName), false, 4, 1, 0, -1, 255, nullptr, length),
            kSfntNoNameTable);

  const Blob font = BuildSfnt({{"name", BuildNameTable({{1, 0, 0, 4, "Name"}})}});
  EXPECT_EQ(GetSfntName(Unloaded(font, nullptr, true), false, 4, 1, 0, -1, 255, nullptr, length),
            kSfntReadFailed);

  // A record whose text lies past the end of the table.
  Blob table = BuildNameTable({{1, 0, 0, 4, "Name"}});
  Set16(table, 6 + 10, 500);
  Blob bad = BuildSfnt({{"name", table}});
  EXPECT_EQ(GetSfntName(Loaded(bad), true, 4, 1, 0, -1, 255, nullptr, length), kSfntReadFailed);

  // A record count reaching past the table.
  table = BuildNameTable({{1, 0, 0, 1, "Name"}});
  Set16(table, 2, 1000);
  bad = BuildSfnt({{"name", table}});
  EXPECT_EQ(GetSfntName(Loaded(bad), true, 4, 1, 0, -1, 255, nullptr, length), kSfntReadFailed);
}

TEST(SfntTables, EntriesOutsideTheDataAreAbsent) {
  Blob font = BuildSfnt({{"name", Blob(8, 0)}});
  TVXSfntTableEntry e = FindSfntTableEntry(Loaded(font), Tag("name"));
  EXPECT_EQ(e.offset, 28);
  EXPECT_EQ(e.length, 8);
  EXPECT_EQ(e.checksum, 0xC0FFEE);
  EXPECT_EQ(FindSfntTableEntry(Loaded(font), Tag("glyf")).offset, -1);
  // Length running past the end.
  font[12 + 12] = 0x7F;
  EXPECT_EQ(FindSfntTableEntry(Loaded(font), Tag("name")).offset, -1);
  EXPECT_EQ(FindSfntTable(Loaded(font), Tag("name")), nullptr);
  // A table count larger than the directory.
  Blob tiny = BuildSfnt({});
  Set16(tiny, 4, 40);
  EXPECT_EQ(FindSfntTableEntry(Loaded(tiny), Tag("name")).offset, -1);
}

// A font of two glyphs: 1 a triangle, 2 a composite of glyph 1 moved by
// (100, 50); cmap format 0 maps 'A' to 1 and 'B' to 2.
struct GlyphFont {
  std::map<std::string, Blob> tables;

  GlyphFont() {
    Blob cmap;
    Put16(cmap, 0);
    Put16(cmap, 1);
    Put16(cmap, 1);  // platform 1
    Put16(cmap, 0);  // script 0
    Put32(cmap, 12);
    Put16(cmap, 0);  // format 0
    Put16(cmap, 262);
    Put16(cmap, 0);
    Blob map(256, 0);
    map['A'] = 1;
    map['B'] = 2;
    map['C'] = 3;
    cmap.insert(cmap.end(), map.begin(), map.end());
    tables["cmap"] = cmap;

    Blob head(54, 0);
    Set16(head, 18, 1000);  // units per em
    Set16(head, 50, 0);     // short offsets
    tables["head"] = head;
    Blob hhea(36, 0);
    Set16(hhea, 34, 2);  // two long metrics
    tables["hhea"] = hhea;
    Blob hmtx;
    Put16(hmtx, 500);
    Put16(hmtx, 0);
    Put16(hmtx, 600);
    Put16(hmtx, 10);
    Put16(hmtx, 20);  // glyph 2: bearing only
    Put16(hmtx, 30);  // glyph 3
    tables["hmtx"] = hmtx;

    Blob triangle;
    Put16(triangle, 1);  // one contour
    Put16(triangle, 10);
    Put16(triangle, 0);
    Put16(triangle, 500);
    Put16(triangle, 1000);
    Put16(triangle, 2);                                    // last point index
    Put16(triangle, 0);                                    // no instructions
    triangle.push_back(0x01 | 0x02 | 0x04 | 0x10 | 0x20);  // (10, 0): short positive x, y 0
    triangle.push_back(0x01 | 0x10 | 0x04 | 0x20);         // x same, short positive y
    triangle.push_back(0x01);                              // long x, long y
    triangle.push_back(10);                                // dx of point 0
    Put16(triangle, uint16_t(int16_t(490)));               // dx of point 2
    triangle.push_back(0);                                 // dy of point 0
    triangle.push_back(200);                               // dy of point 1
    Put16(triangle, uint16_t(int16_t(800)));               // dy of point 2
    while (triangle.size() % 2) triangle.push_back(0);

    Blob composite;
    Put16(composite, uint16_t(-1));
    Put16(composite, 0);
    Put16(composite, 0);
    Put16(composite, 0);
    Put16(composite, 0);
    Put16(composite, 0x0001 | 0x0002);  // word args, xy values, last component
    Put16(composite, 1);
    Put16(composite, 100);
    Put16(composite, 50);

    Blob self;  // a composite made of itself
    Put16(self, uint16_t(-1));
    for (int i = 0; i < 4; ++i) Put16(self, 0);
    Put16(self, 0x0003);
    Put16(self, 3);
    Put16(self, 0);
    Put16(self, 0);

    Blob glyf;
    std::vector<uint32_t> offsets{0, 0};
    glyf.insert(glyf.end(), triangle.begin(), triangle.end());
    offsets.push_back(uint32_t(glyf.size()));
    glyf.insert(glyf.end(), composite.begin(), composite.end());
    offsets.push_back(uint32_t(glyf.size()));
    glyf.insert(glyf.end(), self.begin(), self.end());
    offsets.push_back(uint32_t(glyf.size()));
    tables["glyf"] = glyf;
    Blob loca;
    for (uint32_t o : offsets) Put16(loca, o / 2);
    tables["loca"] = loca;
  }
  Blob Build() const { return BuildSfnt(tables); }
};

int32_t Em(int32_t units) {
  return int32_t((int64_t(units) * 65536 + 500) / 1000);
}

TEST(SfntGlyphs, SimpleGlyphInEmFractionsWithYNegated) {
  const Blob font = GlyphFont().Build();
  for (bool loaded : {true, false}) {
    TVXGlyphOutline o;
    ASSERT_EQ(GetSfntGlyphOutline(loaded ? Loaded(font) : Unloaded(font), loaded, 0, 'A', &o), 0);
    EXPECT_EQ(o.contourCount, 1);
    EXPECT_EQ(o.pointCount, 3);
    EXPECT_EQ(o.contourEnds, std::vector<uint16_t>{2});
    EXPECT_EQ(o.onCurve, (std::vector<uint8_t>{1, 1, 1}));
    // xMin 10 equals the side bearing 10: no shift.
    EXPECT_EQ(o.x, (std::vector<int32_t>{Em(10), Em(10), Em(500)}));
    EXPECT_EQ(o.y, (std::vector<int32_t>{0, -Em(200), -Em(1000)}));
    EXPECT_EQ(o.advanceWidth, Em(600));
    EXPECT_EQ(o.leftSideBearing, 10);
  }
}

TEST(SfntGlyphs, CompositeGlyphPlacesItsComponent) {
  const Blob font = GlyphFont().Build();
  TVXGlyphOutline o;
  ASSERT_EQ(GetSfntGlyphOutline(Loaded(font), true, 0, 'B', &o), 0);
  EXPECT_EQ(o.pointCount, 3);
  // Component points in font units (10, 0), (10, 200), (500, 1000) moved by
  // (100 + xMin 0 - bearing 20, 50).
  EXPECT_EQ(o.x, (std::vector<int32_t>{Em(90), Em(90), Em(580)}));
  EXPECT_EQ(o.y, (std::vector<int32_t>{-Em(50), -Em(250), -Em(1050)}));
  EXPECT_EQ(o.advanceWidth, Em(600));
  EXPECT_EQ(o.leftSideBearing, 20);
}

TEST(SfntGlyphs, BadFontsGiveErrors) {
  TVXGlyphOutline o;
  const Blob font = GlyphFont().Build();
  EXPECT_EQ(GetSfntGlyphOutline(Loaded(font), true, 0, 'C', &o), kGlyphBadData);  // cycle
  EXPECT_EQ(GetSfntGlyphOutline(Loaded(font), true, 1, 'A', &o), kGlyphNoCmap);   // no such script
  TVXGlyphOutline empty;
  EXPECT_EQ(GetSfntGlyphOutline(Loaded(font), true, 0, ' ', &empty), 0);  // glyph 0 has no outline
  EXPECT_EQ(empty.contourCount, 0);

  GlyphFont noHmtx;
  noHmtx.tables.erase("hmtx");
  EXPECT_EQ(GetSfntGlyphOutline(Loaded(noHmtx.Build()), true, 0, 'A', &o), kGlyphMissingTable);

  GlyphFont format4;
  Set16(format4.tables["cmap"], 12, 4);
  EXPECT_EQ(GetSfntGlyphOutline(Loaded(format4.Build()), true, 0, 'A', &o), kGlyphUnsupportedCmap);

  GlyphFont truncated;
  truncated.tables["glyf"].resize(16);
  EXPECT_EQ(GetSfntGlyphOutline(Loaded(truncated.Build()), true, 0, 'A', &o), kGlyphBadData);

  GlyphFont badLoca;
  Set16(badLoca.tables["loca"], 4, 0x7FFF);
  EXPECT_EQ(GetSfntGlyphOutline(Loaded(badLoca.Build()), true, 0, 'A', &o), kGlyphBadData);
}

TEST(SfntGlyphs, CmapPresence) {
  const Blob font = GlyphFont().Build();
  EXPECT_TRUE(HasSfntCmap(Loaded(font), true, 1, 0));
  EXPECT_TRUE(HasSfntCmap(Unloaded(font), false, -1, -1));
  EXPECT_FALSE(HasSfntCmap(Loaded(font), true, 3, -1));
}

TEST(SfntGlyphs, RealFontFile) {
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  if (!in) GTEST_SKIP() << "DejaVu Sans is not installed";
  const Blob font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  char name[256] = {};
  uint16_t length = 0;
  ASSERT_EQ(GetSfntName(Unloaded(font), false, 4, 1, 0, -1, 255, reinterpret_cast<uint8_t*>(name),
                        length),
            0);
  EXPECT_STREQ(name, "DejaVu Sans");
  TVXGlyphOutline o;
  ASSERT_EQ(GetSfntGlyphOutline(Loaded(font), true, 0, 'A', &o), 0);
  EXPECT_EQ(o.contourCount, 2);
  EXPECT_GT(o.pointCount, 6);
  for (int32_t y : o.y) EXPECT_LE(y, 0);  // the letter stands on the base line, y downwards
}

// A table whose directory entry lies about where it ends: the streamed
// reader never asks for (or allocates) more than the file holds, and both
// access modes give the same answer.
TEST(SfntTables, TablesAreBoundByTheFileInBothModes) {
  const Blob good = BuildSfnt({{"name", BuildNameTable({{1, 0, 0, 1, "Bad"}})}});
  const uint32_t entry = 12;  // the only directory entry
  struct Case {
    const char* what;
    uint32_t offset, length;  // 0xFFFFFFFF: as built
    int16_t result;
  } cases[] = {
      {"as built", 0xFFFFFFFF, 0xFFFFFFFF, 0},
      {"length far past the end", 0xFFFFFFFF, 0x60000000, kSfntNoNameTable},
      {"length one past the end", 0xFFFFFFFF, uint32_t(good.size()) - 27, kSfntNoNameTable},
      {"empty, at the end", uint32_t(good.size()), 0, kSfntReadFailed},  // found, too short
      {"empty, past the end", uint32_t(good.size()) + 1, 0, kSfntNoNameTable},
  };
  for (const Case& c : cases) {
    Blob font = good;
    if (c.offset != 0xFFFFFFFF) {
      Set16(font, entry + 8, c.offset >> 16);
      Set16(font, entry + 10, c.offset & 0xFFFF);
    }
    if (c.length != 0xFFFFFFFF) {
      Set16(font, entry + 12, c.length >> 16);
      Set16(font, entry + 14, c.length & 0xFFFF);
    }
    uint32_t largest = 0;
    TVXSfntFont streamed;
    streamed.read = [&](uint32_t offset, uint32_t length, uint8_t* out) {
      largest = std::max(largest, length);
      if (offset > font.size() || length > font.size() - offset) return false;
      if (length) std::memcpy(out, font.data() + offset, length);
      return true;
    };
    for (bool loaded : {true, false}) {
      uint8_t buffer[16] = {};
      uint16_t length = 0;
      EXPECT_EQ(
          GetSfntName(loaded ? Loaded(font) : streamed, loaded, 1, 1, 0, -1, 16, buffer, length),
          c.result)
          << c.what << (loaded ? " loaded" : " streamed");
    }
    EXPECT_LE(largest, font.size()) << c.what;
  }
}

namespace {

// `font` with its glyphs replaced by `glyphs` (glyph 0 first), addressed
// with long offsets.
Blob WithGlyphs(GlyphFont font, const std::vector<Blob>& glyphs) {
  Blob glyf, loca;
  for (const Blob& g : glyphs) {
    Put32(loca, uint32_t(glyf.size()));
    glyf.insert(glyf.end(), g.begin(), g.end());
    while (glyf.size() % 4) glyf.push_back(0);
  }
  Put32(loca, uint32_t(glyf.size()));
  font.tables["glyf"] = glyf;
  font.tables["loca"] = loca;
  Set16(font.tables["head"], 50, 1);
  // A bearing for every glyph past the two long metrics.
  font.tables["hmtx"].resize(8 + 2 * glyphs.size(), 0);
  return font.Build();
}

// A composite of `count` components, each glyph `component` moved by (dx, 0).
Blob Composite(uint16_t component, int count, int16_t dx = 0) {
  Blob g;
  Put16(g, uint16_t(-1));
  for (int i = 0; i < 4; ++i) Put16(g, 0);
  for (int i = 0; i < count; ++i) {
    Put16(g, 0x0003 | (i + 1 < count ? 0x0020 : 0));  // word xy offsets, more to come
    Put16(g, component);
    Put16(g, uint16_t(dx));
    Put16(g, 0);
  }
  return g;
}

}  // namespace

// Nesting within the depth limit can still ask for 6^16 component reads;
// the glyph's total work is bounded and it is refused quickly instead.
TEST(SfntGlyphs, CompositeWorkIsBounded) {
  std::vector<Blob> glyphs{Blob(), Blob()};  // 0: no outline, 1: unused
  for (uint16_t level = 0; level < 16; ++level)
    glyphs.push_back(Composite(level == 0 ? 0 : uint16_t(level + 1), 6));
  GlyphFont font;
  font.tables["cmap"][18 + 'D'] = uint8_t(glyphs.size() - 1);
  font.tables["cmap"][18 + 'E'] = 3;  // one level: 6 empty components
  const Blob bytes = WithGlyphs(font, glyphs);
  for (bool loaded : {true, false}) {
    TVXGlyphOutline o;
    const TVXSfntFont f = loaded ? Loaded(bytes) : Unloaded(bytes);
    EXPECT_EQ(GetSfntGlyphOutline(f, loaded, 0, 'D', &o), kGlyphBadData);
    EXPECT_EQ(GetSfntGlyphOutline(f, loaded, 0, 'E', &o), 0);
  }
}

// Coordinates summed from the largest deltas, moved again by a component
// offset, stay at the int32 limit instead of overflowing.
TEST(SfntGlyphs, CoordinatesNearTheLimitSaturate) {
  const uint32_t points = 65535;
  Blob wide;
  Put16(wide, 1);
  Put16(wide, 0x7FFF);  // xMin: with the bearing below, a start of 65,535
  for (int i = 0; i < 3; ++i) Put16(wide, 0);
  Put16(wide, points - 1);
  Put16(wide, 0);  // no instructions
  for (uint32_t left = points; left > 0;) {
    const uint32_t run = std::min<uint32_t>(left, 256);
    wide.push_back(0x01 | 0x08 | 0x20);  // long x, y unchanged, repeated
    wide.push_back(uint8_t(run - 1));
    left -= run;
  }
  for (uint32_t i = 0; i < points; ++i) Put16(wide, 0x7FFF);
  GlyphFont font;
  Set16(font.tables["hmtx"], 6, uint16_t(int16_t(-32768)));  // glyph 1's bearing
  font.tables["cmap"][18 + 'B'] = 2;
  Blob moved = Composite(1, 1, 0x7FFF);
  Set16(moved, 2, 0x7FFF);  // its xMin shifts the component further
  const Blob bytes = WithGlyphs(font, {Blob(), wide, moved});
  for (char c : {'A', 'B'}) {
    TVXGlyphOutline o;
    ASSERT_EQ(GetSfntGlyphOutline(Loaded(bytes), true, 0, uint16_t(c), &o), 0) << c;
    ASSERT_EQ(o.pointCount, int32_t(points)) << c;
    EXPECT_EQ(o.x.back(), std::numeric_limits<int32_t>::max()) << c;
  }
}

TEST(GlyphOutlineRecords, OffsetMoveAndScale) {
  TVXGlyphOutline o;
  NewGlyphOutline(o);
  o.x = {0x10000, 0x20000};
  o.y = {0, -0x10000};
  o.advanceWidth = 0x8000;
  OffsetGlyphOutline(o, 0x10000, 0x10000);
  EXPECT_EQ(o.x, (std::vector<int32_t>{0x20000, 0x30000}));
  MoveGlyphOutline(o, 0, 0);
  EXPECT_EQ(o.x, (std::vector<int32_t>{0, 0x10000}));
  EXPECT_EQ(o.y, (std::vector<int32_t>{0, -0x10000}));
  ScaleGlyphOutline(o, 0x20000, 0x8000);
  EXPECT_EQ(o.x, (std::vector<int32_t>{0, 0x20000}));
  EXPECT_EQ(o.y, (std::vector<int32_t>{0, -0x8000}));
  EXPECT_EQ(o.advanceWidth, 0x10000);
  DisposeGlyphOutline(o);
  EXPECT_TRUE(o.x.empty());
}

TEST(FixedArithmetic, RoundsAndSaturates) {
  EXPECT_EQ(FixMul(0x18000, 0x20000), 0x30000);
  EXPECT_EQ(FixMul(-0x18000, 0x8000), -0xC000);
  EXPECT_EQ(FixDiv(0x10000, 0x30000), 0x5555);
  EXPECT_EQ(FixRatio(1, 3), 0x5555);
  EXPECT_EQ(FixRatio(2, 3), 0xAAAB);
  EXPECT_EQ(FixDiv(5, 0), 0x7FFFFFFF);
  EXPECT_EQ(FixDiv(-5, 0), int32_t(0x80000000));
  EXPECT_EQ(FixMul(0x7FFF0000, 0x7FFF0000), 0x7FFFFFFF);
}

TEST(TypeManager, EveryRoutineAnswersNotOpen) {
  int16_t err = 0;
  EXPECT_FALSE(OpenTypeManager(10, &err));
  EXPECT_NE(err, 0);
  EXPECT_FALSE(InitTypeManagerOutlines(10));
  EXPECT_FALSE(TypeManagerIsOpen());
  EXPECT_EQ(TypeManagerFontAvailable(3, 0), 0);
  EXPECT_EQ(CallTypeManager(1, 1234), 1234);
  EXPECT_EQ(CallTypeManager(2, -7), -7);
  for (int slot : {10, 11, 12, 40}) EXPECT_EQ(CallTypeManager(slot, 9), 0) << slot;
  for (int slot : {3, 4, 44, 49}) EXPECT_EQ(CallTypeManager(slot, 9), kTypeManagerNotOpen) << slot;
  int16_t out = 55;
  EXPECT_EQ(CallTypeManager(25, 0, &out), kTypeManagerNotOpen);
  EXPECT_EQ(out, 0);
}

TEST(TypeManager, GlyphOutlineAlwaysEndsThePath) {
  bw::platform::Handle path = bw::platform::NewHandle(0);
  ASSERT_TRUE(AppendPathMoveTo(path, 1, 2));
  const int32_t curve[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(AppendPathCurveTo(path, curve));
  ASSERT_TRUE(AppendPathClose(path));
  EXPECT_EQ(GetTypeManagerGlyphOutline('A', 0, 0, 12, path), kTypeManagerNotOpen);
  ASSERT_EQ(bw::platform::GetHandleSize(path), 12 + 28 + 2 + 2);
  uint16_t op;
  std::memcpy(&op, *path + 42, 2);
  EXPECT_EQ(op, kPathEnd);
  std::memcpy(&op, *path + 12, 2);
  EXPECT_EQ(op, kPathCurveTo);
  int32_t last;
  std::memcpy(&last, *path + 12 + 24, 4);
  EXPECT_EQ(last, 6);
  bw::platform::DisposeHandle(path);
}

}  // namespace

// The fonts of tests/fixtures/bad/fonts/, damaged from good.ttf (a square
// glyph for 'A', the family name "Bad"): every offset, length or count that
// lies gives a clear result, in both access modes, and never a read outside
// the font.
TEST(SfntFixtures, LyingOffsetsGiveClearResults) {
  struct Case {
    const char* file;
    int16_t name;       // GetSfntName of the family name, font loaded
    int16_t name_read;  // ... read range by range
    int16_t glyph;      // GetSfntGlyphOutline of 'A'
  } cases[] = {
      {"good.ttf", 0, 0, 0},
      {"table_offset_past_end.ttf", 0, 0, kGlyphMissingTable},
      {"table_length_past_end.ttf", kSfntNoNameTable, kSfntNoNameTable, 0},
      // Loaded, the directory entries past the data are absent; read, the
      // directory itself cannot be read.
      {"table_count_too_large.ttf", kSfntNoNameTable, kSfntReadFailed, kGlyphMissingTable},
      {"name_offset_lies.ttf", kSfntReadFailed, kSfntReadFailed, 0},
      {"name_storage_lies.ttf", kSfntReadFailed, kSfntReadFailed, 0},
      // The matching record comes first and lies inside the table.
      {"name_count_lies.ttf", 0, 0, 0},
      {"cmap_offset_lies.ttf", 0, 0, kGlyphNoCmap},
      {"loca_offset_lies.ttf", 0, 0, kGlyphBadData},
      {"loca_backwards.ttf", 0, 0, kGlyphBadData},
      {"glyph_contours_lie.ttf", 0, 0, kGlyphBadData},
      {"glyph_end_point_lies.ttf", 0, 0, kGlyphBadData},
  };
  for (const Case& c : cases) {
    const std::string path = bwtest::Fixture("bad/fonts").string() + "/" + c.file;
    std::ifstream in(path, std::ios::binary);
    const Blob font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(font.empty()) << c.file;
    for (bool loaded : {true, false}) {
      const TVXSfntFont f = loaded ? Loaded(font) : Unloaded(font);
      uint8_t buffer[256] = {};
      uint16_t length = 0;
      const int16_t name = loaded ? c.name : c.name_read;
      EXPECT_EQ(GetSfntName(f, loaded, 1, 1, 0, -1, 255, buffer, length), name)
          << c.file << (loaded ? " loaded" : " read");
      if (name == 0) {
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), length), "Bad") << c.file;
      }
      TVXGlyphOutline o;
      EXPECT_EQ(GetSfntGlyphOutline(f, loaded, 0, 'A', &o), c.glyph)
          << c.file << (loaded ? " loaded" : " read");
      if (c.glyph == 0) {
        EXPECT_EQ(o.contourCount, 1) << c.file;
        EXPECT_EQ(o.pointCount, 4) << c.file;
      }
    }
  }
}
