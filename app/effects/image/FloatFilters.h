// Filters over float planes: 32-bit tile pictures whose words each hold an
// IEEE single-precision value, normally a luminance from 0 to 1 (made by
// PictureRectToLuminance, PictureRects.h). The stylising effects run them
// between their conversion stages.
//
// The blur is the single-precision twin of the pixel soften (PixelFilters.h):
// a pyramid of separable [1 2 1]/4 passes with doubling spacing, whose last
// octave is blended in by the radius's fractional octave, so its cost grows
// with log2 of the radius. Unlike the pixel kernels nothing outside the
// rectangle is ever read: the values at the rectangle's ends are repeated
// outward. That matters, because the work pictures around a float rectangle
// hold 0xff000000 (about -1.7e38 as a float), and one stray read would
// poison the blur.
//
// The arithmetic is single precision in a fixed order (no fused
// multiply-add), so a plane comes out the same on every host and at any
// thread count.
//
// As with the pixel kernels, a rectangle narrower or lower than 2 pixels is
// left as it is by the blur and the high-pass blend, and a radius large for
// its rectangle is held to the largest spacing that fits: its last octave
// is blended in fully, never extrapolated.
//
// Every kernel answers false, with the plane untouched, when its line
// buffers cannot be had; the caller reports it (and records nothing).
// Main thread only: the progress relay is one per process.
#pragma once

#include <cstdint>
#include <memory>

#include "app/effects/image/PixelFilters.h"
#include "rip/GeometryTypes.h"
#include "rip/PicDB.h"

namespace fximage {

// Scratch state a caller makes before a kernel runs and drops after it;
// each kernel binds it anew.
struct FloatFilterState {
  std::unique_ptr<float[]> line0, line1;
  // The words as the tile store moves them, converted to and from floats
  // (never aliased as floats).
  std::unique_ptr<uint32_t[]> words;
  int32_t capacity = 0;
  // Bound by the setup; the planes belong to the caller.
  TilePicture* source = nullptr;
  TilePicture* scratch = nullptr;
  QDRect rect{0, 0, 0, 0};
};

// Binds the planes and the rectangle and makes the line buffers of
// max(w, h) floats; false (no buffers) when they cannot be had.
bool float_filter_state_setup(FloatFilterState* state, TilePicture* source, TilePicture* scratch,
                              const QDRect& rect);

// Blurs the rectangle of the plane in place, through the scratch plane.
bool float_pyramid_blur(FloatFilterState* state, TilePicture* plane, TilePicture* scratch,
                        const QDRect& rect, float radius, FilterProgressProc progress);
// plane = kept copy + k x (0.5 - blur of the plane), in place; the kept
// copy is written into `keep` first. A constant plane c becomes
// c + 0.5 k - k c.
bool float_highpass_blend(FloatFilterState* state, TilePicture* plane, TilePicture* scratch,
                          TilePicture* keep, const QDRect& rect, float radius, float k,
                          FilterProgressProc progress);
// The response of a 3 x 3 Laplacian, v = gain x (8 x centre - the eight
// neighbours), remapped to 0..1: v up to 0.62 is raised by 1 before the
// clamp, larger v only clamped. A gain of exactly 0 changes nothing.
bool float_laplacian_edges(FloatFilterState* state, TilePicture* plane, const QDRect& rect,
                           float gain, FilterProgressProc progress);
// 1.0 wherever the centre exceeds `centre_threshold` and all eight
// neighbours exceed `neighbour_threshold`; other values unchanged.
bool float_whiten_interior(FloatFilterState* state, TilePicture* plane, const QDRect& rect,
                           float centre_threshold, float neighbour_threshold,
                           FilterProgressProc progress);

// Puts the progress relay back as it was at start (tests only).
void reset_float_filters_for_tests();

}  // namespace fximage
