#include "app/text/FontCache.h"

#include <omp.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "app/services/StringTables.h"
#include "app/text/FontOutlines.h"
#include "app/text/GlyphOutlineSink.h"
#include "foundation/FixedPoint.h"
#include "foundation/TextEncoding.h"
#include "platform/os/fonts.h"
#include "platform/os/text.h"
#include "rip/BoundingBox.h"
#include "rip/CBezierFlattener.h"
#include "rip/CShape.h"
#include "rip/CoverageSpans.h"
#include "rip/DTArray.h"
#include "rip/FixedGeometry.h"
#include "rip/FixedMath.h"

namespace font_cache_detail {

constexpr int32_t kPages = 256;

CFontCache* g_cache = nullptr;
CFont* g_interface_font = nullptr;
int16_t g_interface_family = 0;

constexpr int16_t kInterfaceFontTable = 400;
constexpr int16_t kInterfaceFontEntry = 124;

CGlyphBitmap* FromLinks(ListLinks* l) {
  return reinterpret_cast<CGlyphBitmap*>(l);
}

// Unlinks a bitmap from its font's pool and frees it.
void FreeBitmap(CFont* font, CGlyphBitmap* b) {
  list_remove(&b->pool);
  --font->pool_count;
  dt_free(b);
}

void ReleaseRecord(CFont* font, CGlyphRecord* r) {
  for (CQueue* q = r->caches.next; q != &r->caches; q = q->next) {
    auto* sc = static_cast<CScaledBitmapCache*>(q);
    for (CGlyphBitmap*& b : sc->slots) {
      if (b != nullptr) FreeBitmap(font, b);
      b = nullptr;
    }
  }
  queue_delete_all(&r->caches);
  queue_delete_all(&r->contours);
}

void BuildGlyphRecord(CFont* font, uint16_t code, CGlyphRecord* r) {
  r->owner = font;
  queue_init(&r->contours);
  const float size = font->font->GetSize();
  float metrics[3] = {0, 0, 0};
  float scale = 0;
  // A font without a usable size has no em to divide by: its glyphs stay
  // empty rather than turning into infinities.
  if (std::isfinite(size) && size > 0) {
    scale = 1.0f / size;
    GlyphOutlineSink sink;
    sink.target = &r->contours;
    sink.scale = scale;
    // A glyph whose outline cannot be had stays empty, with whatever advance
    // came back.
    font->font->GetGlyphOutline(glyph_outline_sink_callbacks(), code, metrics, &sink);
    glyph_outline_sink_finish(&sink);
  }
  r->metrics[0] = 0;
  r->metrics[1] = 0;
  r->metrics[2] = double_to_fixed(double(metrics[1] * scale));
  r->metrics[3] = double_to_fixed(double(-metrics[2] * scale));
  bbox_init_empty(&r->bounds);
  for (CQueue* q = r->contours.next; q != &r->contours; q = q->next)
    int_rect_union(&r->bounds, static_cast<CShape*>(q)->bounds);
  r->loaded = 1;
}

FixedMatrix GlyphTransform(int32_t size, int32_t tx, int32_t ty) {
  FixedMatrix m;
  fixed_matrix_set(&m, size, 0, 0, size, tx, ty);
  return m;
}

// The bitmap rectangle of a glyph and its pixel count (0 for an empty glyph).
int64_t PixelRect(const CGlyphRecord& r, const FixedMatrix& t, IntRect* rect) {
  *rect = IntRect{0, 0, 0, 0};
  if (bbox_is_empty(r.bounds)) return 0;
  IntRect mapped = r.bounds;
  fixed_matrix_map_bounds(t, &mapped);
  fixed_rect_to_pixel_rect(mapped, rect);
  const int64_t w = int64_t(rect->right) - rect->left, h = int64_t(rect->bottom) - rect->top;
  if (w <= 0 || h <= 0) {
    *rect = IntRect{0, 0, 0, 0};
    return 0;
  }
  return w * h;
}

void Advance(const CGlyphRecord& r, int32_t size, LongPoint* pen) {
  pen->x += fixed_mul(r.metrics[2], size);
  pen->y += fixed_mul(r.metrics[3], size);
}

IntRect DrawBounds(const RasterBitmap& destination, const IntRect* clip) {
  IntRect b{0, 0, destination.width, destination.height};
  if (clip != nullptr) int_rect_sect(&b, *clip);
  return b;
}

// Draws the glyph's contours straight into the pixels with the colour
// renderer, the pen as origin.
void DrawOutlines(CFont* font, CGlyphRecord* r, const RasterBitmap& destination, int32_t size,
                  LongPoint pen, uint32_t colour, int32_t opacity, int16_t mode,
                  const IntRect* clip) {
  const FixedMatrix t = GlyphTransform(size, pen.x, pen.y);
  const IntRect bounds = DrawBounds(destination, clip);
  for (CQueue* q = r->contours.next; q != &r->contours; q = q->next) {
    auto* c = static_cast<CShape*>(q);
    c->colour = colour;
    c->opacity = opacity;
    render_shape_colour(font->converter, c, mode, t, destination, bounds);
  }
}

// Blends the colour through the bitmap's coverage placed at (column, baseline).
void BlendBitmap(const CGlyphBitmap& b, const RasterBitmap& destination, int32_t column,
                 int32_t baseline, uint32_t colour, int32_t opacity, int16_t mode,
                 const IntRect* clip) {
  const int32_t w = b.rect.right - b.rect.left;
  IntRect place{b.rect.left + column, b.rect.top + baseline, b.rect.right + column,
                b.rect.bottom + baseline};
  IntRect r = place;
  int_rect_sect(&r, DrawBounds(destination, clip));
  if (r.right <= r.left || r.bottom <= r.top) return;
  constexpr int32_t kPiece = 256;
  int32_t coverage[kPiece];
  for (int32_t y = r.top; y < r.bottom; ++y) {
    const uint8_t* src = b.coverage() + size_t(y - place.top) * size_t(w) + (r.left - place.left);
    uint32_t* dst = pixel_view_row<uint32_t>(destination, y);
    for (int32_t x = r.left; x < r.right; x += kPiece) {
      const int32_t n = std::min(kPiece, r.right - x);
      for (int32_t i = 0; i < n; ++i) {
        // 255 becomes exactly 0x10000.
        const int32_t v = src[x - r.left + i];
        coverage[i] = (v << 8 | v) + (v >> 7);
      }
      blend_colour_coverage_row(mode, opacity, dst + x, colour, coverage, n, x, y);
    }
  }
}

struct Phase {
  int32_t shift;
  int32_t column;
  int32_t phase;
};

Phase PhaseOf(int32_t size, int32_t pen_x) {
  Phase p;
  p.shift = glyph_phase_shift(size);
  const int64_t units = ((int64_t(pen_x) << p.shift) + 0x8000) >> 16;
  p.column = int32_t(units >> p.shift);
  p.phase = int32_t(units & ((int64_t(1) << p.shift) - 1));
  return p;
}

}  // namespace font_cache_detail

