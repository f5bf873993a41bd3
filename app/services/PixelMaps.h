// Pixel maps over the application's own pixel buffers: 32-bit ARGB maps for
// the images the older dialogs copy to the screen (the slider thumbs, the
// palettes' pictures) and 8-bit grey maps for masks and grey previews.
//
// The record keeps the fields the older core fills in; the buffers belong
// to the caller, except that dispose_argb_pixmap frees the buffer as well
// (it must then have come from new[] of uint32_t). Main thread only.
#pragma once

#include <cstdint>

#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/qd.h"

// One colour-table entry: the index value and its colour.
struct ColorSpec {
  int16_t value = 0;
  bw::platform::RGBColor16 rgb;
};
static_assert(sizeof(ColorSpec) == 8);

// The 256-entry colour table of a grey map: seed, flags, last index and
// the entries, 2056 bytes as the toolbox's table.
struct ColorTable {
  int32_t seed = 0;
  int16_t flags = 0;
  int16_t size = 0;  // the last index (255)
  ColorSpec table[256];
};
static_assert(sizeof(ColorTable) == 2056);

// The top bit of row_bytes marks a pixel map (rather than a bit map).
inline constexpr uint16_t kPixMapRowBytesFlag = 0x8000;
inline constexpr uint32_t kArgbPixelFormat = 0x41524742;  // 'ARGB'
inline constexpr int16_t kRgbDirectPixelType = 16;

struct PixMap {
  void* base_address = nullptr;
  uint16_t row_bytes = kPixMapRowBytesFlag;
  QDRect bounds{0, 0, 0, 0};
  int16_t pixel_type = 0;
  int16_t pixel_size = 0;
  int16_t component_count = 0;
  int16_t component_size = 0;
  uint32_t pixel_format = 0;
  ColorTable* color_table = nullptr;
  void* extension = nullptr;
};

// A 32-bit map with empty bounds and no buffer; null when it cannot be made.
PixMap* new_argb_pixmap();
// Bounds (0, 0, height, width), rows of width x 4 bytes over `buffer`.
void attach_pixmap_buffer(PixMap* map, int16_t height, int16_t width, void* buffer);
// The bounds and row bytes of attach_pixmap_buffer, the buffer left alone.
void set_pixmap_size(PixMap* map, int16_t height, int16_t width);
// Frees the buffer and the map; nothing for null.
void dispose_argb_pixmap(PixMap* map);

// An 8-bit grey map (entry i is i x 257 in every channel, a fresh seed)
// with empty bounds and no buffer; null, with nothing left allocated, when
// the map or its table cannot be made.
PixMap* new_gray_pixmap();
// Bounds (0, 0, height, width), rows of width bytes over `buffer`.
void attach_gray_pixmap_buffer(PixMap* map, int16_t height, int16_t width, void* buffer);
// Frees the map and its table (not the buffer); nothing for null.
void dispose_gray_pixmap(PixMap* map);

// The row byte count without the pixel-map bit.
inline int32_t pixmap_row_bytes(const PixMap& map) {
  return map.row_bytes & 0x3FFF;
}
