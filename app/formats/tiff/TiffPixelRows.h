// The TIFF reader's row conversions, from 8-bit samples as they stand in
// the file to pixels 0xTTRRGGBB, and the undoing of the horizontal
// predictor. Each has a vector form (Highway, run-time dispatch) and the
// scalar form it is held to byte for byte; the reader calls the vector one.
// Rows are read and written exactly: nothing before the first or past the
// last sample or pixel.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tiff_pixel_rows {

// Three samples a pixel: red, green, blue; T is `fill`.
void rgb_row(const uint8_t* in, size_t pixels, uint8_t fill, uint32_t* out);
// A row of PackBits-coded RGB samples, as unpacking it with
// bw::platform::unpack_bits into `samples` (3 * pixels bytes of scratch) and
// then rgb_row, in one pass. Answers the source bytes used, or -1 as the
// unpacking (`out` is then partly written).
int64_t packbits_rgb_row(const uint8_t* src, size_t src_size, uint8_t* samples, size_t pixels,
                         uint8_t fill, uint32_t* out);
// Four samples a pixel, the fourth alpha; T is 255 minus it.
void rgba_row(const uint8_t* in, size_t pixels, uint32_t* out);
// Three planes of one sample each; T is `fill`.
void planes_row(const uint8_t* r, const uint8_t* g, const uint8_t* b, size_t pixels, uint8_t fill,
                uint32_t* out);
// One grey level a pixel, as red, green and blue; T is `fill`.
void grey_row(const uint8_t* in, size_t pixels, uint8_t fill, uint32_t* out);
// The horizontal predictor over `pixels` pixels of `stride` samples (1 to
// 4): each sample becomes its sum with the one `stride` bytes before it, modulo
// 256, from the second pixel on.
void predict_row(uint8_t* row, size_t pixels, uint32_t stride);

// The writer's samples from pixels 0xTTRRGGBB: red, green, blue; and with a
// fourth, 255 - T.
void pixels_to_rgb(const uint32_t* in, size_t pixels, uint8_t* out);
void pixels_to_rgba(const uint32_t* in, size_t pixels, uint8_t* out);

void rgb_row_scalar(const uint8_t* in, size_t pixels, uint8_t fill, uint32_t* out);
void rgba_row_scalar(const uint8_t* in, size_t pixels, uint32_t* out);
void planes_row_scalar(const uint8_t* r, const uint8_t* g, const uint8_t* b, size_t pixels,
                       uint8_t fill, uint32_t* out);
void grey_row_scalar(const uint8_t* in, size_t pixels, uint8_t fill, uint32_t* out);
void predict_row_scalar(uint8_t* row, size_t pixels, uint32_t stride);
void pixels_to_rgb_scalar(const uint32_t* in, size_t pixels, uint8_t* out);
void pixels_to_rgba_scalar(const uint32_t* in, size_t pixels, uint8_t* out);

}  // namespace tiff_pixel_rows
