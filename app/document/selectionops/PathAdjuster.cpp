#include "app/document/selectionops/PathAdjuster.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/document/model/CurrentFloater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/selection/FrisketDisplay.h"
#include "app/document/selection/FrisketGeometry.h"
#include "app/document/selection/FrisketOutline.h"
#include "app/document/selection/FrisketScriptCommands.h"
#include "app/document/selection/FrisketWalks.h"
#include "app/document/selection/SelectionQueries.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "platform/os/trig.h"

namespace path_adjuster {
namespace {

constexpr double kPixel = 65536.0;

struct EdgeSearch {
  LongPoint p;
  EdgeHit hit;
  double best = 0;
};

void search_path(frisket* f, EdgeSearch* s) {
  if (f->group == 0 && f->point_count > 0 && f->points.size() >= 2) {
    const double px = s->p.x / kPixel, py = s->p.y / kPixel;
    const int32_t n = int32_t(f->points.size()) - 1;
    for (int32_t i = 0; i < n; ++i) {
      const double ax = f->points[size_t(i)].x / kPixel, ay = f->points[size_t(i)].y / kPixel;
      const double bx = f->points[size_t(i) + 1].x / kPixel,
                   by = f->points[size_t(i) + 1].y / kPixel;
      // Edges that cannot reach the search box are passed over.
      if (std::min(ax, bx) > px + s->best || std::max(ax, bx) < px - s->best ||
          std::min(ay, by) > py + s->best || std::max(ay, by) < py - s->best)
        continue;
      const double ex = bx - ax, ey = by - ay, wx = px - ax, wy = py - ay;
      const double dot = ex * wx + ey * wy;
      double distance;
      EdgeHit hit{f, i, true, 0, 0};
      if (dot <= 0) {
        distance = std::hypot(wx, wy);
      } else if ((px - bx) * ex + (py - by) * ey >= 0) {
        distance = std::hypot(px - bx, py - by);
        hit.index = i + 1 < n ? i + 1 : 0;
      } else {
        const double length = std::hypot(ex, ey);
        distance = std::fabs(ex * wy - ey * wx) / length;
        hit.vertex = false;
        hit.fraction = int32_t(std::lround(dot / (length * length) * kPixel));
      }
      if (distance < s->best) {
        s->best = distance;
        hit.distance = distance;
        s->hit = hit;
      }
    }
  }
  for (ListLinks* l = f->children.next; l != &f->children; l = l->next)
    search_path(frisket_of(l), s);
}

// The row a frisket shows as: itself at the top level or as the member of
// an open group, else the closed group (or the path a hole cuts).
frisket* shown_row(ListLinks* list, frisket* target) {
  for (ListLinks* l = list->previous; l != list; l = l->previous) {
    frisket* f = frisket_of(l);
    if (f == target) return f;
    std::vector<frisket*> stack{f};
    bool inside = false;
    while (!stack.empty() && !inside) {
      frisket* t = stack.back();
      stack.pop_back();
      for (ListLinks* c = t->children.next; c != &t->children; c = c->next) {
        if (frisket_of(c) == target) inside = true;
        stack.push_back(frisket_of(c));
      }
    }
    if (!inside) continue;
    if (f->group != 0 && f->open != 0) return shown_row(&f->children, target);
    return f;
  }
  return nullptr;
}

void set_active(frisket* f, bool on) {
  if (on)
    f->flags |= kFrisketActive;
  else
    f->flags &= uint16_t(~kFrisketActive);
}

void clear_active(ListLinks* list) {
  for (ListLinks* l = list->next; l != list; l = l->next) {
    set_active(frisket_of(l), false);
    clear_active(&frisket_of(l)->children);
  }
}

bool overlaps(const frisket* f, const QDRect& r) {
  const int64_t left = int64_t(r.left) << 16, top = int64_t(r.top) << 16;
  const int64_t right = int64_t(r.right) << 16, bottom = int64_t(r.bottom) << 16;
  return f->bounds[0] < right && f->bounds[2] > left && f->bounds[1] < bottom && f->bounds[3] > top;
}

void pick(frisket* f, bool extend) {
  set_active(f, !(extend && (f->flags & kFrisketActive) != 0));
}

// The active friskets as the transforms see them: top level or members of
// open groups, closed groups whole.
void active_rows(ListLinks* list, std::vector<frisket*>* out) {
  for (ListLinks* l = list->previous; l != list; l = l->previous) {
    frisket* f = frisket_of(l);
    if (f->group != 0 && f->open != 0)
      active_rows(&f->children, out);
    else if ((f->flags & kFrisketActive) != 0)
      out->push_back(f);
  }
}

void prepare_selection_undo(canvas* c, int16_t name) {
  if (prepare_undo(name, c) == nullptr) return;
  save_rect_for_undo_ex(c, QDRect{0, 0, c->height, c->width}, true, name);
}

// Applies the point routine to the active friskets and settles what a
// transform leaves: bounds, the in-mask flag, the orientation a mirror
// reversed, the mask and the record.
bool apply_to_active(canvas* c, int16_t undo_name, FrisketPointRoutine routine, void* context) {
  std::vector<frisket*> rows;
  active_rows(&c->friskets, &rows);
  if (rows.empty()) return false;
  prepare_selection_undo(c, undo_name);
  bool selected = false;
  for (frisket* f : rows) {
    map_frisket_points(f, routine, context);
    f->flags &= uint16_t(~kFrisketInMask);
    compute_frisket_bounds(f);
    set_frisket_orientation(f, 0);
    selected = selected || (f->flags & kFrisketSelected) != 0;
  }
  for (ListLinks* l = c->friskets.next; l != &c->friskets; l = l->next)
    if (frisket_of(l)->group != 0) compute_frisket_bounds(frisket_of(l));
  if (selected) {
    // The selection is no longer the rectangle it was made as: what it
    // holds is the mask the outlines make now (a press where the rectangle
    // was would still find a selection there, and painting would keep to
    // the old place).
    c->rect_selection = 0;
    update_mask_from_friskets(c);
  }
  record_frisket_selection(false);
  mark_document_changed(c);
  update_document_menus();
  return true;
}

struct Scale {
  LongPoint anchor;
  int32_t sx = 0x10000, sy = 0x10000;
};
void scale_point(LongPoint* p, void* context) {
  const auto* s = static_cast<const Scale*>(context);
  p->x = s->anchor.x + fixed_product(s->sx, int64_t(p->x) - s->anchor.x);
  p->y = s->anchor.y + fixed_product(s->sy, int64_t(p->y) - s->anchor.y);
}

struct Skew {
  LongPoint anchor;
  int32_t kx = 0, ky = 0;
  bool horizontal = true;  // sheared along x by the distance in y
};
void skew_point(LongPoint* p, void* context) {
  const auto* s = static_cast<const Skew*>(context);
  const int64_t d = s->horizontal ? int64_t(p->y) - s->anchor.y : int64_t(p->x) - s->anchor.x;
  p->x += fixed_product(s->kx, d);
  p->y += fixed_product(s->ky, d);
}

struct Rotate {
  LongPoint centre;
  int32_t m00 = 0x10000, m01 = 0, m10 = 0, m11 = 0x10000;
};
void rotate_point(LongPoint* p, void* context) {
  const auto* r = static_cast<const Rotate*>(context);
  const int64_t dx = int64_t(p->x) - r->centre.x, dy = int64_t(p->y) - r->centre.y;
  const int32_t x = r->centre.x + fixed_product(r->m00, dx) + fixed_product(r->m01, dy);
  const int32_t y = r->centre.y + fixed_product(r->m10, dx) + fixed_product(r->m11, dy);
  p->x = x;
  p->y = y;
}

void translate_point(LongPoint* p, void* context) {
  const auto* d = static_cast<const LongPoint*>(context);
  p->x += d->x;
  p->y += d->y;
}

// A 16.16 quotient, or nothing for a zero divisor.
bool fixed_ratio(int64_t numerator, int64_t denominator, int32_t* out) {
  if (denominator == 0) return false;
  const double q = double(numerator) / double(denominator) * kPixel;
  *out = int32_t(std::clamp(q, double(INT32_MIN), double(INT32_MAX)));
  return true;
}

}  // namespace
}  // namespace path_adjuster

