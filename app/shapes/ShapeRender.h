// The shape rasteriser: a shape layer is never kept as pixels; whenever its
// pixels are needed its path goes through the shared scan converter
// (rip/ScanConverter.h) as unordered 16.16 edges, under the shape's fill rule
// (non-zero unless the even-odd bit is set), with its compound members in the
// same conversion so that they cut holes by that rule.
//
// Two passes: the fill (the path's own edges, an open path closed by a
// straight edge from its last anchor to its first) and the stroke (the
// outline the stroker of app/document/selectionops/ShapeStroke.h draws around
// the centre line). Each pass is gated on its own opacity: a shape whose
// fill is fully transparent still shows its stroke.
//
// A pass writes the coverage rows in one of three ways (ShapeSpanContext):
//   mask         only the top byte changes: min(old, 255 - (c >> 8 & 255)),
//                0 at full coverage, so shapes unite into a mask byte;
//   direct       the pixel becomes the colour with top byte
//                255 - (c >> 8 & 255), the colour itself (top byte 0) at full
//                coverage (layer conversion);
//   compositing  the colour is blended into the pixels through the coverage
//                kernel of the pass's composite method at the pass's opacity.
//
// Conversions on top: the rasters of a shape as new image layers (fill and
// stroke, each carrying its outline as a frisket) and the shape's outline as
// a frisket.
//
// Main thread only, never inside an OpenMP region: the scan converter and the
// flattener's work buffers are shared, and the update lock writes the
// layer's flag word.
#pragma once

#include <cstdint>

#include "rip/AffineTransform.h"
#include "rip/GeometryTypes.h"
#include "rip/ScanConverter.h"

class shape;
class layer;
struct frisket;
class canvas;

// The flattening tolerance of the fill and stroke edges: a quarter pixel.
inline constexpr int32_t kShapeRenderTolerance = 0x4000;

struct ShapeSpanContext {
  uint32_t* pixels = nullptr;  // the converter's (0, 0)
  int32_t row_pixels = 0;      // pixels from one row to the next
  int32_t x = 0, y = 0;        // the converter's (0, 0) in the buffer, for the kernels
  uint32_t colour = 0;         // 0x00RRGGBB
  bool direct = false;
  bool mask = false;
  int16_t method = 0;   // the pass's 6-bit composite method
  int32_t opacity = 0;  // 16.16; a stored 65535 is 65536
};

// The converter's row procedure over a ShapeSpanContext.
void shape_span_proc(void* context, int32_t row, int32_t x, int32_t count, const int32_t* coverage);

// Adds the edges of the shape's fill outline and its members', mapped
// through `to_converter`, to a begun conversion of `rows` rows. A curved
// segment whose mapped control polygon lies wholly above or below the rows
// is not flattened. False when the flattener's buffers cannot be had.
bool add_shape_path_edges(shape* s, const fixed_xform& to_converter, int32_t rows,
                          CScanConverterBase* converter);

// The fill (stroke false) or the stroke of the shape composited into a
// buffer of `height` rows of `width` pixels, `to_buffer` mapping picture
// coordinates to the buffer's, within `clip` (buffer coordinates).
void render_shape_pass(shape* s, const fixed_xform& to_buffer, uint32_t* pixels, int32_t width,
                       int32_t height, const QDRect& clip, bool stroke);

// The picture rectangle `source` at scale 1/n into the rectangle
// `destination` of a buffer of `height` rows of `width` pixels, in direct,
// mask or (both false) compositing mode.
void render_shape_to_buffer(shape* s, const QDRect& source, int32_t n, uint32_t* pixels,
                            int32_t width, int32_t height, const QDRect& destination, bool stroke,
                            bool direct, bool mask);

// New image layers of the shape's rectangle: its fill when it is filled, its
// stroke when it is stroked with a width above 0; each is the pass's colour,
// transparent outside the shape, with the pass's opacity and composite
// method, the shape's name, and the pass's outline (in layer coordinates) as
// its frisket. False, with nothing made, for a shape with fewer than two
// points or neither pass, or when a layer cannot be allocated (the caller
// reports it). The fill makes a closed path run in direction 1.
bool render_shape_layer(shape* s, layer** fill, layer** stroke);
// Paints the pass into the layer tile by tile, each tile first the pass's
// colour fully transparent; false when a tile cannot be written (the layer
// then holds the tiles written before).
bool render_shape_into_layer(shape* s, layer* l, bool stroke);

// The shape's outline as a new frisket: the fill form a curved frisket of the
// path's control points (the members as its children, the outer outline
// then made to run clockwise on the screen); the stroke form the outline of
// the stroke (several sub-paths: a group of their friskets). Null when the
// shape has no points or memory runs out.
frisket* shape_to_frisket(shape* s, bool stroke);

// The shape's fill outline becomes the document's selection by mode (0
// replace, 1 add, 2 subtract), recorded (293, with the anti-alias
// preference) when asked; the shape leaves the document, undoably when
// asked, else it is deleted. False, with nothing changed, when the outline
// cannot be made.
bool shape_to_selection(canvas* document, shape* s, int16_t mode, bool remove_undoably,
                        bool record);

// A shape that is filled, or stroked with a width above 0, and has more than
// one point is replaced in the layer list by its layers: both in a new group
// named like the shape (the fill first), or the one alone, after the shape's
// place; every insertion and the shape's removal go into the undo entry the
// caller prepared. A selected shape passes its selection and the current
// layer on. False, with the document as it was, otherwise or when the
// layers cannot be made.
bool convert_shape_to_layers(shape* s);
