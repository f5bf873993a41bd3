// Bounding boxes of integer points kept in an IntRect with inclusive maxima.
#pragma once

#include <cstdint>

#include "rip/GeometryTypes.h"

// The empty accumulator: left = top = INT_MAX, right = bottom = INT_MIN.
void bbox_init_empty(IntRect* box);
// Grows the box to hold p (maxima inclusive).
void bbox_add_point(IntRect* box, LongPoint p);
// right < left or bottom < top (the same test under two names).
bool bbox_is_empty(const IntRect& box);
bool bbox_is_empty_2(const IntRect& box);
// The difference of the stored values truncated to 16 bits and sign-extended
// (a box holding one point has width 0); 0 when empty.
int32_t bbox_width(const IntRect& box);
int32_t bbox_height(const IntRect& box);

// *p := v; returns v.
int32_t store_int(int32_t* p, int32_t v);