using namespace path_adjuster;

EdgeHit find_nearest_frisket_edge(ListLinks* list, LongPoint point, double tolerance) {
  EdgeSearch s;
  s.p = point;
  s.best = tolerance;
  for (ListLinks* l = list->next; l != list; l = l->next) search_path(frisket_of(l), &s);
  return s.hit;
}

frisket* find_frisket_at(canvas* document, LongPoint point) {
  if (document == nullptr) return nullptr;
  std::vector<ListLinks*> lists{&document->friskets};
  while (!lists.empty()) {
    ListLinks* list = lists.back();
    lists.pop_back();
    for (ListLinks* l = list->previous; l != list; l = l->previous) {
      frisket* f = frisket_of(l);
      if (f->group != 0 && f->open != 0) {
        lists.push_back(&f->children);
        continue;
      }
      if (point.x < f->bounds[0] || point.x > f->bounds[2] || point.y < f->bounds[1] ||
          point.y > f->bounds[3])
        continue;
      if (point_in_outline(f, point)) return f;
    }
  }
  return nullptr;
}

frisket* frisket_under_click(canvas* document, LongPoint point, int32_t zoom_unit) {
  if (document == nullptr) return nullptr;
  const EdgeHit hit =
      find_nearest_frisket_edge(&document->friskets, point, 2.0 * zoom_unit / kPixel);
  if (hit.path != nullptr) return shown_row(&document->friskets, hit.path);
  return find_frisket_at(document, point);
}

