// 32-bit rectangles and points in the older core's vocabulary, and the 16-bit
// QuickDraw rectangle. As a rectangle an IntRect is half-open (it covers x
// from left to right - 1); emptiness is always the bounding-box test
// right < left or bottom < top. Several operations are the same as those of
// FixedGeometry.h under their older names.
#pragma once

#include <cstdint>

#include "rip/GeometryTypes.h"

// Arguments in QuickDraw order (top, left, bottom, right); the record keeps
// left, top, right, bottom. set_long_rect(r, 0, 0, height, width) is usual.
void set_long_rect(IntRect* r, int32_t top, int32_t left, int32_t bottom, int32_t right);
void qd_rect_to_long_rect(IntRect* r, const QDRect& qd);  // sign-extended
void long_rect_to_qd_rect(const IntRect& r, QDRect* qd);  // each clamped to 16 bits

// a lies within b.
bool long_rect_inside(const IntRect& a, const IntRect& b);
// Rectangles that only share an edge are disjoint.
bool long_rects_disjoint(const IntRect& a, const IntRect& b);
bool rects_disjoint(const QDRect& a, const QDRect& b);
// left <= x < right and top <= y < bottom.
bool point_in_long_rect(const IntRect& r, LongPoint p);

void empty_long_rect(IntRect* r);                        // the empty accumulator
void union_long_rect(IntRect* r, const IntRect& other);  // no emptiness test
void sect_long_rect(IntRect* r, const IntRect& other);   // may be empty, not normalised
// Grows the half-open rectangle to cover p.
void long_rect_add_point(IntRect* r, LongPoint p);
IntRect* offset_long_rect(IntRect* r, LongPoint p);        // empty: unchanged; returns r
IntRect* offset_long_rect_back(IntRect* r, LongPoint p);   // by -p
void inset_long_rect(IntRect* r, int32_t dx, int32_t dy);  // empty: unchanged
LongPoint long_rect_center(const IntRect& r);              // halves truncated toward zero

void long_rect_corners(const IntRect& r, LongPoint* top_left, LongPoint* top_right,
                       LongPoint* bottom_right, LongPoint* bottom_left);
void long_rect_top_left(const IntRect& r, LongPoint* out);
void long_rect_top_right(const IntRect& r, LongPoint* out);
void long_rect_bottom_right(const IntRect& r, LongPoint* out);
void long_rect_bottom_left(const IntRect& r, LongPoint* out);
void copy_long_point(LongPoint* dst, LongPoint src);
void set_long_rect_top_right(IntRect* r, LongPoint p);
void set_long_rect_bottom_right(IntRect* r, LongPoint p);
void set_long_rect_bottom_left(IntRect* r, LongPoint p);

// The bounding box of four points (transformed corners, say): left and top
// the least x and y, right and bottom the greatest, inclusive.
void bounding_rect_of_points(const LongPoint (&points)[4], IntRect* out);
