#include "app/text/FontCache.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/text/FontOutlines.h"
#include "app/text/GlyphOutlineSink.h"
#include "app/text/text_wiring.h"
#include "platform/os/fonts.h"
#include "rip/CShape.h"
#include "rip/CoverageSpans.h"
#include "rip/FixedMath.h"
#include "rip/rip_wiring.h"
#include "tests/support/sans_font.h"

namespace font_cache_test {

constexpr const char* kSansFile = bwtest::kSansFontFile;
constexpr int32_t kPx = 0x10000;

// --- The sink, without a font --------------------------------------------------------

TEST(GlyphOutlineSinkTest, QuadraticBecomesTheSameCubicAndClosedContoursNest) {
  CQueue list;
  GlyphOutlineSink sink;
  sink.target = &list;
  sink.scale = 1;
  const TVXGlyphCallbacks& cb = glyph_outline_sink_callbacks();
  cb.moveTo({0, 0}, 1, &sink);
  cb.quadTo({3, 3}, {6, 0}, &sink);
  ASSERT_NE(sink.current, nullptr);
  const CShapePoint& p = sink.current->points[0];
  // y is turned downwards.
  EXPECT_EQ(p.c1.x, 2 * kPx);
  EXPECT_EQ(p.c1.y, -2 * kPx);
  EXPECT_EQ(p.c2.x, 4 * kPx);
  EXPECT_EQ(p.c2.y, -2 * kPx);
  cb.close(&sink);
  EXPECT_EQ(sink.current, nullptr);
  ASSERT_EQ(queue_count(&list), 1);
  // An unclosed contour is dropped at the next move and at the end.
  cb.moveTo({10, 10}, 1, &sink);
  cb.lineTo({11, 10}, &sink);
  cb.moveTo({20, 20}, 1, &sink);
  cb.lineTo({21, 20}, &sink);
  glyph_outline_sink_finish(&sink);
  EXPECT_EQ(sink.current, nullptr);
  EXPECT_EQ(queue_count(&list), 1);
  queue_delete_all(&list);
  reset_rip_for_tests();
}

// --- Real glyphs ----------------------------------------------------------------------

class FontCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_text_services();
    TVXFont* f = bwtest::make_sans_font(&font_, &face_);
    if (f == nullptr) GTEST_SKIP() << "DejaVu Sans is not installed";
    list_.SetDefaultFont(f);
    cache_ = new CFontCache(&list_, &converter_);
    record_ = font_cache_find_by_font(cache_, f);
    ASSERT_NE(record_, nullptr);
  }
  void TearDown() override {
    delete cache_;
    font_.Reset();
    bw::seams::install(GlyphOutlineServices{});
    reset_text_for_tests();
    reset_rip_for_tests();
  }

  int32_t face_ = -1;
  TVXFontHolder font_;
  TFontList list_;
  CScanConverter converter_;
  CFontCache* cache_ = nullptr;
  CFont* record_ = nullptr;
};

TEST_F(FontCacheTest, LettersNestTheirContours) {
  CQueue* o = glyph_contours(record_, 'o');
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(queue_count(o), 1);
  auto* outer = static_cast<CShape*>(o->next);
  EXPECT_EQ(queue_count(&outer->children), 1);
  EXPECT_EQ(contour_orientation(outer), 0);
  EXPECT_EQ(contour_orientation(static_cast<CShape*>(outer->children.next)), 1);
  CQueue* i = glyph_contours(record_, 'i');
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(queue_count(i), 2);
  // Bounds are em, y down: the 'i' rises above the baseline.
  const CGlyphRecord* r = find_glyph_record(record_, 'i');
  EXPECT_LT(r->bounds.top, -kPx / 2);
  EXPECT_EQ(r->bounds.bottom, 0);
  // The space has no outline: empty bounds, yet an advance.
  const CGlyphRecord* space = find_glyph_record(record_, ' ');
  EXPECT_TRUE(queue_is_empty(&space->contours));
  EXPECT_GT(space->bounds.left, space->bounds.right);
  EXPECT_GT(space->metrics[2], 0);
}

