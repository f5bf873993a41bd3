// How the text of a text layer is filled: one colour, or a block of pixels
// used as a repeating tile or stretched over a target rectangle. The text
// layer record stores its fills in the big-endian form below.
//
// Stored form: the kind (one byte); for kind 0 the colour (uint32, 5 bytes in
// all); otherwise the block rectangle as four int16 (top, left, bottom,
// right) and width x height pixels, one uint32 each (9 + 4 w h bytes).
//
// Main thread only: the block comes from the foundation's allocator.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/toolbox/qd.h"
#include "rip/GeometryTypes.h"

enum : uint16_t {
  kFillSourceColour = 0,
  kFillSourceTile = 1,     // the block repeats over the text
  kFillSourceStretch = 2,  // the block is stretched over the target rectangle
};

inline constexpr size_t kFillSourceColourBytes = 5;
inline constexpr size_t kFillSourceBlockHeaderBytes = 9;

struct DTFillSource {
  uint16_t kind = kFillSourceColour;
  uint32_t colour = 0;  // packed pixel, used when kind is 0
  QDRect block{0, 0, 0, 0};
  uint32_t* pixels = nullptr;  // row after row; owned; null without a block
  IntRect target{0, 0, 0, 0};

  DTFillSource() = default;
  ~DTFillSource();
  DTFillSource(const DTFillSource&) = delete;
  DTFillSource& operator=(const DTFillSource&) = delete;
};

// Kind 0, no pixels, target rectangle cleared.
void fill_source_init(DTFillSource* f);
// A colour fill from its four bytes: the top byte, red, green and blue.
void fill_source_init_colour(DTFillSource* f, uint8_t top, uint8_t red, uint8_t green,
                             uint8_t blue);
void fill_source_free(DTFillSource* f);
// The pixels of a block rectangle: width x height, or 0 when either side is
// not positive (an inverted rectangle holds no pixels, although the product
// of its two negative sides is positive).
size_t fill_source_pixel_count(const QDRect& r);
// Frees any old block, stores the rectangle and allocates its pixels; false
// when they cannot be had (the rectangle is kept, the pixels are null).
bool fill_source_alloc(DTFillSource* f, const QDRect& r);
// Whether the stored kind byte (the low byte of the kind) says colour.
bool fill_source_is_colour(const DTFillSource& f);
size_t fill_source_stored_size(const DTFillSource& f);
// Writes fill_source_stored_size bytes at the cursor and advances it.
void fill_source_write(const DTFillSource& f, uint8_t** cursor);
// Reads the stored form at the cursor, taking at most *remaining bytes, and
// advances both. A record shorter than its rectangle asks for is refused
// before anything is allocated, leaving the fill, cursor and *remaining as
// they were. A block that cannot be allocated leaves the rectangle set and no
// pixels, and answers false.
bool fill_source_read(DTFillSource* f, const uint8_t** cursor, size_t* remaining);