bool pick_friskets_at(canvas* document, LongPoint point, int32_t zoom_unit, bool extend) {
  frisket* f = frisket_under_click(document, point, zoom_unit);
  if (!extend) clear_active(&document->friskets);
  if (f != nullptr) pick(f, extend);
  update_document_menus();
  return f != nullptr;
}

bool pick_friskets_in_rect(canvas* document, const QDRect& band, bool extend) {
  if (document == nullptr) return false;
  if (band.right - band.left < 3 && band.bottom - band.top < 3) return false;
  if (!extend) clear_active(&document->friskets);
  std::vector<ListLinks*> lists{&document->friskets};
  bool any = false;
  while (!lists.empty()) {
    ListLinks* list = lists.back();
    lists.pop_back();
    for (ListLinks* l = list->next; l != list; l = l->next) {
      frisket* f = frisket_of(l);
      if (f->group != 0 && f->open != 0) {
        lists.push_back(&f->children);
      } else if (overlaps(f, band)) {
        pick(f, extend);
        any = true;
      }
    }
  }
  if (!has_selected_frisket(document)) apply_frisket_draw_mode(document, 0);
  update_document_menus();
  return any;
}

void duplicate_active_friskets(ListLinks* list) {
  for_each_frisket_backwards(list, [](frisket* f) {
    if (f->group != 0 && f->open != 0) {
      duplicate_active_friskets(&f->children);
      return;
    }
    if ((f->flags & kFrisketActive) == 0) return;
    frisket* copy = copy_frisket(f);
    if (copy == nullptr) return;
    set_active(f, false);
    set_active(copy, true);
    list_insert_after(f->previous, copy);
  });
}

bool move_active_friskets(canvas* document, LongPoint offset, bool commit) {
  if (document == nullptr || (offset.x == 0 && offset.y == 0)) return false;
  if (!commit) {
    std::vector<frisket*> rows;
    active_rows(&document->friskets, &rows);
    for (frisket* f : rows) {
      map_frisket_points(f, &translate_point, &offset);
      f->flags &= uint16_t(~kFrisketInMask);
      compute_frisket_bounds(f);
    }
    return !rows.empty();
  }
  return apply_to_active(document, kUndoMoveFriskets, &translate_point, &offset);
}

