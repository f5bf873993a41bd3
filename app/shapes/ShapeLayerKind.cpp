#include "app/shapes/ShapeLayerKind.h"

#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "app/document/model/ShapeHitTest.h"
#include "app/document/view/EditArea.h"
#include "app/shapes/ShapeAttributes.h"
#include "app/shapes/ShapeData.h"
#include "app/shapes/ShapeDistance.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapeHandleTransform.h"
#include "app/shapes/ShapePaths.h"
#include "app/shapes/ShapePreferences.h"
#include "app/shapes/ShapeRender.h"
#include "app/shapes/ShapeStrokes.h"

namespace {

// What undo keeps of an outline: the records, the count and the open bit.
struct OutlineSnapshot {
  std::vector<ShapeOutlinePoint> points;
  int16_t point_count = 0;
  uint32_t open = 0;
};

void set_point_bits(shape* s, bool select) {
  auto apply = [select](shape* path, auto& self) -> void {
    if (shape_has_points(path)) {
      ShapeUpdateLock lock(path);
      ShapeOutlinePoint* p = shape_points(path);
      for (int16_t i = 0; i <= path->point_count; ++i) {
        if (select) {
          p[i].flags |= kPointSelected;
        } else {
          p[i].flags &= ~(kPointSelected | kPointHandlesShown);
        }
      }
    }
    for_each_compound_member(path, [&](shape* m) { self(m, self); });
  };
  apply(s, apply);
}

// Whether the test holds for the shape's own path or a compound member's
// (members of members too), so that a compound shape is hit by any of its
// outlines.
template <typename Test>
bool any_path(shape* s, const Test& test) {
  if (test(s)) return true;
  bool hit = false;
  for_each_compound_member(s, [&](shape* m) {
    if (!hit) hit = any_path(m, test);
  });
  return hit;
}

}  // namespace

void ShapeLayerKind::compute_bounds(shape* s) {
  compute_shape_bounds(s);
}

void ShapeLayerKind::select_all_points(shape* s) {
  set_point_bits(s, true);
}

void ShapeLayerKind::deselect_points(shape* s) {
  set_point_bits(s, false);
}

bool ShapeLayerKind::control_point_hit(void* view, shape* s) {
  const auto* area = static_cast<const EditArea*>(view);
  if (area == nullptr || s == nullptr) return false;
  PointerHitState& hit = pointer_hit_state();
  hit = PointerHitState{};
  hit.point = get_last_hit_point();
  const LongPoint p = hit.point;
  // The same search the pointer's walk makes, for this one layer.
  bool found = false;
  auto search = [&](shape* path, auto& self) -> void {
    if (found) return;
    if (shape_has_points(path)) {
      const ShapeOutlinePoint* r = shape_points(path);
      for (int16_t i = 0; i < path->point_count && !found; ++i) {
        if (point_near(area, p, anchor_of(r[i]))) {
          hit = PointerHitState{true, path, i, kHitAnchor, p};
          found = true;
        }
      }
      for (int16_t i = 0; i < path->point_count && !found; ++i) {
        if (segment_kind(r[i]) == 0 || (r[i].flags & kPointHandlesShown) == 0) continue;
        if (point_near(area, p, c1_of(r[i]))) {
          hit = PointerHitState{true, path, i, kHitFirstHandle, p};
          found = true;
        } else if (point_near(area, p, c2_of(r[i]))) {
          hit = PointerHitState{true, path, i, kHitSecondHandle, p};
          found = true;
        }
      }
    }
    for_each_compound_member(path, [&](shape* m) { self(m, self); });
  };
  search(s, search);
  return found;
}

bool ShapeLayerKind::render_layers(shape* s, layer** fill, layer** stroke) {
  return render_shape_layer(s, fill, stroke);
}

bool ShapeLayerKind::convert_to_pixels(cruiser* floater) {
  return is_shape_layer(floater) && convert_shape_to_layers(static_cast<shape*>(floater));
}

void ShapeLayerKind::render_in_view(shape* s, const fixed_xform& to_view, uint32_t* band,
                                    int16_t rows, int16_t width, const QDRect& rect, int16_t pass) {
  render_shape_pass(s, to_view, band, width, rows, rect, pass != 0);
}

// A combined depth row gathers coverage in its top byte (mask mode); the
// option asks for the colour and coverage as they are (direct mode).
void ShapeLayerKind::render_to_buffer(shape* s, const QDRect& source, int32_t scale,
                                      uint32_t* buffer, int16_t rows, int16_t row_length,
                                      const QDRect& destination, bool stroke, bool option,
                                      bool into_depth) {
  render_shape_to_buffer(s, source, scale, buffer, row_length, rows, destination, stroke, option,
                         into_depth);
}

