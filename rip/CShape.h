// Glyph contours in 16.16 fixed point (em units or pixels, y down) and the
// contour trees that nest holes and islands inside their outer contours.
//
// Every segment is a cubic Bezier; a straight segment is a cubic whose first
// control is its start anchor and whose second control its end anchor. A
// closed contour of n points keeps a copy of point 0 in slot n (not
// counted), so segment i always runs from point i to point i + 1.
//
// In a tree the top-level contours run one way (orientation 0, clockwise
// with y down), their children the other, grandchildren the first way
// again. The scan converter's exact coverage relies on that: each edge's
// direction then tells a left boundary from a right one.
//
// Walks, bounds, containment and orientation flatten through the shared
// CBezierFlattener: main thread only.
#pragma once

#include <cstdint>

#include "rip/CBezierFlattener.h"
#include "rip/CQueue.h"
#include "rip/GeometryTypes.h"

// Bits 16-19 of a point's flag word: 1 when a segment starts at the point.
inline constexpr uint32_t kShapePointKindMask = 0xF0000u;
inline constexpr uint32_t kShapePointSegment = 0x10000u;

struct CShapePoint {
  uint32_t flags;
  LongPoint anchor;
  LongPoint c1;  // controls of the segment that starts here
  LongPoint c2;
};

inline constexpr uint32_t kContourOpen = 1u << 0;
inline constexpr uint32_t kContourEvenOdd = 1u << 3;
inline constexpr uint32_t kContourOutOfMemory = 1u << 4;
// Points a contour takes at its start and grows by.
inline constexpr int16_t kContourPointStep = 30;

class CShape : public CQueue {
 public:
  CShape();
  // Deletes the children and frees the points.
  ~CShape() override;

  CShapePoint* points = nullptr;  // a counted block (rip/MemoryBlocks.h)
  int16_t capacity = 0;
  int16_t count = 0;
  uint32_t flags = kContourOpen;
  uint32_t colour = 0;
  CQueue children;
  IntRect bounds;  // inclusive; empty: INT_MAX, INT_MAX, INT_MIN, INT_MIN
  int32_t opacity = 0x10000;
};

// --- Building ---------------------------------------------------------------

// Takes room for 30 points (or marks the contour out of memory), marks it
// open and adds `point` as its first anchor.
void contour_start(CShape* c, LongPoint point);
// Appends a segment to `end`; ignored once the contour is out of memory.
void contour_add_cubic(CShape* c, LongPoint c1, LongPoint c2, LongPoint end);
// Nothing unless open. A last anchor equal to the first is dropped (no
// zero-length closing segment); otherwise a straight segment closes the
// contour. Point 0 is then copied into the closing slot.
void close_contour(CShape* c);
// The bounds of the flattened outline (tolerance 1.0), children included.
void contour_bounds(CShape* c);

// --- Trees --------------------------------------------------------------------

// Puts closed contour c into the tree under `list`: inside the first contour
// that holds it (as its child, recursively), otherwise at this level, taking
// as its children the contours of this level it holds. Orientations follow
// `parity` at this level and alternate below.
void insert_contour(CQueue* list, CShape* c, int32_t parity);
// True when every anchor of inner lies in outer (true without points).
bool contour_inside(const CShape* inner, const CShape* outer);
// The point lies inside under the contour's own fill rule; a point exactly
// on an edge, or at the height of a segment's upper end, crosses nothing.
bool point_in_contour(const CShape* c, LongPoint p);
// 0 clockwise (y down), 1 the other way.
int32_t contour_orientation(const CShape* c);
// Reverses a closed contour that runs the other way, and gives its children
// the opposite orientation, recursively.
void set_contour_orientation(CShape* c, int32_t wanted);
void reverse_contour(CShape* c);

// --- Walks --------------------------------------------------------------------

inline constexpr uint16_t kVisitStop = 1u << 0;      // stop at the first non-zero answer
inline constexpr uint16_t kVisitPolarity = 1u << 1;  // a full walk answers this bit
inline constexpr uint16_t kVisitFlatten = 1u << 3;   // report start and flattened points
inline constexpr uint16_t kVisitNoChildren = 1u << 5;
inline constexpr uint16_t kVisitCloseOpen = 1u << 6;  // an open contour ends at its first anchor

// Any callback may be null.
struct CShapeVisitor {
  uint16_t flags = 0;
  void (*pre_contour)(void* ctx, CShape* c) = nullptr;
  void (*after_child)(void* ctx, CShape* child, CShape* parent) = nullptr;
  int32_t (*end_of_contour)(void* ctx, CShape* c) = nullptr;
  int32_t (*start_point)(void* ctx, LongPoint p) = nullptr;
  int32_t (*flattened_point)(void* ctx, LongPoint p) = nullptr;
  void (*post_contour)(void* ctx, CShape* c) = nullptr;
  int32_t tolerance = 0x10000;
  int16_t stop_index = -1;  // the segment a stopped walk ended in
  CShape* stopped = nullptr;
};

// 1 or 0: a walk that runs to the end answers the polarity bit, a stopped
// one its complement. Without buffers for the shared flattener, segments give
// no points.
int32_t walk_shape(CShape* c, CShapeVisitor* v, void* ctx);

// --- Helpers --------------------------------------------------------------------

LongPoint point_midpoint(LongPoint a, LongPoint b);  // (a + b) >> 1 each
LongPoint point_difference(LongPoint a, LongPoint b);
// Top-left, top-right, bottom-right, bottom-left.
void rect_corners(const IntRect& r, LongPoint out[4]);