bool active_frisket_box(canvas* document, int32_t box[4]) {
  if (document == nullptr) return false;
  std::vector<frisket*> rows;
  active_rows(&document->friskets, &rows);
  if (rows.empty()) return false;
  box[0] = box[1] = INT32_MAX;
  box[2] = box[3] = INT32_MIN;
  for (const frisket* f : rows) {
    box[0] = std::min(box[0], f->bounds[0]);
    box[1] = std::min(box[1], f->bounds[1]);
    box[2] = std::max(box[2], f->bounds[2]);
    box[3] = std::max(box[3], f->bounds[3]);
  }
  return true;
}

bool scale_active_friskets(canvas* document, int16_t handle, LongPoint start, LongPoint pointer,
                           bool uniform) {
  int32_t b[4];
  if (handle < 0 || handle > 7 || !active_frisket_box(document, b)) return false;
  const int32_t left = b[0], top = b[1], right = b[2], bottom = b[3];
  static constexpr bool kMovesX[8] = {true, true, true, false, true, true, true, false};
  static constexpr bool kMovesY[8] = {true, false, true, true, true, false, true, true};
  Scale s;
  // The opposite corner or side stays; a side handle's other coordinate is
  // not used.
  const LongPoint anchors[8] = {{right, bottom}, {right, top}, {right, top},   {left, top},
                                {left, top},     {left, top},  {left, bottom}, {left, bottom}};
  s.anchor = anchors[handle];
  if (kMovesX[handle] &&
      !fixed_ratio(int64_t(pointer.x) - s.anchor.x, int64_t(start.x) - s.anchor.x, &s.sx))
    return false;
  if (kMovesY[handle] &&
      !fixed_ratio(int64_t(pointer.y) - s.anchor.y, int64_t(start.y) - s.anchor.y, &s.sy))
    return false;
  if (uniform && handle % 2 == 0) {
    // The longer side leads; the other axis takes its size with its own sign.
    if (right - left > bottom - top)
      s.sy = s.sy < 0 ? -std::abs(s.sx) : std::abs(s.sx);
    else
      s.sx = s.sx < 0 ? -std::abs(s.sy) : std::abs(s.sy);
  }
  if (s.sx == 0x10000 && s.sy == 0x10000) return false;
  return apply_to_active(document, kUndoScaleFriskets, &scale_point, &s);
}

bool skew_active_friskets(canvas* document, int16_t handle, LongPoint start, LongPoint pointer) {
  int32_t b[4];
  if (handle % 2 == 0 || handle < 0 || handle > 7 || !active_frisket_box(document, b)) return false;
  Skew s;
  s.horizontal = handle == 3 || handle == 7;
  // The opposite edge stays.
  if (handle == 3) s.anchor = {b[0], b[1]};
  if (handle == 7) s.anchor = {b[0], b[3]};
  if (handle == 1) s.anchor = {b[2], b[1]};
  if (handle == 5) s.anchor = {b[0], b[1]};
  const int64_t d = s.horizontal ? int64_t(start.y) - s.anchor.y : int64_t(start.x) - s.anchor.x;
  const int64_t on_line =
      s.horizontal ? int64_t(pointer.y) - s.anchor.y : int64_t(pointer.x) - s.anchor.x;
  if (d == 0 || on_line == 0) return false;
  fixed_ratio(int64_t(pointer.x) - start.x, d, &s.kx);
  fixed_ratio(int64_t(pointer.y) - start.y, d, &s.ky);
  if (s.kx == 0 && s.ky == 0) return false;
  return apply_to_active(document, kUndoSkewFriskets, &skew_point, &s);
}

