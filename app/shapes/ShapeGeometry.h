// The geometry every shape routine shares: the update lock that keeps a
// shape's point block in place, the adaptive flattener of one cubic segment
// into the shared work buffers, the path walker with its callbacks, the
// outline bounds (with the stroke's extent and miter tips) and the
// painted-area bounds, invalidation, the direction of a closed outline,
// reversal and translation.
//
// Coordinates are 16.16 picture units unless a routine says otherwise.
// Main thread only, never inside an OpenMP region: the work buffers are
// shared, so flattening walks must not nest.
#pragma once

#include <cstdint>

#include "app/shapes/ShapePoints.h"
#include "rip/GeometryTypes.h"

class canvas;

// --- The update lock (flag 0x20 of the layer) -------------------------------
// True when the bit was clear and is now set; false when it was already set.
bool lock_layer_update(cruiser* layer);
// Clears the bit only when `locked` (the matching lock's result) is true, so
// nested pairs leave it as the outermost caller set it.
void unlock_layer_update(cruiser* layer, bool locked);

class ShapeUpdateLock {
 public:
  explicit ShapeUpdateLock(cruiser* layer) : layer_(layer), locked_(lock_layer_update(layer)) {}
  ~ShapeUpdateLock() { unlock_layer_update(layer_, locked_); }
  ShapeUpdateLock(const ShapeUpdateLock&) = delete;
  ShapeUpdateLock& operator=(const ShapeUpdateLock&) = delete;

 private:
  cruiser* layer_;
  bool locked_;
};

// --- The flattener -----------------------------------------------------------
inline constexpr int kFlattenStackDepth = 9;
// 2^(depth - 1) flat pieces of two points each, after the start point.
inline constexpr int kMaxFlattenedPoints = 513;
inline constexpr int32_t kFlattenedBufferBytes = 6200;
inline constexpr int32_t kFlattenStackBytes = kFlattenStackDepth * 76;

struct FlattenedPoint {
  int32_t x, y;
  int32_t t;  // 16.16, 0 to 65536 along the segment
};

// Both work buffers, allocated on the first call; true when both exist
// (when the second cannot be had the first is let go too).
bool alloc_shape_work_buffers();
// Loads the buffers' addresses into the flattener; false without them.
bool bind_work_buffers();
// Fills the point buffer with the polyline from p0 to p3 within `tolerance`
// (16.16) and answers its number of points (0 without the buffers). A
// straight segment (c1 on p0, c2 on p3) gives exactly its two ends; a piece
// still not flat when the stack is full is taken as flat.
int flatten_segment(LongPoint p0, LongPoint c1, LongPoint c2, LongPoint p3, int32_t tolerance);
// The same, the points written as {x, y} pairs.
int flatten_segment_xy(LongPoint p0, LongPoint c1, LongPoint c2, LongPoint p3, int32_t tolerance);
// What the last call wrote, and how many.
const FlattenedPoint* flattened_points();
const LongPoint* flattened_points_xy();
int flattened_point_count();

// --- The path walker ---------------------------------------------------------
enum : uint16_t {
  kWalkStop = 0x1,           // a non-zero callback result ends the walk
  kWalkInvert = 0x2,         // containment: each path's answer inverted
  kWalkSegments = 0x4,       // the segment callback, once per record
  kWalkPoints = 0x8,         // move-to and line-to over the flattened path
  kWalkPicture = 0x10,       // points stay in picture coordinates
  kWalkNoMembers = 0x20,     // compound members are not visited
  kWalkCloseOpenPath = 0x40  // points: an open path is closed back to its start
};

