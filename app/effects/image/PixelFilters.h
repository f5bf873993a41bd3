// Smoothing kernels over tile pictures, and the high pass and sharpening
// built on them: a pyramid of separable [1 2 1]/4 passes with doubling
// spacing (1, 2, 4 ... pixels), each down the columns and then along the
// rows, the last one blended in by the radius's fractional octave. The blur
// grows continuously with the radius while its cost grows with log2 of it:
// a radius of 100 costs at most seven column-and-row passes.
//
// Every kernel filters one rectangle of its source picture in place,
// through a scratch picture of the same size; high pass and sharpen first
// copy the rectangle into a keep picture. All pixel arithmetic is integer,
// per byte, with rounding, so results are exact and do not depend on the
// machine or the number of threads.
//
// Three forms:
//   - widened (the colour kernels): each pass also filters the pixels up to
//     the spacing beyond the rectangle, read from the pictures themselves
//     (repeated at the picture's borders, or wrapped around with the
//     pattern wrap), so the rectangle's edge blends with its surroundings;
//   - rectangle (the channel and transparency-byte kernels): the lines end
//     at the rectangle, its end pixels repeated;
//   - opacity-weighted (soften_color_and_transparency): fully transparent
//     pixels lend no colour, and everything beyond the rectangle counts as
//     fully transparent.
//
// A rectangle narrower or lower than 2 pixels is left as it is, and a
// radius large for its rectangle is held to the largest spacing that fits
// (at most half its smaller side): its last octave is blended in fully,
// never extrapolated.
//
// A kernel answers false, with the pictures untouched, when its line
// buffers cannot be had. Main thread only: the progress relay is one per
// process.
#pragma once

#include <cstdint>
#include <memory>

#include "rip/GeometryTypes.h"
#include "rip/PicDB.h"

class picture;

namespace fximage {

// What bounds every read and write: the document picture's size and its
// pattern wrap-around.
struct FilterBounds {
  int16_t height = 0;
  int16_t width = 0;
  bool wrap = false;
};
FilterBounds filter_bounds_of(const picture* p);

// A fraction of the work done; may be null.
using FilterProgressProc = void (*)(float fraction);

// Scratch state a caller makes before a kernel runs and drops after it;
// one state may serve several kernels in turn, each binding it anew.
struct PixelFilterState {
  std::unique_ptr<uint32_t[]> line0, line1;
  int32_t capacity = 0;
  FilterBounds bounds;
  // Bound by the setup; the pictures belong to the caller.
  TilePicture* source = nullptr;
  TilePicture* scratch = nullptr;
  QDRect rect{0, 0, 0, 0};
};

// Binds the pictures and the rectangle and reserves max(w, h) + 200 words
// a line buffer; false (no buffers) when they cannot be had.
bool pixel_filter_state_setup(PixelFilterState* state, const FilterBounds& bounds,
                              TilePicture* source, TilePicture* scratch, const QDRect& rect);
// Grows both line buffers to n words (never shrinks them); false, with no
// buffers and a capacity of 0, when they cannot be had.
bool pixel_filter_state_reserve(PixelFilterState* state, int32_t n);

// The margin in pixels a soften of this radius reaches: 0 for 0, else
// floor(1.25 x radius) + 1.
int16_t blur_margin(float radius);

// Soften. `all_bytes` filters byte 3 too (else it stays as it was).
bool soften_color_pixels(PixelFilterState* state, const FilterBounds& bounds, TilePicture* source,
                         TilePicture* scratch, const QDRect& rect, float radius,
                         FilterProgressProc progress, bool all_bytes);
// An 8-bit channel picture (four samples a word).
bool soften_channel_plane(PixelFilterState* state, const FilterBounds& bounds, TilePicture* channel,
                          TilePicture* scratch, const QDRect& rect, float radius,
                          FilterProgressProc progress);
// Byte 3 only; bytes 0-2 never change.
bool soften_transparency_byte(PixelFilterState* state, const FilterBounds& bounds,
                              TilePicture* source, TilePicture* scratch, const QDRect& rect,
                              float radius, FilterProgressProc progress);
bool soften_color_and_transparency(PixelFilterState* state, const FilterBounds& bounds,
                                   TilePicture* source, TilePicture* scratch, const QDRect& rect,
                                   float radius, FilterProgressProc progress);

// High pass: keep - softened + 128 per filtered byte, held to 0..255.
bool highpass_color_pixels(PixelFilterState* state, const FilterBounds& bounds, TilePicture* source,
                           TilePicture* scratch, TilePicture* keep, const QDRect& rect,
                           float radius, FilterProgressProc progress, bool all_bytes);
bool highpass_channel_plane(PixelFilterState* state, const FilterBounds& bounds,
                            TilePicture* channel, TilePicture* scratch, TilePicture* keep,
                            const QDRect& rect, float radius, FilterProgressProc progress);
bool highpass_transparency_byte(PixelFilterState* state, const FilterBounds& bounds,
                                TilePicture* source, TilePicture* scratch, TilePicture* keep,
                                const QDRect& rect, float radius, FilterProgressProc progress);

// Sharpen: a byte brighter than its softened value by d moves up by
// highlight x d, a darker one down by shadow x d, held to 0..255. The colour
// form sharpens red, green and blue as their switches say.
struct SharpenAmounts {
  float highlight = 1.0f;
  float shadow = 1.0f;
  bool red = true, green = true, blue = true;
};
bool sharpen_color_pixels(PixelFilterState* state, const FilterBounds& bounds, TilePicture* source,
                          TilePicture* scratch, TilePicture* keep, const QDRect& rect, float radius,
                          const SharpenAmounts& amounts, FilterProgressProc progress,
                          bool all_bytes);
bool sharpen_channel_plane(PixelFilterState* state, const FilterBounds& bounds,
                           TilePicture* channel, TilePicture* scratch, TilePicture* keep,
                           const QDRect& rect, float radius, float highlight, float shadow,
                           FilterProgressProc progress);
bool sharpen_transparency_byte(PixelFilterState* state, const FilterBounds& bounds,
                               TilePicture* source, TilePicture* scratch, TilePicture* keep,
                               const QDRect& rect, float radius, float highlight, float shadow,
                               FilterProgressProc progress);

// Puts the progress relay back as it was at start (tests only).
void reset_pixel_filters_for_tests();

}  // namespace fximage
