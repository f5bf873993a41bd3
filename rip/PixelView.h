// Raster bitmaps and pixel views.
//
// A RasterBitmap describes rectangular pixel memory handed between the text
// engine, the text effects, the colour mixer, the brush engine and the raster
// routines: glyph masks, shadows, previews and scratch buffers. It describes
// memory; it does not hide it. A pixel view is a RasterBitmap used through the
// typed operations of one pixel kind:
//
//   MaskPixel    8-bit coverage, 0 (none) to 255 (full)
//   Rgb555Pixel  16-bit: bit 15 a one-bit coverage flag (1 = covered),
//                red bits 10-14, green 5-9, blue 0-4, each 0 to 31
//   ArgbPixel    32-bit packed pixel: transparency (255 - alpha) in bits
//                24-31, red 16-23, green 8-15, blue 0-7
//
// Operations that exist for several kinds are templates over the pixel type
// (instantiated for the three above); the template argument must match the
// view's bytes_per_pixel.
//
// Row addressing: row y, counted from the top of the image, starts at
// pixels + r * stride, with r = y for a top-down view and r = y + 1 - height
// for a bottom-up one, so a bottom-up view's `pixels` addresses its bottom
// row. Pixel x lies x * bytes_per_pixel bytes further.
//
// A view is cleared (no memory, not valid), owning (after pixel_view_alloc)
// or borrowing (after pixel_view_alias, pixel_view_subview, or init_pixmap on
// a caller's buffer). Only an owning view releases memory, and only through
// pixel_view_free. Nothing here reports errors: a failed allocation leaves a
// valid view with null `pixels`, and every operation on such a view does
// nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rip/GeometryTypes.h"

using MaskPixel = uint8_t;
using Rgb555Pixel = uint16_t;
using ArgbPixel = uint32_t;

struct RasterBitmap {
  void* pixels = nullptr;       // first row in memory; null: no memory
  int32_t row_bytes = 0;        // bytes from one row to the next, positive
  int32_t width = 0;            // pixels per row
  int32_t height = 0;           // rows
  int32_t depth = 0;            // bits per pixel: 8, 16 or 32
  int32_t pixel_size = 0;       // bits per pixel again; 0 makes stride and row_skip 0
  int32_t bytes_per_pixel = 0;  // 1, 2 or 4
  int32_t top_down = 0;         // 1: row 0 first in memory; 0: bottom-up
  int32_t row_padding = 0;      // row_bytes - row_data_bytes
  int32_t row_data_bytes = 0;   // bytes_per_pixel * width
  int32_t stride = 0;           // signed step from row y to row y + 1
  int32_t row_skip = 0;         // stride - row_data_bytes
  int32_t user_value = 0;       // the caller's word
  uint8_t valid = 0;            // 1 once initialised
  int32_t aux_word = 0;         // carried by aliases, not read here
  uint8_t owns_pixels = 0;      // 1 when pixel_view_free must release `pixels`
};

// --- Initialisers ------------------------------------------------------------

// Fills the record: pixels, valid := 1, row_bytes, width, height := |height|,
// depth and pixel_size := depth, bytes_per_pixel, top_down := 0 or 1,
// user_value, and the four derived fields. Leaves aux_word and owns_pixels.
void init_pixmap(RasterBitmap* bitmap, void* pixels, int32_t row_bytes, int32_t width,
                 int32_t height, int32_t depth, int32_t bytes_per_pixel, bool top_down,
                 int32_t user_value);
// The same with pixel_size given separately.
void init_pixmap_fields(RasterBitmap* bitmap, void* pixels, int32_t row_bytes, int32_t width,
                        int32_t height, int32_t depth, int32_t pixel_size, int32_t bytes_per_pixel,
                        bool top_down, int32_t user_value);
// The valid byte.
uint8_t pixmap_flag(const RasterBitmap& bitmap);

// --- Life of a view -----------------------------------------------------------