struct PathWalker {
  uint16_t kind = 0;
  // The caller's own data, for its callbacks.
  void* context = nullptr;
  void (*shape_start)(PathWalker& w, shape* s) = nullptr;
  void (*member_done)(PathWalker& w, shape* member, shape* parent) = nullptr;
  void (*path_start)(PathWalker& w, shape* s, ShapeOutlinePoint* first) = nullptr;
  int32_t (*path_end)(PathWalker& w, shape* s) = nullptr;
  // The record and the one before it, whose c2 is the handle entering the
  // anchor (null for the first anchor of an open path).
  int32_t (*segment)(PathWalker& w, ShapeOutlinePoint* point,
                     ShapeOutlinePoint* previous) = nullptr;
  int32_t (*move_to)(PathWalker& w, LongPoint point, const ShapeOutlinePoint* first) = nullptr;
  int32_t (*line_to)(PathWalker& w, const FlattenedPoint& point,
                     const ShapeOutlinePoint* record) = nullptr;
  int32_t (*shape_end)(PathWalker& w, shape* s) = nullptr;
  // Points walks: true leaves out the line-tos of the curve segment from
  // `from` to `to` (its flattened points would tell the caller nothing).
  bool (*skip_segment)(PathWalker& w, const ShapeOutlinePoint& from,
                       const ShapeOutlinePoint& to) = nullptr;
  int32_t tolerance = 65536;
  // Its view transform maps the points unless kWalkPicture (none: they stay
  // in picture coordinates).
  canvas* document = nullptr;
  // The shape whose path is being walked.
  shape* current = nullptr;
  // After a stopped walk: the shape, the segment index (0 when the move-to
  // stopped it, -1 otherwise unless a line-to did) and a line-to's t.
  shape* stopped_shape = nullptr;
  int32_t stopped_index = -1;
  int32_t stopped_t = 0;
};

// Every callback cleared, tolerance 1.0, the current document.
void init_path_walker(PathWalker& w, uint16_t kind);
// The shape's own path; the stopping callback's result, or 0.
int32_t walk_path_points(shape* s, PathWalker& w);
// Shape start, its path, its members (each recursively, member done after
// each) unless kWalkNoMembers, shape end.
int32_t walk_shape_paths(shape* s, PathWalker& w);
// The containment walk: the paths' answers combined by the shape's fill
// rule over its compound members.
int32_t walk_shape_inside(shape* s, PathWalker& w);

// --- Bounds --------------------------------------------------------------------
// The empty accumulator {INT_MAX, INT_MAX, INT_MIN, INT_MIN}, and extending
// and uniting it.
IntRect empty_fixed_bounds();
void extend_fixed_bounds(IntRect& r, LongPoint p);
void unite_fixed_bounds(IntRect& r, const IntRect& other);
bool fixed_bounds_empty(const IntRect& r);

// Recomputes the outline bounds (with the stroke's half width, square caps
// of open paths and miter tips) and from them the layer rectangle and
// origin.
void compute_shape_bounds(shape* s);
// The box of every anchor and handle (the painted area); the layer's
// rendering is marked stale. Answers the point count.
int16_t shape_handle_bounds(shape* s, IntRect& out);
// The box of the control polygon of the segment from `point` to `next`.
void segment_control_box(const ShapeOutlinePoint& point, const ShapeOutlinePoint& next,
                         IntRect& out);
// The shape's area in the current view is drawn again (nothing without a
// current edit area).
void invalidate_shape_layer(shape* s);

// --- Direction, reversal, translation -----------------------------------------
// 0 when the outline runs counter-clockwise on the screen (y down), else 1.
int shape_orientation(shape* s);
// A closed path made to run in direction d (its members the other way); an
// open path is left alone.
void set_shape_orientation(shape* s, int d);
// The records in reverse order, each segment's handles swapped to match.
void reverse_shape_points(shape* s);
// An open path's records in reverse order (nothing for n < 2), each segment
// keeping its curve: the new start begins a segment and the new end begins
// none, its handle the mirror of the one entering it.
void reverse_shape_path(shape* s);
// Every anchor and handle moved by (dx, dy), the members too; the outline
// bounds move with them.
void translate_shape(shape* s, LongPoint delta);

// Lets the shapes' buffers go (tests).
void reset_shape_geometry_for_tests();

// --- Point edits and the selection's bounds -------------------------------------
// The routine on the anchor, c1 and c2 of every point of the layer: a group
// is saved for undo, its children visited and its bounds recomputed; a
// shape's path is saved for undo, its closing copy rewritten, its members
// visited and its bounds recomputed.
void for_each_shape_point(cruiser* layer, void (*routine)(LongPoint* point, void* context),
                          void* context);
// The union of the current document's selected layers: shapes by their
// outline bounds rounded out, other layers by their rectangle; false when
// none is selected.
bool union_of_layer_bounds(QDRect& out);
