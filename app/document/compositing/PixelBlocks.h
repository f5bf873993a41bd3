// In-memory pixel blocks and pixmap descriptors, used by text and thumbnail
// rendering.
//
// A pixel block is a relocatable block holding a rectangle header {top,
// left, bottom, right} (four 16-bit values in machine order; top and left 0)
// followed by (bottom - top) rows of (right - left) pixels: 32-bit pixels or,
// in byte blocks, bytes. A source may also be a pixmap-like record whose
// pixels lie elsewhere; PixelBlockRef views either.
//
// Every rectangle operation first checks that both blocks and rectangles
// exist, that both rectangles have non-negative top and left and lie inside
// their blocks, and that they have the same width and height; otherwise it
// does nothing. Rows are handled top to bottom.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/os/memory.h"
#include "rip/GeometryTypes.h"

constexpr size_t kPixelBlockHeaderBytes = 8;

// A block's rectangle and the start of its pixels (rows packed).
struct PixelBlockRef {
  QDRect bounds{0, 0, 0, 0};
  uint8_t* data = nullptr;
};

// The view of a block made by new_pixel_handle (or its byte form); an empty
// view for a null or too-short handle.
PixelBlockRef pixel_block_of(bw::platform::Handle block, int bytes_per_pixel);
// A view of pixels held elsewhere: {rectangle, data pointer}.
inline PixelBlockRef pixel_record(const QDRect& bounds, void* data) {
  return PixelBlockRef{bounds, static_cast<uint8_t*>(data)};
}
// Writes the header of a block of `bytes_per_pixel` pixels; false when the
// block is too small for the rectangle.
bool set_pixel_block_header(bw::platform::Handle block, int16_t height, int16_t width,
                            int bytes_per_pixel);
// The block's header rectangle; false for a null or too-short block.
bool get_pixel_handle_rect(bw::platform::Handle block, QDRect* out);

// d = s.
void copy_pixel_rect(const PixelBlockRef& src, const QDRect& sr, const PixelBlockRef& dst,
                     const QDRect& dr);
void copy_byte_rect(const PixelBlockRef& src, const QDRect& sr, const PixelBlockRef& dst,
                    const QDRect& dr);
// d's colour channels move toward s by the 16-bit opacity q.
void blend_pixel_rect(const PixelBlockRef& src, const QDRect& sr, const PixelBlockRef& dst,
                      const QDRect& dr, uint16_t opacity);
// s over d by s's transparency byte (0 opaque, 255 skipped); d becomes opaque.
void composite_pixel_rect(const PixelBlockRef& src, const QDRect& sr, const PixelBlockRef& dst,
                          const QDRect& dr);
// The same scaled by the 16-bit opacity q.
void composite_pixel_rect_opacity(const PixelBlockRef& src, const QDRect& sr,
                                  const PixelBlockRef& dst, const QDRect& dr, uint16_t opacity);
// Darkens d where the byte mask is not 255, by the 16-bit strength q.
void shade_pixel_rect(const PixelBlockRef& mask, const QDRect& sr, const PixelBlockRef& dst,
                      const QDRect& dr, uint16_t strength);
// d = v over the destination rectangle.
void fill_pixel_rect(const PixelBlockRef& dst, const QDRect& dr, uint32_t value);

// A pixmap descriptor.
struct PixmapDescriptor {
  void* data = nullptr;
  uint8_t valid = 0;
  int32_t row_bytes = 0;
  int32_t width = 0;
  int32_t height = 0;
  int16_t bits_per_pixel = 0;
  int16_t bits_per_pixel_2 = 0;
  int16_t bytes_per_pixel = 0;
  uint8_t top_down = 0;
  int32_t row_length = 0;   // bytes per pixel x width
  int32_t row_slack = 0;    // row bytes - row length
  int32_t row_step = 0;     // to the next row
  int32_t end_to_next = 0;  // from a row's end to the next row's start
  int32_t extra = 0;
  uint8_t trailing_flag = 0;
};

// Describes `data`: the height's absolute value is used; rows step forward
// when top-down, else backward.
void init_pixmap(PixmapDescriptor* d, void* data, int32_t row_bytes, int32_t width, int32_t height,
                 int16_t bits_per_pixel, bool top_down);
// A caller's buffer of 32-bit pixels, rows of width x 4 bytes, top-down.
void init_pixmap32(PixmapDescriptor* d, int32_t height, int32_t width, void* buffer);
inline uint8_t pixmap_flag(const PixmapDescriptor* d) {
  return d->valid;
}