IntRect ShapeLayerKind::outline_bounds(const shape* s) {
  return IntRect{s->outline_bounds[0], s->outline_bounds[1], s->outline_bounds[2],
                 s->outline_bounds[3]};
}

bool ShapeLayerKind::translate_outline(shape* s, int32_t dx, int32_t dy) {
  translate_shape(s, LongPoint{dx, dy});
  return true;
}

void* ShapeLayerKind::save_outline(shape* s) {
  auto* snap = new (std::nothrow) OutlineSnapshot;
  if (snap == nullptr) return nullptr;
  snap->point_count = s->point_count;
  snap->open = s->flags & kShapeOpen;
  if (shape_has_points(s)) {
    const ShapeOutlinePoint* p = shape_points(s);
    snap->points.assign(p, p + s->point_count + 1);
  }
  return snap;
}

void ShapeLayerKind::swap_outline(shape* s, void* data) {
  auto* snap = static_cast<OutlineSnapshot*>(data);
  if (snap == nullptr) return;
  OutlineSnapshot live;
  live.point_count = s->point_count;
  live.open = s->flags & kShapeOpen;
  if (shape_has_points(s)) {
    const ShapeOutlinePoint* p = shape_points(s);
    live.points.assign(p, p + s->point_count + 1);
  }
  if (!snap->points.empty() && !resize_shape_points(s, int16_t(snap->points.size() - 1))) return;
  if (!snap->points.empty())
    std::memcpy(shape_points(s), snap->points.data(),
                snap->points.size() * sizeof(ShapeOutlinePoint));
  s->point_count = snap->point_count;
  s->flags = (s->flags & ~kShapeOpen) | snap->open;
  *snap = std::move(live);
  compute_shape_bounds(s);
}

void ShapeLayerKind::free_outline(void* data) {
  delete static_cast<OutlineSnapshot*>(data);
}

void* ShapeLayerKind::save_attributes(shape* s) {
  return save_shape_attribute_snapshot(s);
}

void ShapeLayerKind::swap_attributes(shape* s, void* data) {
  swap_shape_attribute_snapshot(s, data);
}

void ShapeLayerKind::free_attributes(void* data) {
  free_shape_attribute_snapshot(data);
}

cruiser* ShapeLayerKind::copy(cruiser* floater) {
  if (floater == nullptr || floater->kind != kFloaterShape) return nullptr;
  return duplicate_shape(static_cast<shape*>(floater));
}

bool ShapeLayerKind::hit_test(cruiser* floater, LongPoint point) {
  if (!is_shape_layer(floater)) return false;
  const ShapeSettings& prefs = shape_settings();
  const int32_t tolerance = prefs.i32(56);
  const bool force = prefs.bytes()[60] != 0;
  return any_path(static_cast<shape*>(floater),
                  [&](const shape* path) { return shape_hit_test(path, point, tolerance, force); });
}

// The walks take the update lock, which sets and clears a bit of the flag
// word; the shape is as it was when they return.
void ShapeLayerKind::drag_handle(const void* tool_event, int handle, LayerHandleDrag drag) {
  const auto* event = static_cast<const DocEventContext*>(tool_event);
  switch (drag) {
    case LayerHandleDrag::kScale:
      drag_shape_scale_handle(event, handle);
      break;
    case LayerHandleDrag::kRotate:
      drag_shape_rotation(event);
      break;
    case LayerHandleDrag::kSkew:
      drag_shape_skew(event, handle);
      break;
  }
}

bool ShapeLayerKind::fill_contains_point(LongPoint point, const shape* s) {
  return s != nullptr && point_in_shape(point, const_cast<shape*>(s));
}

bool ShapeLayerKind::stroke_contains_point(LongPoint point, const shape* s) {
  return s != nullptr && point_on_stroke(point, const_cast<shape*>(s));
}

bool ShapeLayerKind::outline_hit(shape* s, LongPoint point, int32_t tolerance) {
  return s != nullptr && any_path(s, [&](const shape* path) {
           return shape_distance(path, point, tolerance) < tolerance;
         });
}

bool ShapeLayerKind::write_record(const shape* s, std::vector<uint8_t>* out) {
  if (s == nullptr || out == nullptr) return false;
  write_shape_section_record(s, out);
  return true;
}

bool ShapeLayerKind::read_record(shape* s, const uint8_t* bytes, size_t size) {
  return s != nullptr && read_shape_section_record(s, bytes, size);
}

void register_shape_layer_kind() {
  register_shape_kind(std::make_unique<ShapeLayerKind>());
}