TEST_F(FontCacheTest, AdvancesAreTheFontsInEm) {
  const int32_t upem = bw::platform::GetFontUnitsPerEm(face_);
  ASSERT_GT(upem, 0);
  for (uint16_t code :
       {uint16_t('H'), uint16_t('i'), uint16_t('m'), uint16_t(' '), uint16_t(0xE9)}) {
    struct Null final : bw::platform::GlyphPathSink {
      void MoveTo(float, float) override {}
      void LineTo(float, float) override {}
      void QuadTo(float, float, float, float) override {}
      void CubicTo(float, float, float, float, float, float) override {}
      void Close() override {}
    } sink;
    bw::platform::GlyphMetrics m;
    // At size = units per em the advance is the unscaled horizontal advance.
    bw::platform::DecomposeFontGlyph(face_, code, float(upem), sink, m);
    int32_t metrics[4];
    glyph_metrics(record_, code, metrics);
    EXPECT_NEAR(metrics[2], double(m.advanceX) / upem * 65536.0, 1.0) << code;
    EXPECT_EQ(metrics[3], 0);
  }
}

TEST_F(FontCacheTest, CoverageMatchesTheFontLibrarysOwnRendering) {
  FT_Library lib = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  FT_Face face = nullptr;
  ASSERT_EQ(FT_New_Face(lib, kSansFile, 0, &face), 0);
  ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 48), 0);
  const std::string text = "Hamburgefonstiv";
  double total = 0;
  int64_t pixels = 0;
  int worst = 0;
  for (char ch : text) {
    ASSERT_EQ(FT_Load_Char(face, FT_ULong(ch), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
    ASSERT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL), 0);
    const FT_Bitmap& fb = face->glyph->bitmap;
    const int32_t fl = face->glyph->bitmap_left, ft = -face->glyph->bitmap_top;
    CGlyphBitmap* b = render_glyph_bitmap(record_, uint16_t(ch), 48 * kPx, 0, 0);
    ASSERT_NE(b, nullptr);
    const int32_t bw = b->rect.right - b->rect.left;
    auto ours = [&](int32_t x, int32_t y) -> int {
      if (x < b->rect.left || x >= b->rect.right || y < b->rect.top || y >= b->rect.bottom)
        return 0;
      return b->coverage()[size_t(y - b->rect.top) * size_t(bw) + size_t(x - b->rect.left)];
    };
    auto theirs = [&](int32_t x, int32_t y) -> int {
      const int32_t cx = x - fl, cy = y - ft;
      if (cx < 0 || cy < 0 || cx >= int32_t(fb.width) || cy >= int32_t(fb.rows)) return 0;
      return fb.buffer[cy * fb.pitch + cx];
    };
    const int32_t left = std::min(b->rect.left, fl), top = std::min(b->rect.top, ft);
    const int32_t right = std::max(b->rect.right, fl + int32_t(fb.width));
    const int32_t bottom = std::max(b->rect.bottom, ft + int32_t(fb.rows));
    for (int32_t y = top; y < bottom; ++y)
      for (int32_t x = left; x < right; ++x) {
        const int d = std::abs(ours(x, y) - theirs(x, y));
        total += d;
        worst = std::max(worst, d);
        ++pixels;
      }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  ASSERT_GT(pixels, 0);
  EXPECT_LE(total / double(pixels), 2.0);
  EXPECT_LE(worst, 32);
}

TEST_F(FontCacheTest, PhasesFollowTheTextSize) {
  struct Case {
    int32_t size;
    int32_t shift;
  } cases[] = {{10 * kPx, 3}, {10 * kPx + 1, 2}, {16 * kPx, 2}, {16 * kPx + 1, 1},
               {22 * kPx, 1}, {22 * kPx + 1, 0}, {kPx, 3}};
  for (const Case& c : cases) EXPECT_EQ(glyph_phase_shift(c.size), c.shift) << c.size;
  // Pen 5.3 px at 9 px: 42.4 eighths, rounded to 42: column 5, phase 2.
  int32_t column = -1;
  CGlyphBitmap* b = get_glyph_bitmap(record_, 'a', 9 * kPx, int32_t(5.3 * kPx + 0.5), &column);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(column, 5);
  EXPECT_EQ(b->phase, 2);
  // The same phase is a hit; a pen a quarter pixel on is another phase.
  EXPECT_EQ(get_glyph_bitmap(record_, 'a', 9 * kPx, int32_t(5.3 * kPx + 0.5), &column), b);
  EXPECT_NE(get_glyph_bitmap(record_, 'a', 9 * kPx, int32_t(5.55 * kPx), &column), b);
}

