// The text engine's font side: a registry of font records over the
// foundation font list, one CFont per font, and in each font lazily loaded
// glyph records (outline as a CShape tree, advance and bounds in 16.16 em,
// y down). Small text is drawn from ready 8-bit coverage bitmaps, kept per
// glyph, per exact text size and per horizontal sub-pixel phase in a pool
// of at most 1000 bitmaps a font (8000 for a two-byte font).
//
// Glyph records sit in a paged table for every font: 256 pages of 256
// records, chosen by the high and low byte of the 16-bit code, so any UTF-16
// unit has its record (a flat table of 256 would be overrun by every code
// above U+00FF).
//
// A glyph bitmap holds at most kMaxGlyphBitmapPixels pixels (its size is a
// 16-bit count); draw_glyph draws a larger glyph from its outline instead.
//
// Main thread only: the registry, its fonts and the shared scan converter
// are not reentrant, and drawing asserts it is not inside an OpenMP region.
#pragma once

#include <cstdint>

#include "foundation/VXFontList.h"
#include "rip/CQueue.h"
#include "rip/GeometryTypes.h"
#include "rip/Lists.h"
#include "rip/PixelView.h"
#include "rip/ScanConverter.h"

class CFont;
class CFontCache;
class CScaledBitmapCache;

inline constexpr int32_t kMaxGlyphBitmapPixels = 32767;
inline constexpr int32_t kSingleBytePoolLimit = 1000;
inline constexpr int32_t kTwoBytePoolLimit = 8000;

// A block of the header and `capacity` coverage bytes: rows of exactly
// rect-width bytes, top row first, 0 empty to 255 covered.
struct CGlyphBitmap {
  ListLinks pool;  // in the font's pool, oldest first
  CScaledBitmapCache* owner;
  int16_t phase;
  int32_t capacity;  // a multiple of 16; wider than 16 bits so no count can wrap
  IntRect rect;      // whole pixels from the pen's pixel column and rounded baseline
  uint8_t* coverage() { return reinterpret_cast<uint8_t*>(this + 1); }
  const uint8_t* coverage() const { return reinterpret_cast<const uint8_t*>(this + 1); }
};

class CScaledBitmapCache : public CQueue {
 public:
  int32_t size = 0;  // 16.16 pixels
  CGlyphBitmap* slots[8] = {};
};

struct CGlyphRecord {
  CFont* owner = nullptr;
  uint8_t loaded = 0;
  CQueue contours;          // top-level CShapes
  int32_t metrics[4] = {};  // origin x, origin y, advance x, advance y (16.16 em)
  IntRect bounds{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  CQueue caches;  // CScaledBitmapCache, newest first
};

class CFont : public CQueue {
 public:
  CFont(IVXFont* font, CScanConverterBase* converter, CFontCache* cache);
  ~CFont() override;

  TVXFontHolder font;
  CGlyphRecord** pages = nullptr;  // 256 page pointers, each page null until used
  uint8_t two_byte = 0;
  CFontCache* cache = nullptr;
  CScanConverterBase* converter = nullptr;
  ListLinks pool;
  int32_t pool_count = 0;
};

class CFontCache {
 public:
  CFontCache(IVXFontList* list, CScanConverterBase* converter);
  ~CFontCache();
  CFontCache(const CFontCache&) = delete;
  CFontCache& operator=(const CFontCache&) = delete;

  IVXFontList* list;
  CScanConverterBase* converter;
  CQueue fonts;
};

// --- Registry -------------------------------------------------------------------

// The record of the font named `name` (ignoring case); a name the list does
// not know gives the list's default font, or its record when it has one.
// Null when the list gives no font or memory runs out.
CFont* font_cache_find_by_name(CFontCache* cache, const TVXStringUTF8& name);
// The record of `font`, made when missing; null for a null font.
CFont* font_cache_find_by_font(CFontCache* cache, IVXFont* font);
// Records for every font of the list with outline kind 0 or 1; into an empty
// registry in family-name order.
void font_cache_load_all(CFontCache* cache);

// --- Glyph records ------------------------------------------------------------

// Loaded on first use; null only when memory runs out.
CGlyphRecord* find_glyph_record(CFont* font, uint16_t code);
// The four metrics; all 0 without a record.
void glyph_metrics(CFont* font, uint16_t code, int32_t out[4]);
CQueue* glyph_contours(CFont* font, uint16_t code);
// 16.16 em; 0 for a two-byte font.
int32_t glyph_pair_kerning(CFont* font, uint16_t left, uint16_t right);

// --- Scripts ------------------------------------------------------------------------

// The system has one script, Roman, written in the system encoding (Mac
// Roman).
inline constexpr int16_t kRomanScript = 0;
// True when the script's encoding is unknown here (every script but Roman);
// for Roman, exactly when the font's face holds the encoding's repertoire.
bool font_supports_script(CFont* font, int16_t script);
// The script of the font's family: Roman for every font here.
int16_t font_script(CFont* font);

// --- Bitmaps and drawing -----------------------------------------------------------

// The phase shift for a text size (16.16 pixels): 3, 2, 1 or 0 (8, 4, 2 or 1
// phases).
int32_t glyph_phase_shift(int32_t size);
// The bitmap of `code` at `size` for pen x (16.16 pixels), and the pixel
// column its rectangle counts from. Null when memory runs out or the glyph
// is too large for a bitmap.
CGlyphBitmap* get_glyph_bitmap(CFont* font, uint16_t code, int32_t size, int32_t pen_x,
                               int32_t* pixel_x);
// A new or reused bitmap of the glyph at `size` shifted right by
// phase / 2^shift pixels; null as above. The caller sets its owner.
CGlyphBitmap* render_glyph_bitmap(CFont* font, uint16_t code, int32_t size, int32_t phase,
                                  int32_t shift);
// Draws one character into 32-bit pixels at `pen` (16.16 pixels; x on the
// pen's column, y on the baseline) and advances the pen by its advance
// times the size. `clip` (whole pixels; null: the whole buffer) limits the
// drawing. Nothing is drawn, and the pen stays, when memory runs out.
void draw_glyph(CFont* font, const RasterBitmap& destination, uint16_t code, int32_t size,
                LongPoint* pen, uint32_t colour, int32_t opacity, int16_t mode,
                const IntRect* clip);

// --- The engine ---------------------------------------------------------------------

// The registry over the foundation font list, with the shared scan
// converter; made by text_engine_startup. Null before.
CFontCache* text_font_cache();
// Makes the registry and a record for every outline font of the list, and
// finds the interface font (string 124 of table 400 names it). False when
// the scan converter, the flattener or the registry cannot be made; a list
// without fonts gives an empty registry.
bool text_engine_startup();
// The interface font's record (null when no font answers its name) and its
// font family number (0 then).
CFont* text_interface_font();
int16_t text_interface_font_family();
// Deletes the registry and every font record (tests, and shutdown).
void text_engine_shutdown();