// --- Records ------------------------------------------------------------------------

CFont::CFont(IVXFont* f, CScanConverterBase* c, CFontCache* owner)
    : two_byte(IsDoubleByteScript() ? 1 : 0), cache(owner), converter(c) {
  font.Set(f);
  list_init(&pool);
}

CFont::~CFont() {
  using namespace font_cache_detail;
  if (pages != nullptr) {
    for (int32_t p = 0; p < kPages; ++p) {
      if (pages[p] == nullptr) continue;
      for (int32_t i = 0; i < 256; ++i)
        if (pages[p][i].loaded != 0) ReleaseRecord(this, &pages[p][i]);
      delete[] pages[p];
    }
    delete[] pages;
  }
  // Bitmaps whose owner never took them.
  while (!list_is_empty(&pool)) FreeBitmap(this, FromLinks(pool.next));
}

CFontCache::CFontCache(IVXFontList* l, CScanConverterBase* c) : list(l), converter(c) {}

CFontCache::~CFontCache() {
  queue_delete_all(&fonts);
}

// --- Registry -------------------------------------------------------------------------

namespace font_cache_detail {

CFont* NewFont(CFontCache* cache, IVXFont* font) {
  return new (std::nothrow) CFont(font, cache->converter, cache);
}

}  // namespace font_cache_detail

