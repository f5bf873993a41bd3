// The shape benchmarks' scenes: rings of curved sides laid out on a grid of
// cells, in a document shown through a current view.
#pragma once

#include <cmath>
#include <cstdint>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/shapes/ShapeGeometry.h"

namespace bwbench {

constexpr int32_t kShapePx = 65536;

// Pixels to 16.16, rounded to the nearest.
inline int32_t shape_fixed(double v) {
  return int32_t(std::lround(v * kShapePx));
}

// A closed shape of `points` anchors stroked 3 pixels wide, its points
// allocated for the caller to fill.
inline shape* new_closed_shape(int16_t points) {
  auto* s = new shape();
  s->kind = kFloaterShape;
  s->stroke_width = 3 * kShapePx;
  resize_shape_points(s, points);
  s->point_count = points;
  return s;
}

// Calls make(cx, cy) for the centres of `count` cells `cell` pixels wide,
// `columns` to a row, row by row from the top left.
template <class Make>
void for_each_grid_cell(int count, int columns, double cell, Make&& make) {
  for (int k = 0; k < count; ++k)
    make(cell / 2 + (k % columns) * cell, cell / 2 + (k / columns) * cell);
}

// A document (no picture behind it) shown through a view that is current
// while the scene lives, with the shapes' work buffers allocated.
struct ShapeScene {
  canvas document;
  EditArea view;
  ShapeScene() {
    alloc_shape_work_buffers();
    document.is_document = 1;
    view.document = &document;
    set_current_edit_area(&view);
  }
  ~ShapeScene() { set_current_edit_area(nullptr); }
  ShapeScene(const ShapeScene&) = delete;
  ShapeScene& operator=(const ShapeScene&) = delete;
};

}  // namespace bwbench
