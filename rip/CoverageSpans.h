// What the scan converter's coverage rows become: bytes of an 8-bit coverage
// bitmap, united with what they hold, or a colour blended into 32-bit pixels
// through a composite method's coverage kernel. Also the antialiased filled
// ellipse, drawn through the same converter and colour writer.
//
// Coverage values are 16.16 (0x10000 = the pixel fully covered); opacities
// are 16.16 too, and opacity 0 draws nothing. Uniting is a union (a
// probabilistic or), not a sum: the same shape drawn twice darkens its
// antialiased edge further but never passes 255, and separate contours of one
// glyph combine like overlapping translucent coats.
//
// Main thread only, like the converter they serve.
#pragma once

#include <cstdint>

#include "rip/CBezierFlattener.h"
#include "rip/CShape.h"
#include "rip/GeometryTypes.h"
#include "rip/PixelView.h"
#include "rip/ScanConverter.h"

// Unites `count` coverage values into bytes at opacity o (16.16).
void unite_coverage_row(int32_t opacity, uint8_t* bytes, const int32_t* coverage, int32_t count);

// Blends colour (its low 24 bits) into `count` pixels, each weighted by its
// coverage times the opacity, with the composite method's kernel. A method
// without a kernel draws nothing.
void blend_colour_coverage_row(int16_t method, int32_t opacity, uint32_t* pixels, uint32_t colour,
                               const int32_t* coverage, int32_t count, int32_t x, int32_t y);

// Span contexts: the converter's rows and columns are those of `target`
// within the destination view (row 0 is target.top).
struct CoverageSpanContext {
  const RasterBitmap* destination;  // 8-bit, one byte a pixel
  LongPoint origin;                 // the converter's (0, 0) in the view
  int32_t opacity;                  // 16.16
};

struct ColourSpanContext {
  const RasterBitmap* destination;  // 32-bit pixels
  LongPoint origin;
  uint32_t colour;
  int32_t opacity;  // 16.16
  int16_t method;   // composite method (rip/CompositeMethods.h)
};

void coverage_span_writer(void* context, int32_t row, int32_t x, int32_t count,
                          const int32_t* coverage);
void colour_span_writer(void* context, int32_t row, int32_t x, int32_t count,
                        const int32_t* coverage);

// An 8-bit, one-channel, top-down view over `bytes` whose rows are exactly
// width bytes.
void init_gray_bitmap(RasterBitmap* view, int32_t height, int32_t width, void* bytes);

// Row access of a view as the text code reads it. The row bytes are the
// signed distance from one row to the next; row y lies at base + i x row
// bytes, i = y for a top-down view and y - height + 1 otherwise.
inline void* bitmap_base_address(const RasterBitmap& view) {
  return view.pixels;
}
inline int16_t bitmap_row_bytes(const RasterBitmap& view) {
  return int16_t(view.stride);
}
inline int32_t bitmap_row_bytes32(const RasterBitmap& view) {
  return view.stride;
}
inline uint8_t* bitmap_row_address(const RasterBitmap& view, int32_t y) {
  return pixel_view_row<uint8_t>(view, y);
}
inline int32_t bitmap_row_pixels16(const RasterBitmap& view) {
  return view.stride / 2;
}
inline uint16_t* bitmap_row_address16(const RasterBitmap& view, int32_t y) {
  return pixel_view_row<uint16_t>(view, y);
}
// 32-bit pixels a row, as a 16-bit count.
inline int16_t bitmap_row_pixels(const RasterBitmap& view) {
  return int16_t(view.stride / 4);
}
// set_long_point under the name the text code calls it by; answers the point.
LongPoint set_long_point_b(LongPoint* p, int32_t x, int32_t y);

// The integer bounds (left, top, right, bottom) of a cubic's four 16.16
// points.
IntRect control_polygon_bounds(LongPoint start, const LongPoint controls[2], LongPoint end);

// The polygon of an ellipse filling `box` (pixels, in the converter's space):
// n = trunc(2 pi / sqrt(2 x 0.25 / r)) sides for the larger radius r, at
// least 8 and at most 300. Answers n.
int32_t add_ellipse_edges(CScanConverterBase* converter, const FloatRect& box);

// --- Contour trees -------------------------------------------------------------

// Adds the edges of `tree` (and of its children, recursively) mapped through
// `transform` and moved so that target's top-left pixel is the converter's
// (0, 0). Curves are flattened to a quarter pixel; a curve whose control
// polygon lies wholly above or below the target's rows adds nothing. Open
// contours are closed by a straight edge.
void feed_contour_edges(CScanConverterBase* converter, CBezierFlattener* flattener,
                        const CShape* tree, const FixedMatrix& transform, const IntRect& target);

// Renders the tree (its bounds mapped through transform and widened to whole
// pixels, cut to clip and to the destination) with the tree's fill rule:
// united into an 8-bit coverage bitmap at full opacity, or the tree's colour
// blended at its opacity into 32-bit pixels with composite method `method`.
// Nothing is drawn, and the converter is not touched, when the tree's bounds
// miss the clip. False when the converter or the shared flattener cannot be
// had (nothing drawn); true otherwise.
bool render_shape_coverage(CScanConverterBase* converter, const CShape* tree,
                           const FixedMatrix& transform, const RasterBitmap& destination,
                           const IntRect& clip);
bool render_shape_colour(CScanConverterBase* converter, const CShape* tree, int16_t method,
                         const FixedMatrix& transform, const RasterBitmap& destination,
                         const IntRect& clip);

// Fills the ellipse inside `rect` (16.16 pixels) mapped through `transform`,
// clipped to `clip` (whole pixels of the destination). False when the
// converter cannot take the target's size; true otherwise, also when
// nothing lies inside the clip.
bool fill_ellipse(CScanConverterBase* converter, const IntRect& rect, uint32_t colour,
                  int32_t opacity, int16_t method, const FixedMatrix& transform,
                  const RasterBitmap& destination, const IntRect& clip);