CFont* font_cache_find_by_name(CFontCache* cache, const TVXStringUTF8& name) {
  if (cache == nullptr) return nullptr;
  TVXStringUTF8 n;
  for (CQueue* q = cache->fonts.next; q != &cache->fonts; q = q->next) {
    static_cast<CFont*>(q)->font->GetFullName(n);
    if (n.EqualsIgnoreCase(name)) return static_cast<CFont*>(q);
  }
  TVXFontHolder found;
  FindFontByNameInList(cache->list, name, found);
  if (!found) return nullptr;
  // A substitute (the list's default) keeps one record however many names
  // lead to it.
  return font_cache_find_by_font(cache, found.get());
}

CFont* font_cache_find_by_font(CFontCache* cache, IVXFont* font) {
  if (cache == nullptr || font == nullptr) return nullptr;
  for (CQueue* q = cache->fonts.next; q != &cache->fonts; q = q->next)
    if (static_cast<CFont*>(q)->font.get() == font) return static_cast<CFont*>(q);
  CFont* f = font_cache_detail::NewFont(cache, font);
  if (f != nullptr) queue_append(&cache->fonts, f);
  return f;
}

void font_cache_load_all(CFontCache* cache) {
  if (cache == nullptr || cache->list == nullptr) return;
  const bool was_empty = queue_is_empty(&cache->fonts);
  const int32_t count = cache->list->GetCount();
  // `last` is the family of the registry's last record. The records stay in
  // family order, and the list gives its fonts in that order: a family not
  // before the last record's goes at the end without walking the records.
  TVXStringUTF8 mine, theirs, last;
  for (int32_t i = 0; i < count; ++i) {
    TVXFontHolder font;
    cache->list->GetFontAt(i, font);
    if (!font) continue;
    const int8_t kind = font->GetOutlineKind();
    if (kind != 0 && kind != 1) continue;
    if (!was_empty) {
      font_cache_find_by_font(cache, font.get());
      continue;
    }
    CFont* f = font_cache_detail::NewFont(cache, font.get());
    if (f == nullptr) return;
    font->GetFamilyName(mine);
    CQueue* before = &cache->fonts;
    if (!queue_is_empty(&cache->fonts) && mine < last) {
      for (CQueue* q = cache->fonts.next; q != &cache->fonts; q = q->next) {
        static_cast<CFont*>(q)->font->GetFamilyName(theirs);
        if (mine < theirs) {
          before = q;
          break;
        }
      }
    }
    queue_append(before, f);  // appending at a member links it just before that member
    if (before == &cache->fonts) last = mine;
  }
}

// --- Glyph records --------------------------------------------------------------------

CGlyphRecord* find_glyph_record(CFont* font, uint16_t code) {
  using namespace font_cache_detail;
  if (font == nullptr) return nullptr;
  if (font->pages == nullptr) {
    font->pages = new (std::nothrow) CGlyphRecord*[kPages]();
    if (font->pages == nullptr) return nullptr;
  }
  CGlyphRecord*& page = font->pages[code >> 8];
  if (page == nullptr) {
    page = new (std::nothrow) CGlyphRecord[256];
    if (page == nullptr) return nullptr;
  }
  CGlyphRecord* r = &page[code & 0xFF];
  if (r->loaded == 0) BuildGlyphRecord(font, code, r);
  return r;
}

void glyph_metrics(CFont* font, uint16_t code, int32_t out[4]) {
  const CGlyphRecord* r = find_glyph_record(font, code);
  for (int i = 0; i < 4; ++i) out[i] = r != nullptr ? r->metrics[i] : 0;
}

CQueue* glyph_contours(CFont* font, uint16_t code) {
  CGlyphRecord* r = find_glyph_record(font, code);
  return r != nullptr ? &r->contours : nullptr;
}

namespace font_cache_detail {

// The foundation's kerning takes characters in the system encoding, while
// glyph codes here are UTF-16 units (the outlines are looked up by them):
// a code the encoding cannot write in one byte has no kerning.
bool SystemCharOf(uint16_t code, int16_t* out) {
  if (code < 0x80) {
    *out = int16_t(code);
    return true;
  }
  const bw::platform::PlatformString text(static_cast<UChar>(code));
  std::string bytes;
  if (!bw::platform::UnicodeToSystem(text, bytes) || bytes.size() != 1) return false;
  *out = int16_t(uint8_t(bytes[0]));
  return true;
}

}  // namespace font_cache_detail

