#include "rip/DTPlacementMap.h"

#include "rip/DTShape.h"

DTPoint placement_map_point(const DTPlacementMap* map, DTPoint p) {
  if (map == nullptr) return p;
  const DTPoint placed =
      map->placement != nullptr ? map->placement->MapPoint(p, map->reference) : p;
  return placed + map->offset;
}

void placement_map_shape_point(const DTPlacementMap* map, DTShapePoint* point) {
  point->anchor = placement_map_point(map, point->anchor);
  point->c1 = placement_map_point(map, point->c1);
  point->c2 = placement_map_point(map, point->c2);
}