TEST_F(FontCacheTest, EachExactSizeHasItsOwnCache) {
  int32_t column = 0;
  CGlyphBitmap* a = get_glyph_bitmap(record_, 'e', 12 * kPx, 0, &column);
  CGlyphBitmap* b = get_glyph_bitmap(record_, 'e', 12 * kPx + 1, 0, &column);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  const CGlyphRecord* r = find_glyph_record(record_, 'e');
  EXPECT_EQ(queue_count(&r->caches), 2);
  EXPECT_EQ(static_cast<CScaledBitmapCache*>(r->caches.next)->size, 12 * kPx + 1);  // newest first
}

TEST_F(FontCacheTest, AFullPoolStealsTheOldestFittingBitmap) {
  int32_t column = 0;
  // The first bitmap is large ('W' at 20 px); the others are small dots.
  CGlyphBitmap* big = get_glyph_bitmap(record_, 'W', 20 * kPx, 0, &column);
  ASSERT_NE(big, nullptr);
  CScaledBitmapCache* big_owner = big->owner;
  CGlyphBitmap* first_dot = nullptr;
  for (int32_t i = 1; i < kSingleBytePoolLimit; ++i) {
    CGlyphBitmap* dot = get_glyph_bitmap(record_, '.', kPx + i, 0, &column);
    ASSERT_NE(dot, nullptr);
    if (i == 1) first_dot = dot;
  }
  CScaledBitmapCache* first_dot_owner = first_dot->owner;
  const int16_t first_dot_phase = first_dot->phase;
  ASSERT_EQ(record_->pool_count, kSingleBytePoolLimit);
  // A period at a new size fits the oldest bitmap of all: the W's.
  CGlyphBitmap* stolen = get_glyph_bitmap(record_, '.', 5000 * 16, 0, &column);
  EXPECT_EQ(stolen, big);
  EXPECT_EQ(big_owner->slots[0], nullptr);
  EXPECT_EQ(record_->pool_count, kSingleBytePoolLimit);
  // The W comes back when next asked for, in the one bitmap large enough:
  // its own, stolen back from the period.
  CGlyphBitmap* again = get_glyph_bitmap(record_, 'W', 20 * kPx, 0, &column);
  EXPECT_EQ(again, big);
  EXPECT_EQ(again->owner, big_owner);
  // A larger glyph fits no bitmap: the oldest (the first dot) is freed for a
  // new one.
  ASSERT_NE(get_glyph_bitmap(record_, 'W', 22 * kPx, 0, &column), nullptr);
  EXPECT_EQ(first_dot_owner->slots[first_dot_phase], nullptr);
  EXPECT_EQ(record_->pool_count, kSingleBytePoolLimit);
}

struct Pixels {
  std::vector<uint32_t> px;
  RasterBitmap view;
  int32_t w;
  Pixels(int32_t width, int32_t height) : px(size_t(width) * size_t(height), 0xFFFFFF), w(width) {
    init_pixmap(&view, px.data(), width * 4, width, height, 32, 4, true, 0);
  }
  int32_t dark() const {
    int32_t n = 0;
    for (uint32_t p : px) n += (p & 0xFF) < 0x80 ? 1 : 0;
    return n;
  }
};

TEST_F(FontCacheTest, DrawGlyphBlendsAndAdvances) {
  Pixels out(40, 20);
  LongPoint pen{2 * kPx, 15 * kPx};
  int32_t metrics[4];
  glyph_metrics(record_, 'H', metrics);
  draw_glyph(record_, out.view, 'H', 11 * kPx, &pen, 0, 0x10000, 0, nullptr);
  EXPECT_GT(out.dark(), 10);
  EXPECT_EQ(pen.x, 2 * kPx + fixed_mul(metrics[2], 11 * kPx));
  // A space only advances.
  const int32_t before = out.dark();
  const int32_t x = pen.x;
  draw_glyph(record_, out.view, ' ', 11 * kPx, &pen, 0, 0x10000, 0, nullptr);
  EXPECT_EQ(out.dark(), before);
  EXPECT_GT(pen.x, x);
  // A clip keeps the glyph out of the rest of the buffer.
  Pixels clipped(40, 20);
  LongPoint p2{2 * kPx, 15 * kPx};
  const IntRect clip{0, 0, 4, 20};
  draw_glyph(record_, clipped.view, 'H', 11 * kPx, &p2, 0, 0x10000, 0, &clip);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t xx = 4; xx < 40; ++xx) EXPECT_EQ(clipped.px[size_t(y) * 40 + xx] & 0xFF, 0xFFu);
}

