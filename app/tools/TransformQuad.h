// The transform tool's quad: where the four corners of the source rectangle
// end up, plus the reference point (the pivot of rotation, skew, distortion
// and anchored scaling), and the geometry of every drag of its handles.
//
// All coordinates are picture coordinates held as doubles. Every drag step
// starts again from the corners saved at the press, applies the whole
// movement from the press point to the current point, and ends with every
// corner on a whole pixel.
//
// Main thread only.
#pragma once

#include <cstdint>

struct QuadPoint {
  double x = 0;
  double y = 0;
  // Only meaningful for the reference point: placed by the user.
  uint8_t flag = 0;
};

struct TransformQuad {
  // 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left of the source;
  // edge k runs from corner k to corner k+1 (mod 4).
  QuadPoint corners[4];
  QuadPoint start_corners[4];
  QuadPoint reference;
  // The corners the drag handlers call P0..P3, chosen at the press: for a
  // corner press the dragged corner, the previous, the next and the
  // opposite one; for an edge press the edge's ends, then the opposite
  // edge with P2 opposite P1.
  int handle[4] = {0, 1, 2, 3};
  bool edge_press = false;
  bool active = false;
  // {top, left, bottom, right}
  int16_t starting_rect[4] = {0, 0, 0, 0};
  int16_t bounds_rect[4] = {0, 0, 0, 0};

  void InitFromRect(int16_t top, int16_t left, int16_t bottom, int16_t right);
  void ResetToOriginal();
  QuadPoint CornerAverage() const;
  void ResetReferencePoint();
  void SaveStart();
  // Also resets the reference point unless the user placed it.
  void RestoreStart();
  QuadPoint EdgeMidpoint(int k) const;
  // Even-odd crossing test: a point on a horizontal top edge is outside, on
  // the bottom edge inside.
  bool Contains(double h, double v) const;
  void MoveReferenceTo(const QuadPoint& p);
  // The four corner angles add up to less than 2 pi (twisted or reflex).
  bool IsNonConvex() const;
  // The stored bounds widened by the corners, grown by the handle margin
  // (ceil(4 / zoom) for zooms below 1, else 4), united with the square of
  // that half-side around the reference point and with `extra` when given.
  // `zoom` is 16.16; rectangles are {top, left, bottom, right}.
  void BoundsWithMargin(int32_t zoom, const int16_t* extra, int16_t out[4]) const;
  void UpdateBoundsRect(int32_t zoom);
  // Corners onto whole pixels.
  void RoundCorners();
  // P0..P3 of the handle pointers.
  QuadPoint& P(int k) { return corners[handle[k]]; }
  // Sets the handle pointers for a press on corner k or on edge k.
  void GripCorner(int k);
  void GripEdge(int k);
};

// The quad's coordinate rounding: floor(x + 0.5), so that negative
// coordinates left of or above the canvas round like positive ones.
double round_quad_coordinate(double x);

bool handle_hit(const QuadPoint& handle, const QuadPoint& p);
QuadPoint project_point_on_line(const QuadPoint& a, const QuadPoint& b, const QuadPoint& p);
struct ScaleFactors {
  double fx = 1, fy = 1, r = 1;
};
ScaleFactors scale_factors_about(const QuadPoint& anchor, const QuadPoint& start,
                                 const QuadPoint& current);
QuadPoint oblique_foot(const QuadPoint& anchor, const QuadPoint& side, const QuadPoint& base,
                       const QuadPoint& p);
double side_scale_factor(const QuadPoint& moved, const QuadPoint& anchor, const QuadPoint& base,
                         const QuadPoint& start, const QuadPoint& current);
// Through the toolbox's 16.16 FixATan2 and 2.30 FracSin/FracCos, so that a
// drag lands on the same pixels as a recorded one played back.
double fixed_atan2(double dy, double dx);
double fixed_sin(double a);
double fixed_cos(double a);

// The drag handlers. `start` is the press point, `current` the mouse now,
// both in picture coordinates; modifiers are the platform's kModifier bits
// (Shift 0x200, Option 0x800). Each restores the press corners first and
// answers false when the press kind does not apply (nothing changes then).
bool DragMove(TransformQuad* q, QuadPoint start, QuadPoint current, uint32_t modifiers);
bool DragScale(TransformQuad* q, QuadPoint start, QuadPoint current, uint32_t modifiers);
bool DragScaleFromAnchor(TransformQuad* q, QuadPoint start, QuadPoint current, uint32_t modifiers);
bool DragScaleCorner(TransformQuad* q, QuadPoint start, QuadPoint current);
bool DragRotate(TransformQuad* q, QuadPoint start, QuadPoint current, uint32_t modifiers);
void RotateQuad(TransformQuad* q, double angle);
bool DragSkew(TransformQuad* q, QuadPoint start, QuadPoint current, uint32_t modifiers);
bool DragDistort(TransformQuad* q, QuadPoint start, QuadPoint current, uint32_t modifiers);
bool DragPerspective(TransformQuad* q, QuadPoint start, QuadPoint current, uint32_t modifiers);
bool DragReferencePoint(TransformQuad* q, QuadPoint current);