// valid := 0, pixels := null, aux_word := 0, owns_pixels := 0; nothing else.
void pixel_view_clear(RasterBitmap* view);

// Clears the view and allocates a top-down view of rect's size (width and
// height each truncated to 16 bits) as a counted block; owns_pixels := 1.
// Allocation failure, or a size that is negative or does not fit in 32 bits,
// gives a valid view with null pixels.
template <class P>
void pixel_view_alloc(RasterBitmap* view, const IntRect& rect);

// A non-owning view of the same memory and layout; an invalid view when the
// source is null or not valid.
void pixel_view_alias(RasterBitmap* view, const RasterBitmap* source);

// A non-owning view of the part rect of source, rect being given in a space
// whose point origin is the source's top-left pixel. The rectangle is not
// clipped: it must lie inside the source.
void pixel_view_subview(const RasterBitmap& source, LongPoint origin, const IntRect& rect,
                        RasterBitmap* view);

// Releases the pixel memory of a valid owning view; changes no field.
void pixel_view_free(RasterBitmap* view);

// --- Row access -----------------------------------------------------------------

// Address of row y (no bounds check).
template <class P>
inline P* pixel_view_row(const RasterBitmap& view, int32_t y) {
  const int64_t r = view.top_down ? y : int64_t{y} + 1 - view.height;
  return reinterpret_cast<P*>(static_cast<uint8_t*>(view.pixels) +
                              static_cast<std::ptrdiff_t>(r * view.stride));
}

// True when the view has memory and at least one pixel.
inline bool pixel_view_has_pixels(const RasterBitmap& view) {
  return view.pixels != nullptr && view.width > 0 && view.height > 0;
}

// The stride of a view in its own pixels (arithmetic shift).
int32_t rgb555_row_stride(const RasterBitmap& view);

// 32-bit buffers as the text engine and the shape renderer use them.
uint32_t* pixel_buffer_row(const RasterBitmap& buffer, int16_t y);
int32_t pixel_buffer_stride_words(const RasterBitmap& buffer);
void* pixel_buffer_pixels(const RasterBitmap& buffer);
int32_t pixel_buffer_width(const RasterBitmap& buffer);
int32_t pixel_buffer_height(const RasterBitmap& buffer);

// --- 16-bit pixels ------------------------------------------------------------------

inline constexpr uint32_t rgb555_flag(Rgb555Pixel p) {
  return (p >> 15) & 1u;
}
inline constexpr uint32_t rgb555_red(Rgb555Pixel p) {
  return (p >> 10) & 31u;
}
inline constexpr uint32_t rgb555_green(Rgb555Pixel p) {
  return (p >> 5) & 31u;
}
inline constexpr uint32_t rgb555_blue(Rgb555Pixel p) {
  return p & 31u;
}
// Stores bit 0 of value into bit 15.
inline void rgb555_set_flag(Rgb555Pixel* p, uint32_t value) {
  *p = static_cast<Rgb555Pixel>((*p & 0x7FFFu) | ((value & 1u) << 15));
}
// Store a value 0 to 31 into the field; other bits are kept (the value is not
// masked, so it must be within range).
inline void rgb555_set_red(Rgb555Pixel* p, uint32_t v) {
  *p = static_cast<Rgb555Pixel>((*p & ~(31u << 10)) | (v << 10));
}
inline void rgb555_set_green(Rgb555Pixel* p, uint32_t v) {
  *p = static_cast<Rgb555Pixel>((*p & ~(31u << 5)) | (v << 5));
}
inline void rgb555_set_blue(Rgb555Pixel* p, uint32_t v) {
  *p = static_cast<Rgb555Pixel>((*p & ~31u) | v);
}
inline constexpr Rgb555Pixel make_rgb555(uint32_t flag, uint32_t red, uint32_t green,
                                         uint32_t blue) {
  return static_cast<Rgb555Pixel>(blue | (red << 10) | (green << 5) | ((flag & 1u) << 15));
}
