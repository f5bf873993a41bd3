// Reduces true-colour pixels to a palette of at most 256 colours: a colour
// histogram at n bits per channel, a median cut of its colour cube into
// boxes (one palette colour per box), an inverse table from any colour to
// its palette entry, and an error-diffusion dither of pixel rows to palette
// indices.
//
// Pixels are 32-bit words, red in bits 16-23, green 8-15, blue 0-7 (the top
// byte ignored). Palette components are written as value << 8 (255 becomes
// 0xFF00); readers take the high byte.
//
// Calling order: alloc, add (any number of times), median cut, free; then,
// to dither, build the inverse table, begin, one dither_row per image row
// from the top, end. The state is module-level (one quantisation at a time)
// and main thread only. Allocation failures answer false and show nothing:
// the caller reports.
#pragma once

#include <cstdint>
#include <vector>

#include "app/services/PixelMaps.h"
#include "platform/os/memory.h"

// The inverse table's handle: seed (32-bit), resolution (16-bit), then d^3
// palette indices as bytes (cell r * d^2 + g * d + b), then the
// hidden-colour record (a count byte, two zero bytes, one link byte per
// colour-table entry). Fields are stored big-endian.
inline constexpr int32_t kInverseSeedOffset = 0;
inline constexpr int32_t kInverseResolutionOffset = 4;
inline constexpr int32_t kInverseCellsOffset = 6;
// The handle is sized to d^3 plus this.
inline constexpr int32_t kInverseTableExtra = 268;

// The cell of a pixel in a cube at resolution n (1..8), in the histogram
// and the inverse table alike: r * d^2 + g * d + b of the top n bits of
// each channel.
inline uint32_t color_cell(uint32_t pixel, int16_t n) {
  const int shift = 8 - n;
  return (((pixel >> 16) & 0xFFu) >> shift) << (2 * n) | (((pixel >> 8) & 0xFFu) >> shift) << n |
         ((pixel & 0xFFu) >> shift);
}

// Clears d^3 counters (d = 2^n, n 1..8) and the total.
bool alloc_color_histogram(int16_t n);
// Counts the pixels; a counter stops at 65535 and its further pixels leave
// the total. Nothing happens without a histogram of resolution n.
void add_to_color_histogram(const uint32_t* pixels, int32_t count, int16_t n);
void free_color_histogram();
// A histogram set aside, so that one gathered over several pictures
// survives the quantisations made between (take leaves none behind; give
// puts it back in place of any).
struct KeptColorHistogram {
  std::vector<uint16_t> counts;
  int16_t n = 0;
  uint32_t total = 0;
};
KeptColorHistogram take_color_histogram();
void give_color_histogram(KeptColorHistogram kept);
// The histogram's counter of a cell and its total (tests and tools).
uint16_t color_histogram_count(int32_t cell);
uint32_t color_histogram_total();

// Builds k palette entries from the histogram into entries first ..
// first + k - 1 of `table` (its value fields untouched). Entries left over
// when the image has fewer colours keep theirs. False when there is no
// histogram of resolution n, the range leaves the table, or the box pool
// cannot be made.
bool median_cut_palette(ColorTable* table, int16_t first, int16_t k, int16_t n);

// Maps every cell of a cube at resolution n (3..6) to the palette entry the
// breadth-first flood from the entries' own cells reaches first. The handle
// is resized to d^3 + 268 bytes.
bool build_inverse_table(const ColorTable* table, bw::platform::Handle inverse, int16_t n);

// Dithering: begin needs an inverse table of more than 999 bytes; each
// dither_row maps min(count, width) pixels to palette indices, carrying the
// quantisation error to the right and to the two rows below.
bool begin_dither(int32_t width, const ColorTable* table, bw::platform::Handle inverse);
void dither_row(const uint32_t* pixels, uint8_t* out, int32_t count);
void end_dither();

void reset_quantizer_for_tests();
