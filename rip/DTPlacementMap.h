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
  // The bounds of the rectangle's placed 4 x 4 grid of points (its corners,
  // and its sides and inside in thirds); an empty rectangle stays empty. A
  // placement that bends strongly between the samples may reach a little
  // beyond them: callers that clip to these bounds draw within them.
  virtual void MapRect(DTRect* r, DTPoint reference) const;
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
// The placement's rectangle, then the offset (unless empty); a null map
// leaves the rectangle as it is.
void placement_map_rect(const DTPlacementMap* map, DTRect* r);