int32_t glyph_pair_kerning(CFont* font, uint16_t left, uint16_t right) {
  using font_cache_detail::SystemCharOf;
  if (font == nullptr || font->two_byte != 0) return 0;
  auto* f = dynamic_cast<TVXFont*>(font->font.get());
  if (f == nullptr) return 0;
  const float size = f->GetSize();
  int16_t a = 0, b = 0;
  if (!std::isfinite(size) || size <= 0 || !SystemCharOf(left, &a) || !SystemCharOf(right, &b))
    return 0;
  return double_to_fixed(double(GetKern(*f, a, b) / size));
}

// --- Scripts -------------------------------------------------------------------------

bool font_supports_script(CFont* font, int16_t script) {
  if (script != kRomanScript) return true;
  if (font == nullptr) return false;
  auto* f = dynamic_cast<TVXFont*>(font->font.get());
  if (f == nullptr) return false;
  const int32_t face = f->ResolvePlatformFace();
  return face >= 0 && bw::platform::FontFaceCoversSystemEncoding(face);
}

int16_t font_script(CFont*) {
  return kRomanScript;
}

// --- Bitmaps ----------------------------------------------------------------------------

int32_t glyph_phase_shift(int32_t size) {
  if (size <= 10 * 65536) return 3;
  if (size <= 16 * 65536) return 2;
  if (size <= 22 * 65536) return 1;
  return 0;
}

CGlyphBitmap* get_glyph_bitmap(CFont* font, uint16_t code, int32_t size, int32_t pen_x,
                               int32_t* pixel_x) {
  using namespace font_cache_detail;
  CGlyphRecord* r = find_glyph_record(font, code);
  if (r == nullptr) return nullptr;
  CScaledBitmapCache* cache = nullptr;
  for (CQueue* q = r->caches.next; q != &r->caches; q = q->next) {
    if (static_cast<CScaledBitmapCache*>(q)->size == size) {
      cache = static_cast<CScaledBitmapCache*>(q);
      break;
    }
  }
  if (cache == nullptr) {
    cache = new (std::nothrow) CScaledBitmapCache;
    if (cache == nullptr) return nullptr;
    cache->size = size;
    queue_insert_head(&r->caches, cache);
  }
  const Phase p = PhaseOf(size, pen_x);
  if (pixel_x != nullptr) *pixel_x = p.column;
  if (cache->slots[p.phase] != nullptr) return cache->slots[p.phase];
  CGlyphBitmap* b = render_glyph_bitmap(font, code, size, p.phase, p.shift);
  if (b != nullptr) {
    b->owner = cache;
    cache->slots[p.phase] = b;
  }
  return b;
}

CGlyphBitmap* render_glyph_bitmap(CFont* font, uint16_t code, int32_t size, int32_t phase,
                                  int32_t shift) {
  using namespace font_cache_detail;
  CGlyphRecord* r = find_glyph_record(font, code);
  if (r == nullptr || shift < 0 || shift > 3) return nullptr;
  FixedMatrix t = GlyphTransform(size, (phase * 65536) >> shift, 0);
  IntRect rect;
  const int64_t n = PixelRect(*r, t, &rect);
  if (n > kMaxGlyphBitmapPixels) return nullptr;
  const int32_t limit = font->two_byte != 0 ? kTwoBytePoolLimit : kSingleBytePoolLimit;
  CGlyphBitmap* b = nullptr;
  if (font->pool_count >= limit) {
    for (ListLinks* l = font->pool.next; l != &font->pool; l = l->next) {
      if (FromLinks(l)->capacity >= n) {
        b = FromLinks(l);
        break;
      }
    }
    if (b != nullptr) {
      // Stolen: its old glyph is rendered again when next drawn.
      if (b->owner != nullptr) b->owner->slots[b->phase] = nullptr;
      list_remove(&b->pool);
      list_insert_after(font->pool.previous, &b->pool);
    } else if (font->pool_count > 0 && !list_is_empty(&font->pool)) {
      CGlyphBitmap* oldest = FromLinks(font->pool.next);
      if (oldest->owner != nullptr) oldest->owner->slots[oldest->phase] = nullptr;
      FreeBitmap(font, oldest);
    }
  }
  if (b == nullptr) {
    const int32_t capacity = int32_t((n + 15) & ~int64_t(15));
    void* block = dt_alloc(sizeof(CGlyphBitmap) + size_t(capacity));
    if (block == nullptr) return nullptr;
    b = new (block) CGlyphBitmap{};
    b->capacity = capacity;
    list_insert_after(font->pool.previous, &b->pool);
    ++font->pool_count;
  }
  b->owner = nullptr;
  b->phase = int16_t(phase);
  b->rect = rect;
  const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (n == 0) return b;
  std::memset(b->coverage(), 0, size_t(n));
  RasterBitmap view;
  init_gray_bitmap(&view, h, w, b->coverage());
  fixed_matrix_translate(
      &t, LongPoint{int32_t(uint32_t(-rect.left) << 16), int32_t(uint32_t(-rect.top) << 16)});
  const IntRect clip{0, 0, w, h};
  for (CQueue* q = r->contours.next; q != &r->contours; q = q->next)
    render_shape_coverage(font->converter, static_cast<CShape*>(q), t, view, clip);
  return b;
}

