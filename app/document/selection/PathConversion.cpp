#include "app/document/selection/PathConversion.h"

#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/CurveFitting.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketGeometry.h"
#include "app/document/selection/ShapeCreation.h"
#include "app/services/MessageBoxes.h"

namespace path_conversion {

// The shape points of the outline block: record i takes control point i
// (its seven words), the record after the last repeats the first.
ShapeOutlinePoint outline_point(const ShapeControlPoint& c) {
  ShapeOutlinePoint r;
  r.flags = c.fl;
  r.x = c.x;
  r.y = c.y;
  r.c1x = c.c1x;
  r.c1y = c.c1y;
  r.c2x = c.c2x;
  r.c2y = c.c2y;
  return r;
}

void gather(ListLinks* list, canvas* document, std::vector<shape*>* made) {
  for_each_frisket_backwards(list, [&](frisket* f) {
    if (f->group) {
      if (f->open == 0) gather(&f->children, document, made);
      return;
    }
    if (f->control_points.empty()) fit_frisket_curves(f, document, false);
    shape* s = shape_from_fitted_frisket(document, f);
    if (s == nullptr) return;
    finish_new_shape(s, false);
    made->push_back(s);
    list_remove(f);
    free_frisket(f);
  });
}

}  // namespace path_conversion

shape* shape_from_fitted_frisket(canvas* document, const frisket* f) {
  const size_t n = f->control_points.size();
  if (n == 0 || n > size_t(INT16_MAX) - 1) return nullptr;
  shape* s = make_shape_object(document, QDRect{0, 0, 0, 0}, kShapeKindGeneric, int16_t(n), -1);
  if (s == nullptr) return nullptr;
  auto* records = reinterpret_cast<ShapeOutlinePoint*>(*s->outline);
  for (size_t i = 0; i < n; ++i) records[i] = path_conversion::outline_point(f->control_points[i]);
  records[n] = records[0];
  return s;
}

int32_t convert_paths_to_shapes(ListLinks* list, canvas* document) {
  if (list == nullptr || document == nullptr || list->next == nullptr) return 0;
  std::vector<shape*> made;
  path_conversion::gather(list, document, &made);
  for (shape* s : made) {
    s->flags &= ~uint32_t(0x6);
    append_child(document, s);
  }
  return int32_t(made.size());
}

bool apply_paths_answer(canvas* document, int16_t answer) {
  if (document == nullptr) return answer != 2;
  if (answer != 0 && answer != 2) {
    clear_curve_fit_out_of_memory();
    convert_paths_to_shapes(&document->friskets, document);
  }
  free_frisket_list(document);
  document->frisket_outlines_shown = 0;
  return answer != 2;
}

int16_t ask_convert_paths_to_shapes() {
  // Three buttons: Cancel (the third answer) gives up the open.
  const int16_t answer = ShowAlertByKey("Convert Paths To Shapes", kMessageBoxYesNoCancel);
  return answer == 1 ? 1 : answer == 2 ? 0 : 2;
}