TEST_F(FontCacheTest, CodesAboveTheFirstPageHaveTheirOwnRecords) {
  // A single-byte font given "euro" and a code in the last page: each gets
  // its own record, and drawing them stays inside the tables.
  Pixels out(40, 20);
  LongPoint pen{kPx, 15 * kPx};
  for (uint16_t code : {uint16_t(0x20AC), uint16_t(0x2615), uint16_t(0xFFFF), uint16_t(0x00AC)}) {
    CGlyphRecord* r = find_glyph_record(record_, code);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->loaded, 1);
    draw_glyph(record_, out.view, code, 9 * kPx, &pen, 0, 0x10000, 0, nullptr);
  }
  EXPECT_NE(find_glyph_record(record_, 0x20AC), find_glyph_record(record_, 0x00AC));
  EXPECT_GT(out.dark(), 0);
}

TEST_F(FontCacheTest, LargeGlyphsAndTwoByteFontsDrawFromOutlines) {
  // 300 px: far more than a bitmap may hold.
  Pixels big(300, 300);
  LongPoint pen{0, 250 * kPx};
  draw_glyph(record_, big.view, 'H', 300 * kPx, &pen, 0, 0x10000, 0, nullptr);
  EXPECT_GT(big.dark(), 5000);
  EXPECT_GT(pen.x, 100 * kPx);
  EXPECT_EQ(record_->pool_count, 0);
  // A two-byte font has no bitmap cache; a carriage return draws nothing but
  // advances.
  record_->two_byte = 1;
  Pixels small(40, 20);
  LongPoint p{kPx, 15 * kPx};
  draw_glyph(record_, small.view, 'H', 11 * kPx, &p, 0, 0x10000, 0, nullptr);
  EXPECT_GT(small.dark(), 10);
  EXPECT_EQ(record_->pool_count, 0);
  const int32_t dark = small.dark();
  draw_glyph(record_, small.view, 13, 11 * kPx, &p, 0, 0x10000, 0, nullptr);
  EXPECT_EQ(small.dark(), dark);
  EXPECT_EQ(glyph_pair_kerning(record_, 'A', 'V'), 0);
}

TEST_F(FontCacheTest, KerningIsTheFontsInEmForUnicodeCodes) {
  // DejaVu Sans kerns "AV" (negative) in its kerning table.
  const int32_t k = glyph_pair_kerning(record_, 'A', 'V');
  EXPECT_LT(k, 0);
  EXPECT_GT(k, -kPx / 4);
  // Codes are UTF-16 units also past ASCII: each pair answers the face's own
  // kerning of those two characters.
  const uint16_t pairs[][2] = {{'T', 0xE9}, {'V', 0xE9}, {'Y', 0xF3}, {0xC0, 'V'}, {'L', 0xDC}};
  int nonzero = 0;
  for (const auto& p : pairs) {
    int32_t units = 0, upem = 0;
    const double expected =
        bw::platform::GetFontKerning(face_, p[0], p[1], units, upem) ? double(units) / upem : 0;
    EXPECT_NEAR(glyph_pair_kerning(record_, p[0], p[1]) / 65536.0, expected, 1e-4)
        << p[0] << "," << p[1];
    nonzero += units != 0 ? 1 : 0;
  }
  EXPECT_GT(nonzero, 0);
  // A character the system encoding has no byte for has no kerning.
  EXPECT_EQ(glyph_pair_kerning(record_, 'A', 0x2615), 0);
}

TEST_F(FontCacheTest, ScriptsFollowTheFontsRepertoire) {
  EXPECT_TRUE(font_supports_script(record_, kRomanScript));
  EXPECT_TRUE(font_supports_script(record_, 1));  // no encoding known for it here
  EXPECT_EQ(font_script(record_), kRomanScript);
  // A face without the Latin repertoire (a dingbats face, where installed)
  // does not serve the Roman script.
  EXPECT_FALSE(bw::platform::FontFaceCoversSystemEncoding(-1));
  for (const bw::platform::InstalledFontFace& f : bw::platform::ListInstalledFontFaces()) {
    if (f.family == "D050000L") {
      EXPECT_FALSE(bw::platform::FontFaceCoversSystemEncoding(f.faceId));
    }
  }
}

