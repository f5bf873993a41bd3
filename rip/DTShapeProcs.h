// Walks over outline trees (rip/DTShape.h) and the visitors that answer the
// questions asked of them: bounds (with the stroke and its miter spikes),
// orientation and its normalisation, whether a point lies inside, and
// translation.
//
// A walk visits a shape, its contour and then its children in order,
// calling the visitor's callbacks; each callback answers a 16-bit value and
// the base class answers 0 everywhere. In segment mode each point is
// reported with its two handles; in flatten mode each cubic segment goes
// through the shared DTBezierFlattener at a tolerance of 65536 (the
// visitors' scale 1.0 times 65536), which the flattener reads as "always
// flat below the first split", so each cubic gives its points at t = 1/4,
// 1/2, 3/4 and 1 (a straight one with its controls on its ends gives its
// end only). Main thread only, one walk at a time: the flattener is shared.
#pragma once

#include <cstdint>

#include "rip/DTGeometry.h"
#include "rip/DTPlacementMap.h"
#include "rip/DTShape.h"

// The visitor's flag word.
enum : uint16_t {
  kDTProcsStop = 0x01,        // a non-zero callback answer ends the walk
  kDTProcsSense = 0x02,       // r: the walk answers r, or 1 - r when it stopped
  kDTProcsSegments = 0x04,    // each point with its two handles
  kDTProcsFlatten = 0x08,     // the flattened points of each cubic
  kDTProcsNoChildren = 0x20,  // the shape's own contour only
  kDTProcsClose = 0x40,       // flatten mode: an open contour ends back at point 0
};

class DTShapeProcs {
 public:
  virtual ~DTShapeProcs() = default;
  virtual int16_t BeginShape(DTShape* shape);
  virtual int16_t ChildDone(DTShape* child, DTShape* parent);
  virtual int16_t BeginContour(DTShape* shape, DTShapePoint* points);
  // Its answer is the contour's.
  virtual int16_t EndContour(DTShape* shape);
  // `in` is the handle entering the anchor (null for point 0 of an open
  // contour), `out` the one leaving it.
  virtual int16_t Segment(DTShapePoint* point, DTPoint* in, DTPoint* anchor, DTPoint* out);
  virtual int16_t FirstPoint(DTPoint position, DTShapePoint* point);
  virtual int16_t NextPoint(DTPoint position, DTShapePoint* point);
  virtual int16_t EndShape(DTShape* shape);

  uint16_t flags = 0;
  float tolerance_scale = 1.0f;
  // After a stopped walk: the point index whose callback stopped it (-1 for
  // a segment or the contour's end) and the shape.
  int16_t hit_index = 0;
  DTShape* hit_shape = nullptr;
};

// Stores the flags, tolerance scale 1, hit index 0 and no hit shape.
void init_shape_procs(DTShapeProcs* procs, uint16_t flags);

// -1 on failure (the shared flattener could not be had), else r or 1 - r.
int16_t walk_shape_tree(DTShape* shape, DTShapeProcs* procs);
// The contour's answer, or -1.
int16_t walk_contour(DTShape* shape, DTShapeProcs* procs);

// The crossing of the ray from p toward +x with the edge from `previous` to
// q: 0, or -1 when the edge runs downward or level (q.y >= previous.y), +1
// when upward. It counts when the edge lies strictly right of p and
// ylo < p.y <= yhi; horizontal edges never count.
int32_t edge_crossing(DTPoint p, DTPoint q, DTPoint previous);

// --- The visitors ---------------------------------------------------------------

// Flatten mode: each shape's bounds from its flattened points, the
// children's united into their parent's.
class CComputeBoundsProcs : public DTShapeProcs {
 public:
  CComputeBoundsProcs();
  int16_t BeginShape(DTShape* shape) override;
  int16_t ChildDone(DTShape* child, DTShape* parent) override;
  int16_t FirstPoint(DTPoint position, DTShapePoint* point) override;
  int16_t NextPoint(DTPoint position, DTShapePoint* point) override;

