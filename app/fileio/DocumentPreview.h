// The document preview: the flattened picture reduced so that its longer
// side is at most 120 pixels, as the native file's 'RETP' chunk stores it,
// and the reduced composite behind it.
//
// The reduction samples the picture every step-th pixel of every step-th
// row, where the step is a divisor of the 240-pixel tile, so that a reduced
// tile is a whole number of pixels. Each sampled row is the document's own
// row compositing (wet paint, layers with their kernels and masks, shapes,
// text, lit impasto), so the preview shows what the display shows.
//
// Main thread only (the row compositing's scratch rows are process-wide).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "rip/GeometryTypes.h"

class canvas;

namespace bw::fileio {

// The reduction steps: the divisors of the tile side.
inline constexpr int16_t kPreviewSteps[] = {1,  2,  3,  4,  5,  6,  8,  10,  12,
                                            15, 20, 24, 30, 40, 60, 80, 120, 240};
// The longest side of a preview.
inline constexpr int32_t kPreviewLongestSide = 120;
// The 'RETP' record's rectangle before its pixels.
inline constexpr size_t kPreviewRecordHead = 8;

// The preview record: a rectangle {0, 0, height, width} and height x width
// pixels, rows top to bottom.
struct DocumentPreview {
  int16_t top = 0;
  int16_t left = 0;
  int16_t bottom = 0;  // height
  int16_t right = 0;   // width
  std::vector<uint32_t> pixels;
};

// A destination the reduced composite draws into: `row_pixels` apart, its
// pixel (0, 0) at `pixels`, `height` x `width` pixels in all.
struct PreviewPixelMap {
  uint32_t* pixels = nullptr;
  int32_t row_pixels = 0;
  int16_t height = 0;
  int16_t width = 0;
};

// 1 when the 16.16 scale is at least 1.0; otherwise the smallest step s of
// kPreviewSteps whose 1/s (in 16.16) is at most the scale; 240 when none is.
int16_t reduction_step(int32_t scale);

// The reduced size of a height x width picture at *scale (16.16): with a
// step above 1 both sides are first rounded up to multiples of the step,
// then (side - 1) / step + 1. *scale becomes the reduced longer side over
// the rounded longer side. Sides of 0 or less give 0 x 0.
void reduced_size(int16_t height, int16_t width, int16_t* reduced_height, int16_t* reduced_width,
                  int32_t* scale);

// Draws the flattened document at the scale (16.16) into the destination
// rectangle (reduced pixels; its pixel (v, h) shows picture pixel
// (v x step, h x step)), tile row by tile row. Parts of the rectangle outside
// the picture or the pixel map are left alone. With the document's own
// pixels hidden (its transparent background) the base is the 8 x 8
// checkerboard of 0xFFFFFF and 0xCCCCCC in destination pixels, light where
// (row / 8) and (column / 8) differ in parity. Result pixels carry top byte
// 255.
void composite_document_reduced(canvas* doc, const QDRect& destination, const PreviewPixelMap& map,
                                int32_t scale);

// The document's preview (longer side at most 120, a picture of at most 120
// pixels on both sides at its own size); null for no document, an empty
// picture, or when memory for the record is short.
std::unique_ptr<DocumentPreview> make_document_preview(canvas* doc);

// The stored 'RETP' payload: the four int16 of the rectangle, then the
// pixels, each big-endian (8 + 4 x height x width bytes).
std::vector<uint8_t> encode_preview_record(const DocumentPreview& preview);

}  // namespace bw::fileio
