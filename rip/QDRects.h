// Helpers of QuickDraw rectangles {top, left, bottom, right}: a rectangle
// whose bottom or right is not past its top or left is empty.
#pragma once

#include <cstdint>

#include "rip/GeometryTypes.h"

bool qd_rect_empty(const QDRect& r);
// The intersection; an empty result is {0, 0, 0, 0}.
QDRect qd_rect_intersect(const QDRect& a, const QDRect& b);
// The union; an empty operand is ignored.
QDRect qd_rect_union(const QDRect& a, const QDRect& b);
// Moved by (dh, dv); each side keeps its low 16 bits.
QDRect qd_rect_offset(const QDRect& r, int32_t dh, int32_t dv);
// Grown by `by` on every side, each side held within -32767..32767.
QDRect qd_rect_outset(const QDRect& r, int32_t by);
bool qd_rects_intersect(const QDRect& a, const QDRect& b);
