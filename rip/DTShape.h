// Float outline trees of the text geometry.
//
// A DTShape is one contour of cubic segments in document pixels; the
// contours that lie inside it are its children (a hole, inside a hole an
// island, and so on). The text placement builds these trees from glyph
// outlines; the visitors of rip/DTShapeProcs.h measure, normalise, hit-test
// and move them, and the shapes area turns them into shape layers.
//
// Point i starts the segment that ends at point i + 1. A closed contour of
// n points has n segments, the last one ending at the extra record n, which
// repeats point 0; an open contour has n - 1. Main thread only.
#pragma once

#include <cstdint>

#include "rip/DTArray.h"
#include "rip/DTGeometry.h"
#include "rip/GeometryTypes.h"

// The contour's flag word.
inline constexpr uint32_t kDTShapeOpen = 0x1;
inline constexpr uint32_t kDTShapeDefaultBit = 0x2;  // set in the default value
inline constexpr uint32_t kDTShapeStroked = 0x4;
inline constexpr uint32_t kDTShapeEvenOdd = 0x8;
inline constexpr int kDTShapeMethodShift = 20;  // the composite method, bits 20-25
inline constexpr uint32_t kDTShapeMethodMask = 0x3Fu << kDTShapeMethodShift;

// The stroke style byte: cap in the low nibble, join in the high one.
enum : uint8_t { kDTCapButt = 0, kDTCapRound = 1, kDTCapSquare = 2 };
enum : uint8_t { kDTJoinMiter = 0, kDTJoinRound = 1, kDTJoinBevel = 2 };
inline uint8_t dt_stroke_cap(uint8_t style) {
  return style & 0x0F;
}
inline uint8_t dt_stroke_join(uint8_t style) {
  return uint8_t(style >> 4);
}

// A point record's flag word: the kind of the segment it starts (1 cubic;
// a straight side is a cubic whose controls lie on it), and the corner mark
// that gives a stroked outline a miter spike there.
inline constexpr uint32_t kDTPointKindMask = 0xF0000;
inline constexpr int kDTPointKindShift = 16;
inline constexpr uint32_t kDTPointCubic = 1u << kDTPointKindShift;
inline constexpr uint32_t kDTPointCorner = 0x100000;

struct DTShapePoint {
  uint32_t flags;
  DTPoint anchor;
  DTPoint c1;  // the segment's control next to this anchor
  DTPoint c2;  // the one next to the following anchor
};

inline uint32_t dt_point_kind(const DTShapePoint& p) {
  return (p.flags & kDTPointKindMask) >> kDTPointKindShift;
}

// Plain record: no virtual functions. The destructor frees what
// shape_destroy frees, so a tree let go by its owner leaks nothing.
struct DTShape {
  DTShape() = default;
  ~DTShape();
  DTShape(const DTShape&) = delete;
  DTShape& operator=(const DTShape&) = delete;

  uint32_t link = 0;  // the owner's; not read here
  uint32_t flags = kDTShapeOpen | kDTShapeDefaultBit;
  uint8_t closed = 0;  // set by the glyph outline collector when it ends the contour
  uint8_t stroke_style = 0;
  uint32_t fill_colour = 0;  // packed pixels
  uint32_t stroke_colour = 0;
  float stroke_width = 1.0f;  // the whole width
  float miter_limit = 1.0f;   // miter length over half width still mitred
  int16_t point_count = 0;
  // point_count + 1 records from VXMemMgr::NewPtr, or null.
  DTShapePoint* points = nullptr;
  // The contours nested directly inside this one; owned.
  DTArray<DTShape*> children;
  DTRect bounds{1e38f, 1e38f, -1e38f, -1e38f};
  int16_t orientation = 0;    // stored by the caller from shape_orientation
  float fill_opacity = 1.0f;  // 0 to 1
  float stroke_opacity = 1.0f;
};

// flags 3, closed 0, stroke style 0, colours 0, stroke width and miter
// limit 1, no points, empty bounds, orientation 0, opacities 1. The points
// of a shape that had some are freed first; the children are left alone.
void shape_init_defaults(DTShape* shape);
// A block of count + 1 cleared records replaces the points (the old ones
// are freed) and point_count becomes count. False, nothing changed, when
// count is negative or the block cannot be had.
bool shape_alloc_points(DTShape* shape, int16_t count);
// Destroys and deletes every child, empties the children and frees the
// points; the shape itself stays (with no points and no children).
void shape_destroy(DTShape* shape);
// Puts the records in reverse order, each segment keeping its curve (its
// controls exchanged, its kind moved with it), and rewrites the extra
// record from record 0. Nothing for fewer than 2 points.
void shape_reverse_contour(DTShape* shape);
// Appends a child (owned from then on); false when memory runs out.
bool shape_add_child(DTShape* parent, DTShape* child);

// Floats cross into the painting core as 16.16 by "value x 65536 + 0.5,
// truncated" (saturating; NaN gives 0).
int32_t dt_float_to_fixed_truncated(float v);
LongPoint dt_point_to_fixed_truncated(DTPoint p);
