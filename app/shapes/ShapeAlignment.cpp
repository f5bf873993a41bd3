#include "app/shapes/ShapeAlignment.h"

#include "app/document/commands/FloaterTreeWalk.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/Picture.h"
#include "app/shapes/ShapeDistance.h"
#include "app/shapes/ShapePoints.h"
#include "app/shapes/ShapePreferences.h"

namespace shape_alignment {

constexpr size_t kHitToleranceOffset = 56;
constexpr size_t kHitModeOffset = 60;

// The handle as a layer of the current document, or null.
shape* document_shape(const void* path) {
  canvas* c = get_current_picture();
  if (c == nullptr || path == nullptr) return nullptr;
  shape* found = nullptr;
  for_each_leaf_layer(c, [&](cruiser* l) {
    if (found == nullptr && l == path && is_shape_layer(l)) found = static_cast<shape*>(l);
  });
  return found;
}

}  // namespace shape_alignment

const void* path_under_point(const LongPoint& point) {
  canvas* c = get_current_picture();
  if (c == nullptr) return nullptr;
  return find_layer_of_kind(c, kFloaterShape, &point);
}

bool path_in_document(const void* path) {
  return shape_alignment::document_shape(path) != nullptr;
}

bool path_hit(const void* path, const LongPoint& point) {
  shape* s = shape_alignment::document_shape(path);
  if (s == nullptr) return false;
  const ShapeSettings& prefs = shape_settings();
  const int32_t tolerance = prefs.i32(shape_alignment::kHitToleranceOffset);
  const bool force = prefs.bytes()[shape_alignment::kHitModeOffset] != 0;
  bool hit = false;
  for_each_path(s, [&](shape* p) {
    if (!hit) hit = shape_hit_test(p, point, tolerance, force);
  });
  return hit;
}

bool path_anchors(const void* path, AlignmentPath* out) {
  shape* s = shape_alignment::document_shape(path);
  if (out == nullptr || !shape_has_points(s)) return false;
  const ShapeOutlinePoint* p = shape_points(s);
  const int16_t n = s->point_count;
  const bool open = shape_is_open(s);
  out->open = open;
  out->anchors.clear();
  for (int16_t i = 0; i < n; ++i) {
    PathAnchor a;
    a.point = anchor_of(p[i]);
    a.out = c1_of(p[i]);
    a.in = i > 0 ? c2_of(p[i - 1]) : (open ? a.point : c2_of(p[n - 1]));
    out->anchors.push_back(a);
  }
  return true;
}

int32_t snap_tolerance() {
  return shape_settings().i32(shape_alignment::kHitToleranceOffset);
}
