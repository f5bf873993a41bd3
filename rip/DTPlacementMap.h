// The map every outline point of placed text goes through: the placement
// bends a point along the text's curve relative to a reference point, and
// an offset is added.
//
// The placement object itself belongs to the text layers, above this area;
// here it is the interface DTPointPlacement, which the placement implements.
// A map without a placement adds the offset only, so outlines that are not
// bent (shapes made from them, tests) use the same walks.
#pragma once

#include "rip/DTGeometry.h"

struct DTShapePoint;

class DTPointPlacement {
 public:
  virtual ~DTPointPlacement() = default;
  // The placed position of p, taken relative to `reference`.
  virtual DTPoint MapPoint(DTPoint p, DTPoint reference) const = 0;
};

struct DTPlacementMap {
  const DTPointPlacement* placement = nullptr;  // none: identity
  DTPoint offset{0.0f, 0.0f};
  DTPoint reference{0.0f, 0.0f};
};

// The placement's answer plus the offset; a null map leaves p as it is.
DTPoint placement_map_point(const DTPlacementMap* map, DTPoint p);
// The anchor and both controls mapped so.
void placement_map_shape_point(const DTPlacementMap* map, DTShapePoint* point);