bool rotate_active_friskets(canvas* document, LongPoint start, LongPoint pointer) {
  int32_t b[4];
  if (!active_frisket_box(document, b)) return false;
  Rotate r;
  r.centre = {int32_t((int64_t(b[0]) + b[2]) / 2), int32_t((int64_t(b[1]) + b[3]) / 2)};
  auto angle = [&](LongPoint p) {
    return FixATan2(int32_t(int64_t(p.y) - r.centre.y), int32_t(int64_t(p.x) - r.centre.x));
  };
  const int32_t a = angle(pointer) - angle(start);
  if (a == 0) return false;
  r.m00 = r.m11 = FracCos(a) >> 14;
  r.m01 = FracSin(a) >> 14;
  r.m10 = -r.m01;
  return apply_to_active(document, kUndoRotateFriskets, &rotate_point, &r);
}

namespace path_adjuster {
namespace {

constexpr int16_t kAdjusterToolId = 10;

bool adjuster_shows_handles(canvas* document) {
  const EditArea* view = current_edit_area();
  return document != nullptr && view != nullptr && view->document == document &&
         get_current_tool_id() == kAdjusterToolId;
}

// Unlinks and frees the active friskets of the list, and the groups they
// leave empty; true when one of them was selected.
bool delete_active_in(ListLinks* list) {
  bool selected = false;
  for (ListLinks* l = list->next; l != list;) {
    ListLinks* next = l->next;
    frisket* f = frisket_of(l);
    if ((f->flags & kFrisketActive) != 0) {
      invalidate_frisket_area(f);
      selected = selected || frisket_in_selection(f);
      list_remove(l);
      free_frisket(f);
    } else if (f->group != 0) {
      selected = delete_active_in(&f->children) || selected;
      if (list_is_empty(&f->children)) {
        list_remove(l);
        free_frisket(f);
      } else {
        compute_frisket_bounds(f);
      }
    }
    l = next;
  }
  return selected;
}

}  // namespace
}  // namespace path_adjuster

int16_t hit_frisket_handle(EditArea* view, LongPoint point) {
  if (view == nullptr || view->document == nullptr) return -1;
  std::vector<frisket*> rows;
  active_rows(&view->document->friskets, &rows);
  const int64_t z = view->inverse_zoom;
  for (frisket* f : rows) {
    if (compute_frisket_bounds(f)) continue;
    const int64_t left = f->bounds[0], top = f->bounds[1], right = f->bounds[2],
                  bottom = f->bounds[3];
    const int64_t middle = (top + bottom) / 2, centre = (left + right) / 2;
    const int64_t xy[8][2] = {{left, top},     {left, middle},  {left, bottom}, {centre, bottom},
                              {right, bottom}, {right, middle}, {right, top},   {centre, top}};
    for (int16_t h = 0; h < 8; ++h)
      if (point.x > xy[h][0] - 2 * z && point.x < xy[h][0] + 3 * z && point.y > xy[h][1] - 2 * z &&
          point.y < xy[h][1] + 3 * z)
        return h;
  }
  return -1;
}

void delete_active_friskets(canvas* document) {
  if (document == nullptr) return;
  EditArea* view = document->edit_area;
  const bool adjusting = adjuster_shows_handles(document);
  if (adjusting) show_frisket_outlines(view, false);
  const bool selected = delete_active_in(&document->friskets);
  clear_active(&document->friskets);
  record_frisket_selection(false);
  if (selected) update_mask_from_friskets(document);
  if (!has_selected_frisket(document)) apply_frisket_draw_mode(document, 0);
  mark_document_changed(document);
  update_document_menus();
}

void activate_all_friskets(EditArea* view, canvas* document) {
  if (document == nullptr && view != nullptr) document = view->document;
  if (document == nullptr) return;
  const bool adjusting = adjuster_shows_handles(document);
  if (adjusting) show_frisket_outlines(view, false);
  for (ListLinks* l = document->friskets.next; l != &document->friskets; l = l->next)
    set_active(frisket_of(l), true);
  if (adjusting) show_frisket_outlines(view, true);
  if (!has_selected_frisket(document)) apply_frisket_draw_mode(document, 0);
  update_document_menus();
}
