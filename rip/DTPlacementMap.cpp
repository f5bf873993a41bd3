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

void DTPointPlacement::MapRect(DTRect* r, DTPoint reference) const {
  if (float_rect_is_empty(*r)) return;
  DTRect placed;
  empty_float_rect(&placed);
  const float w = r->right - r->left, h = r->bottom - r->top;
  for (int j = 0; j < 4; ++j) {
    // The last row and column are the far sides exactly, not a sum short of them.
    const float y = j == 3 ? r->bottom : r->top + h * float(j) / 3.0f;
    for (int i = 0; i < 4; ++i) {
      const float x = i == 3 ? r->right : r->left + w * float(i) / 3.0f;
      float_rect_add_point(&placed, MapPoint(DTPoint{x, y}, reference));
    }
  }
  *r = placed;
}

void placement_map_rect(const DTPlacementMap* map, DTRect* r) {
  if (map == nullptr) return;
  if (map->placement != nullptr) map->placement->MapRect(r, map->reference);
  dt_rect_offset(r, map->offset);
}