  DTShape* current = nullptr;
};

// Segment mode over the whole tree: the miter spikes of the corners, added
// to the target's bounds.
class COutlineBoundsProcs : public DTShapeProcs {
 public:
  explicit COutlineBoundsProcs(DTShape* target);
  int16_t BeginContour(DTShape* shape, DTShapePoint* points) override;
  int16_t Segment(DTShapePoint* point, DTPoint* in, DTPoint* anchor, DTPoint* out) override;

  DTShape* target;
  const DTShapePoint* previous = nullptr;
};

// Segment mode: every anchor and handle moved.
class CTranslateProcs : public DTShapeProcs {
 public:
  explicit CTranslateProcs(DTPoint offset);
  int16_t EndContour(DTShape* shape) override;
  int16_t Segment(DTShapePoint* point, DTPoint* in, DTPoint* anchor, DTPoint* out) override;

  DTPoint offset;
};

// Flatten mode, own contour only: twice the signed area against the first
// point's y, summed in double precision.
class CBoundaryOrientationProcs : public DTShapeProcs {
 public:
  CBoundaryOrientationProcs();
  int16_t FirstPoint(DTPoint position, DTShapePoint* point) override;
  int16_t NextPoint(DTPoint position, DTShapePoint* point) override;

  DTPoint previous{0.0f, 0.0f};
  float reference_y = 0.0f;
  double sum = 0.0;
};

// Flatten mode, stopping, closing: a contour answers 1 unless it contains
// the test point, so the walk answers 1 exactly when the point is inside a
// shape's contour and inside none of its children's (recursively). Holes
// work by nesting, not by orientation.
class CPtInsideProcs : public DTShapeProcs {
 public:
  CPtInsideProcs(DTPoint test, bool non_zero_winding);
  int16_t EndContour(DTShape* shape) override;
  int16_t FirstPoint(DTPoint position, DTShapePoint* point) override;
  int16_t NextPoint(DTPoint position, DTShapePoint* point) override;

  int32_t crossings = 0;
  DTPoint test;
  DTPoint previous{0.0f, 0.0f};
  uint8_t non_zero_winding;
};

// The same with every flattened point first sent through a placement map.
class CPtInsideTransformedProcs : public CPtInsideProcs {
 public:
  CPtInsideTransformedProcs(DTPoint test, const DTPlacementMap* map, bool non_zero_winding);
  int16_t FirstPoint(DTPoint position, DTShapePoint* point) override;
  int16_t NextPoint(DTPoint position, DTShapePoint* point) override;

  const DTPlacementMap* map;
};

// --- The operations ----------------------------------------------------------------

// Inside by the shape's fill rule (flag bit 3: even-odd); a walk failure
// also counts as inside.
bool shape_point_inside(DTShape* shape, DTPoint point);
// The outline's points are sent through the map first; `point` is in the
// mapped space.
bool shape_point_inside_mapped(DTShape* shape, DTPoint point, const DTPlacementMap* map);
// Every shape's bounds of the tree; a stroked top shape's grow by half the
// width (three quarters for an open one with square caps), and with miter
// joins by the spikes of its marked corners. False when the walk fails.
bool shape_compute_bounds(DTShape* shape);
bool shape_add_miter_bounds(DTShape* shape);
// 0 when the closed contour runs counter-clockwise on the screen (y down),
// 1 otherwise; -1 on failure.
int16_t shape_orientation(DTShape* shape);
// A closed contour made to run the wanted way and each child, recursively,
// the other way; open shapes are left as they are. False on the first
// failure.
bool shape_set_orientation(DTShape* shape, int16_t wanted);
// Every anchor and handle of the tree moved, and each shape's bounds with
// them (empty ones stay empty). False when the walk fails.
bool shape_translate(DTShape* shape, DTPoint offset);