TEST_F(FontCacheTest, RegistryFindsByNameIgnoringCaseAndFallsBackToTheDefault) {
  TVXStringUTF8 name;
  name.SetUTF8("dejavu sans");
  EXPECT_EQ(font_cache_find_by_name(cache_, name), record_);
  name.SetUTF8("No Such Font At All");
  // The list answers its default font, which already has its record.
  EXPECT_EQ(font_cache_find_by_name(cache_, name), record_);
  EXPECT_EQ(queue_count(&cache_->fonts), 1);
  EXPECT_EQ(font_cache_find_by_font(cache_, nullptr), nullptr);
}

// A list that gives its fonts in the order they were added.
class UnsortedFontList : public TVXCountedObject, public IVXFontList {
 public:
  void Add(const char* family, int8_t kind) {
    TVXFontHolder& h = fonts_.emplace_back();
    h.Adopt(new TVXFont);
    TVXStringUTF8 name;
    name.SetUTF8(family);
    h->SetFamilyName(name);
    name.SetUTF8((std::string(family) + " " + std::to_string(fonts_.size())).c_str());
    h->SetFullName(name);
    h->SetOutlineKind(kind);
  }
  int32_t GetCount() override { return int32_t(fonts_.size()); }
  void GetFontAt(int32_t index, TVXFontHolder& out) override { out = fonts_[size_t(index)]; }
  void GetDefaultFont(TVXFontHolder& out) override { out.Reset(); }
  void GetSystemFont(TVXFontHolder& out) override { out.Reset(); }
  int32_t FindFontByName(const TVXStringUTF8&, TVXFontHolder& out) override {
    out.Reset();
    return -1;
  }
  int32_t FindFont(const TVXStringUTF8&, int8_t, uint32_t, uint32_t, TVXFontHolder& out,
                   int32_t) override {
    out.Reset();
    return -1;
  }
  int32_t FindFontByFamilyID(int16_t, TVXFontHolder& out) override {
    out.Reset();
    return 0;
  }

 private:
  std::vector<TVXFontHolder> fonts_;
};

// Into an empty registry, each outline font goes before the first record of
// a later family, whatever order the list gives them in.
TEST(FontRegistry, LoadsInFamilyOrderAfterEqualFamilies) {
  UnsortedFontList list;
  for (const char* family : {"Mu", "Beta", "Mu", "Zeta", "Alpha", "Beta", "Mua", "M", "Zeta"})
    list.Add(family, 0);
  list.Add("Omega", -1);  // neither quadratic nor cubic: no record
  list.Add("Delta", 1);
  CScanConverter converter;
  CFontCache cache(&list, &converter);
  font_cache_load_all(&cache);
  std::vector<std::string> names;
  TVXStringUTF8 name;
  for (CQueue* q = cache.fonts.next; q != &cache.fonts; q = q->next) {
    static_cast<CFont*>(q)->font->GetFullName(name);
    names.push_back(name.UTF8CString());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha 5", "Beta 2", "Beta 6", "Delta 11", "M 8",
                                             "Mu 1", "Mu 3", "Mua 7", "Zeta 4", "Zeta 9"}));
  // Into a registry holding records, the missing ones are appended.
  list.Add("Aardvark", 0);
  font_cache_load_all(&cache);
  EXPECT_EQ(queue_count(&cache.fonts), 11);
  static_cast<CFont*>(cache.fonts.previous)->font->GetFullName(name);
  EXPECT_STREQ(name.UTF8CString(), "Aardvark 12");
}

TEST(TextEngine, StartsOverThePlatformFontList) {
  if (bw::platform::OpenFontFace(kSansFile, 0) < 0) GTEST_SKIP() << "no DejaVu Sans";
  ASSERT_TRUE(text_engine_startup());
  CFontCache* cache = text_font_cache();
  ASSERT_NE(cache, nullptr);
  EXPECT_GT(queue_count(&cache->fonts), 0);
  // Sorted by family name.
  TVXStringUTF8 previous, current;
  for (CQueue* q = cache->fonts.next; q != &cache->fonts; q = q->next) {
    static_cast<CFont*>(q)->font->GetFamilyName(current);
    EXPECT_FALSE(current < previous);
    previous = current;
  }
  EXPECT_TRUE(text_engine_startup());  // once only
  reset_text_for_tests();
  EXPECT_EQ(text_font_cache(), nullptr);
  reset_font_list_for_tests();
  reset_rip_for_tests();
}

}  // namespace font_cache_test
