// Geometry of frisket outlines that the vector shapes provide to the
// selection's paths: which way an outline runs, and whether a point lies
// inside it. Both work on the frisket's flattened points.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "rip/GeometryTypes.h"

struct frisket;

// Twice the signed area of the flattened outline in picture coordinates (y
// down): positive when it runs clockwise on the screen.
double frisket_signed_area(const frisket* f);

// Makes the outline run in `direction` (0 clockwise on the screen, 1 the
// other way); a hole (kFrisketInverted) and every child run the opposite
// way of their container. Curved outlines reverse their control points and
// are flattened again.
void set_frisket_orientation(frisket* f, int16_t direction);

// True when the 16.16 point lies inside the closed flattened outline (the
// even-odd rule over its edges).
bool point_in_frisket(const LongPoint& p, const frisket* f);
