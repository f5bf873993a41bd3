// Rasterising placed outlines: DTShape trees, quadrilaterals and rectangular
// frames turned into edges of the exact-area scan converter and composited
// into a 32-bit pixel buffer, or united into an 8-bit coverage bitmap.
//
// On the way every outline point goes through a DTPlacementMap (which bends
// it along the text's curve) and then through a matrix from document to
// buffer pixels. Each operation works the same way: the bounds (the shape's
// stored bounds, or the ones given) are mapped so and rounded out, clipped
// to the clip rectangle and to the buffer, and only that part of the buffer
// is drawn; bounds that are empty or miss the clip draw nothing and succeed.
// An operation answers false, compositing nothing, when the converter
// refuses to begin, when the shared flattener or a row buffer cannot be had,
// or when the converter cannot take an edge.
//
// Opacities are floats from 0 to 1, taken into the kernels as 16.16
// (value x 65536 + 0.5, truncated); 0 draws nothing in every mode. Kernel
// indexes are those of rip/CoverageKernels.h. Main thread only: the shared
// flattener and the converter keep their work in themselves.
#pragma once

#include <cstdint>

#include "rip/DTBezierFlattener.h"
#include "rip/DTGeometry.h"
#include "rip/DTPlacementMap.h"
#include "rip/DTShape.h"
#include "rip/GeometryTypes.h"
#include "rip/PixelView.h"
#include "rip/ScanConverter.h"

// Fills the tree with its fill colour at its fill opacity (non-zero winding
// unless the shape's even-odd flag is set). Into the colours through the
// method's kernel; with to_mask, the coverage is written instead as
// transparency into each touched pixel's top byte (255 - coverage x 255,
// rounded; the colour bytes are left); with to_mask and inverted, the
// colour is composited with the span's top bytes inverted for the while.
bool render_placed_shape(CScanConverterBase* converter, const DTShape* shape, int16_t method,
                         const DTPlacementMap* map, const DTMatrix& matrix,
                         const RasterBitmap& buffer, const IntRect& clip, bool to_mask,
                         bool inverted);

// The tree in one pass with a second colour laid under it: each span's
// colour (the stroke colour at the stroke opacity with `stroke`, else the
// fill's) has the second colour composited over it at the second opacity
// with the second kernel, and where the 8-bit second view (which may be
// null) covers the span, the colour is composited back through the view's
// bytes; the result goes through the coverage with `kernel`. The second
// view's rectangle is in buffer pixels. Stroked outlines fill by non-zero
// winding, others by the shape's own rule.
bool render_placed_shape_prepared(CScanConverterBase* converter, const DTShape* shape, bool stroke,
                                  int16_t kernel, const DTPlacementMap* map, const DTMatrix& matrix,
                                  const RasterBitmap& buffer, const IntRect& clip,
                                  const RasterBitmap* second_view, const IntRect& second_rect,
                                  uint32_t second_colour, float second_opacity,
                                  int16_t second_kernel);

// The tree's coverage united into an 8-bit bitmap at full opacity,
// whatever the shape's opacities (the caller weights the bitmap later). A
// shape marked stroked fills by non-zero winding, others by their own rule.
bool render_placed_coverage(CScanConverterBase* converter, const DTShape* shape,
                            const DTPlacementMap* map, const DTMatrix& matrix,
                            const RasterBitmap& bitmap, const IntRect& clip);

// A quadrilateral (corners in order, the fourth joined back to the first)
// in document pixels, filled by non-zero winding. `bounds` holds the corners.
bool render_quad(CScanConverterBase* converter, const DTRect& bounds, const DTPoint corners[4],
                 uint32_t colour, float opacity, int16_t kernel, const DTMatrix& matrix,
                 const RasterBitmap& buffer, const IntRect& clip);
// The same with bounds and corners in curve coordinates: each side is bent
// through the map, split in halves until its mapped middle lies within a
// quarter pixel of its chord's.
bool render_quad_mapped(CScanConverterBase* converter, const DTRect& bounds,
                        const DTPoint corners[4], uint32_t colour, float opacity, int16_t kernel,
                        const DTPlacementMap* map, const DTMatrix& matrix,
                        const RasterBitmap& buffer, const IntRect& clip);
// A frame border_x wide at the sides and border_y at top and bottom, inside
// the rectangle, as four straight quads between mapped corners (the sides
// full height, top and bottom between them). Borders are taken as at most
// half the frame's size (a wider one fills the whole rectangle) and at
// least 0, so no pixel of the frame is painted twice.
bool render_rect_frame_mapped(CScanConverterBase* converter, const DTRect& rect,
                              const DTPlacementMap* map, float border_x, float border_y,
                              uint32_t colour, float opacity, int16_t kernel,
                              const DTMatrix& matrix, const RasterBitmap& buffer,
                              const IntRect& clip);

// Adds the edges of the tree, every point mapped through the map and then
// `matrix` (which maps into the converter's space), for a converter begun
// with view's size (view.left and view.top are 0). A straight segment (its
// controls on its anchors) is one edge; a cubic wholly above or below the
// view adds nothing, others are flattened at a quarter pixel. An open
// contour is closed by a straight edge. False on the first edge the
// converter cannot take.
bool add_placed_edges(CScanConverterBase* converter, DTBezierFlattener* flattener,
                      const DTShape* shape, const DTPlacementMap* map, const DTMatrix& matrix,
                      const IntRect& view);