void draw_glyph(CFont* font, const RasterBitmap& destination, uint16_t code, int32_t size,
                LongPoint* pen, uint32_t colour, int32_t opacity, int16_t mode,
                const IntRect* clip) {
  using namespace font_cache_detail;
  assert(!omp_in_parallel());
  if (font == nullptr || pen == nullptr || !pixel_view_has_pixels(destination)) return;
  CGlyphRecord* r = find_glyph_record(font, code);
  if (r == nullptr) return;
  if (font->two_byte != 0) {
    if (code != 32 && code != 13)
      DrawOutlines(font, r, destination, size, *pen, colour, opacity, mode, clip);
    Advance(*r, size, pen);
    return;
  }
  if (code != 32) {
    int32_t column = 0;
    const CGlyphBitmap* b = get_glyph_bitmap(font, code, size, pen->x, &column);
    if (b != nullptr) {
      BlendBitmap(*b, destination, column, (pen->y + 0x8000) >> 16, colour, opacity, mode, clip);
    } else {
      // Too large for a bitmap: from the outline. Otherwise memory ran out,
      // and the pen stays.
      const Phase p = PhaseOf(size, pen->x);
      IntRect rect;
      if (PixelRect(*r, GlyphTransform(size, (p.phase * 65536) >> p.shift, 0), &rect) <=
          kMaxGlyphBitmapPixels)
        return;
      DrawOutlines(font, r, destination, size, *pen, colour, opacity, mode, clip);
    }
  }
  Advance(*r, size, pen);
}

// --- The engine -------------------------------------------------------------------------

CFontCache* text_font_cache() {
  return font_cache_detail::g_cache;
}

bool text_engine_startup() {
  using font_cache_detail::g_cache;
  if (g_cache != nullptr) return true;
  IVXFontList* list = GetFontList();
  CScanConverter* converter = shared_scan_converter();
  if (list == nullptr || converter == nullptr || shared_c_bezier_flattener() == nullptr)
    return false;
  g_cache = new (std::nothrow) CFontCache(list, converter);
  if (g_cache == nullptr) return false;
  font_cache_load_all(g_cache);
  TVXStringUTF8 name;
  if (localized_string(font_cache_detail::kInterfaceFontTable,
                       font_cache_detail::kInterfaceFontEntry, &name) &&
      name.Length() > 0) {
    font_cache_detail::g_interface_font = font_cache_find_by_name(g_cache, name);
    if (font_cache_detail::g_interface_font != nullptr)
      font_cache_detail::g_interface_family = bw::platform::FontFamilyNumber(name.UTF8CString());
  }
  return true;
}

CFont* text_interface_font() {
  return font_cache_detail::g_interface_font;
}

int16_t text_interface_font_family() {
  return font_cache_detail::g_interface_family;
}

void text_engine_shutdown() {
  delete font_cache_detail::g_cache;
  font_cache_detail::g_cache = nullptr;
  font_cache_detail::g_interface_font = nullptr;
  font_cache_detail::g_interface_family = 0;
}
