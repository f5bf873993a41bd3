// Shape layers made from float outline trees (rip/DTShape.h): what the
// text layers are converted into.
//
// Each DTShape becomes one shape layer, its children converted the same way
// and queued, in order, as the new shape's compound members. The outline's
// points go through the placement map and cross into the shape's 16.16
// records by "value x 65536 + 0.5, truncated". Main thread only.
#pragma once

#include <cstdint>

class shape;
struct DTShape;
struct DTPlacementMap;

// A float opacity (0 to 1) as a shape's 16-bit one: 1.0 and above become
// 0xFFFF, 0 and below (and NaN) 0.
uint16_t shape_opacity_from_float(float opacity);

// A new unlinked shape layer (the caller's), oriented with its contour in
// direction 1 and its members the other way, its bounds computed; null when
// the shape or its points cannot be had. A child that cannot be converted
// is left out. A null map leaves the points where they are.
shape* shape_to_vector_shape(const DTShape* outline, const DTPlacementMap* map);
