#include "app/document/selection/FrisketGeometry.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/LayerTransform.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/FrisketOutline.h"
#include "app/document/selection/SelectionQueries.h"
#include "app/services/StringTables.h"

namespace {

struct GeometryState {
  FrisketAffine affine;
  int32_t outline_counter = 0;
};

GeometryState& geometry_state() {
  static GeometryState state;
  return state;
}

// Sums on 16.16 coordinates wrap as the 32-bit words they are stored in,
// without the undefined behaviour of a signed overflow.
int32_t wrap_add(int64_t a, int64_t b) {
  return int32_t(uint32_t(uint64_t(a + b)));
}

void clear_in_mask(frisket* f) {
  f->flags = uint16_t(f->flags & ~kFrisketInMask);
  for (ListLinks* l = f->children.next; l != &f->children; l = l->next)
    clear_in_mask(frisket_of(l));
}

template <class Fn>
void map_list(ListLinks* list, Fn fn) {
  for (ListLinks* l = list->next; l != list; l = l->next) {
    frisket* f = frisket_of(l);
    clear_in_mask(f);
    map_frisket_points(
        f, [](LongPoint* p, void* context) { (*static_cast<Fn*>(context))(p); }, &fn);
    compute_frisket_bounds(f);
  }
}

}  // namespace

int32_t fixed_product(int32_t factor, int64_t value) {
  // Held at the 32-bit limits: a coordinate never wraps round to the other side.
  const double product = std::trunc(double(factor) * double(value) / 65536.0);
  return int32_t(std::clamp(product, double(INT32_MIN), double(INT32_MAX)));
}

void map_frisket_points(frisket* f, FrisketPointRoutine routine, void* context) {
  if (f->group) {
    for (ListLinks* l = f->children.next; l != &f->children; l = l->next)
      map_frisket_points(frisket_of(l), routine, context);
    return;
  }
  if (f->point_count > 0 && !f->points.empty()) {
    const bool marked = mark_frisket_tree(f);
    for (LongPoint& p : f->points) routine(&p, context);
    unmark_frisket_tree(f, marked);
  }
  for (ShapeControlPoint& c : f->control_points) {
    LongPoint anchor{c.x, c.y}, first{c.c1x, c.c1y}, second{c.c2x, c.c2y};
    routine(&anchor, context);
    routine(&first, context);
    routine(&second, context);
    c.x = anchor.x;
    c.y = anchor.y;
    c.c1x = first.x;
    c.c1y = first.y;
    c.c2x = second.x;
    c.c2y = second.y;
  }
  for (ListLinks* l = f->children.next; l != &f->children; l = l->next)
    map_frisket_points(frisket_of(l), routine, context);
}

void translate_frisket(frisket* f, LongPoint offset) {
  clear_in_mask(f);
  map_frisket_points(
      f,
      [](LongPoint* p, void* context) {
        const auto* d = static_cast<const LongPoint*>(context);
        p->x = wrap_add(p->x, d->x);
        p->y = wrap_add(p->y, d->y);
      },
      &offset);
  f->bounds[0] = wrap_add(f->bounds[0], offset.x);
  f->bounds[1] = wrap_add(f->bounds[1], offset.y);
  f->bounds[2] = wrap_add(f->bounds[2], offset.x);
  f->bounds[3] = wrap_add(f->bounds[3], offset.y);
}

void translate_selected_friskets(ListLinks* list, LongPoint offset) {
  for (ListLinks* l = list->next; l != list; l = l->next) {
    frisket* f = frisket_of(l);
    if (!f->group) {
      if (f->flags & kFrisketSelected) translate_frisket(f, offset);
      continue;
    }
    translate_selected_friskets(&f->children, offset);
    bool any = false;
    for (ListLinks* m = f->children.next; m != &f->children; m = m->next) {
      const frisket* member = frisket_of(m);
      if (!(member->flags & kFrisketSelected)) continue;
      if (!any) {
        std::copy(std::begin(member->bounds), std::end(member->bounds), f->bounds);
        any = true;
        continue;
      }
      f->bounds[0] = std::min(f->bounds[0], member->bounds[0]);
      f->bounds[1] = std::min(f->bounds[1], member->bounds[1]);
      f->bounds[2] = std::max(f->bounds[2], member->bounds[2]);
      f->bounds[3] = std::max(f->bounds[3], member->bounds[3]);
    }
  }
}

void transform_frisket_list(ListLinks* list, LongPoint origin, int32_t x_factor, int32_t y_factor,
                            LongPoint destination) {
  map_list(list, [&](LongPoint* p) {
    p->x = wrap_add(fixed_product(x_factor, int64_t(p->x) - origin.x), destination.x);
    p->y = wrap_add(fixed_product(y_factor, int64_t(p->y) - origin.y), destination.y);
  });
}

void set_frisket_affine(const FrisketAffine& affine) {
  geometry_state().affine = affine;
}

void affine_frisket_list(ListLinks* list) {
  const FrisketAffine a = geometry_state().affine;
  map_list(list, [&](LongPoint* p) {
    const int64_t dx = int64_t(p->x) - a.source.x, dy = int64_t(p->y) - a.source.y;
    p->x = wrap_add(wrap_add(fixed_product(a.m00, dx), fixed_product(a.m01, dy)), a.destination.x);
    p->y = wrap_add(wrap_add(fixed_product(a.m10, dx), fixed_product(a.m11, dy)), a.destination.y);
  });
}

void flip_frisket_list(ListLinks* list, int32_t axis, bool horizontal) {
  map_list(list, [&](LongPoint* p) {
    if (horizontal)
      p->x = wrap_add(wrap_add(axis, axis), -int64_t(p->x));
    else
      p->y = wrap_add(wrap_add(axis, axis), -int64_t(p->y));
  });
}

bool all_friskets_in_mask(const ListLinks* list) {
  for (const ListLinks* l = list->next; l != list; l = l->next) {
    const frisket* f = frisket_of(l);
    if (f->group ? !all_friskets_in_mask(&f->children) : !(f->flags & kFrisketInMask)) return false;
  }
  return true;
}

bool has_selected_frisket_with_points(const ListLinks* list) {
  for (const ListLinks* l = list->next; l != list; l = l->next) {
    const frisket* f = frisket_of(l);
    if ((f->flags & kFrisketSelected) && !f->control_points.empty()) return true;
    if (f->group && has_selected_frisket_with_points(&f->children)) return true;
  }
  return false;
}

bool has_active_frisket(const ListLinks* list) {
  for (const ListLinks* l = list->next; l != list; l = l->next) {
    const frisket* f = frisket_of(l);
    if (f->group) {
      if (has_active_frisket(&f->children)) return true;
    } else if ((f->flags & kFrisketActive) && !(f->flags & kFrisketInMask)) {
      return true;
    }
  }
  return false;
}

void transform_frisket_points(picture* p, const layer_transform& t, int32_t dh, int32_t dv) {
  if (p == nullptr) return;
  map_list(&p->friskets, [&](LongPoint* point) {
    transform_point(t, point);
    point->x = wrap_add(point->x, -int64_t(dh));
    point->y = wrap_add(point->y, -int64_t(dv));
  });
}

frisket* add_outline_frisket(picture* p, const LongPoint points[5], const TVXStringUTF8& name) {
  if (p == nullptr) return nullptr;
  frisket* f = frisket_init();
  if (f == nullptr) return nullptr;
  f->flags = kFrisketSelected | kFrisketActive;
  f->opacity = kFrisketFullOpacity;
  f->points.assign(points, points + 5);
  f->point_count = 4;
  f->name = name;
  compute_frisket_bounds(f);
  append_frisket(&p->friskets, f);
  return f;
}

frisket* make_layer_bounds_frisket(void* /*view*/, layer* l) {
  if (l == nullptr || (l->kind != kFloaterPixel && l->kind != kFloaterWaterColour)) return nullptr;
  if (l->has_bounds_frisket != 0 || !list_is_empty(&l->friskets)) return nullptr;
  // Nothing is rendered: a layer's top bytes are its transparency, and an
  // outline over the whole layer would turn every clear pixel opaque.
  const int32_t w = int32_t(l->width) * 65536, h = int32_t(l->height) * 65536;
  const LongPoint corners[5] = {{0, 0}, {w, 0}, {w, h}, {0, h}, {0, 0}};
  frisket* f = add_outline_frisket(l, corners, next_outline_name());
  if (f == nullptr) return nullptr;
  l->has_bounds_frisket = 1;
  return f;
}

int32_t next_outline_number() {
  return geometry_state().outline_counter++;
}

TVXStringUTF8 next_outline_name() {
  TVXStringUTF8 name = localized_string_or(1, 289, "Outline ");
  name.AssignUTF8(
      (std::string(name.UTF8CString()) + std::to_string(next_outline_number())).c_str());
  return name;
}

bool has_selected_frisket_with_points(const picture* p) {
  return p != nullptr && has_selected_frisket_with_points(&p->friskets);
}

bool floater_has_active_frisket(cruiser* floater) {
  auto* p = dynamic_cast<picture*>(floater);
  return p != nullptr && has_active_frisket(&p->friskets);
}

void free_frisket_list(picture* p) {
  if (p != nullptr) free_frisket_list(&p->friskets);
}

void translate_selected_friskets(picture* p, int32_t dh, int32_t dv) {
  if (p != nullptr) translate_selected_friskets(&p->friskets, LongPoint{dh, dv});
}

bool copy_frisket_list(picture* copy, const picture* source) {
  return copy != nullptr && source != nullptr &&
         copy_frisket_list(&copy->friskets, &source->friskets);
}

bool copy_selected_friskets(picture* copy, canvas* document) {
  if (copy == nullptr || document == nullptr) return false;
  ListLinks chosen;
  list_init(&chosen);
  for (ListLinks* l = document->friskets.next; l != &document->friskets; l = l->next) {
    const frisket* f = frisket_of(l);
    if (!frisket_in_selection(f)) continue;
    frisket* c = copy_frisket(f);
    if (c == nullptr) {
      free_frisket_list(&chosen);
      return false;
    }
    append_frisket(&chosen, c);
  }
  while (!list_is_empty(&chosen)) {
    ListLinks* l = chosen.next;
    list_remove(l);
    list_insert_after(copy->friskets.previous, l);
  }
  return true;
}

void reset_frisket_geometry_for_tests() {
  geometry_state() = GeometryState{};
}

// --- Orientation and inside

double frisket_signed_area(const frisket* f) {
  if (f == nullptr || f->points.size() < 3) return 0.0;
  double sum = 0.0;
  const size_t n = f->points.size();
  for (size_t i = 0; i < n; ++i) {
    const LongPoint& a = f->points[i];
    const LongPoint& b = f->points[(i + 1) % n];
    sum += double(a.x) * double(b.y) - double(b.x) * double(a.y);
  }
  return sum / (65536.0 * 65536.0);
}

namespace {

// The same closed path run the other way: anchors in reverse order, each
// leaving along what used to arrive at it.
void reverse_control_points(frisket* f) {
  std::vector<ShapeControlPoint>& cp = f->control_points;
  const size_t n = cp.size();
  if (n < 2) return;
  std::vector<ShapeControlPoint> out(n);
  for (size_t i = 0; i < n; ++i) {
    const size_t j = n - 1 - i;
    const ShapeControlPoint& before = cp[(j + n - 1) % n];
    ShapeControlPoint p = cp[j];
    p.c1x = before.c2x;
    p.c1y = before.c2y;
    p.c2x = before.c1x;
    p.c2y = before.c1y;
    out[i] = p;
  }
  cp.swap(out);
}

double orientation_sum(const frisket* f);

void orient(frisket* f, int16_t direction) {
  // An outline without area (an open path of two knots, points on one line)
  // runs neither way: reversing it would only turn it round at every call.
  if (frisket_orientation(f) != direction && f->point_count > 0 && !f->points.empty() &&
      orientation_sum(f) != 0.0) {
    if (!f->control_points.empty()) {
      reverse_control_points(f);
      flatten_frisket(f);
    } else {
      reverse_frisket_points(f);
    }
  }
  for (ListLinks* l = f->children.next; l != nullptr && l != &f->children; l = l->next)
    orient(frisket_of(l), int16_t(direction == 0 ? 1 : 0));
}

// The point block as far as the record's count reaches: n + 1 points.
size_t stored_points(const frisket* f) {
  if (f->point_count <= 0 || f->points.empty()) return 0;
  return std::min(f->points.size(), size_t(f->point_count) + 1);
}

// Twice the area the stored points enclose, in pixels relative to the first
// point's y: negative when they run clockwise on the screen; 0 without
// points.
double orientation_sum(const frisket* f) {
  const size_t count = stored_points(f);
  if (count == 0) return 0.0;
  const double y0 = f->points[0].y / 65536.0;
  double sum = 0.0;
  for (size_t i = 0; i + 1 < count; ++i) {
    const LongPoint& a = f->points[i];
    const LongPoint& b = f->points[i + 1];
    sum += (b.x / 65536.0 - a.x / 65536.0) * ((b.y / 65536.0 - y0) + (a.y / 65536.0 - y0));
  }
  return sum;
}

int32_t crossings_of(const LongPoint& p, const LongPoint* points, size_t count) {
  int32_t crossings = 0;
  for (size_t i = 0; i + 1 < count; ++i)
    crossings += std::abs(outline_edge_crossing(points[i], points[i + 1], p));
  return crossings;
}

}  // namespace

int16_t frisket_orientation(const frisket* f) {
  return orientation_sum(f) < 0.0 ? 0 : 1;
}

void reverse_frisket_points(frisket* f) {
  const size_t count = stored_points(f);
  if (count == 0) return;
  std::reverse(f->points.begin(), f->points.begin() + ptrdiff_t(count));
}

void reverse_frisket_tree(frisket* f) {
  reverse_frisket_points(f);
  for (ListLinks* l = f->children.next; l != &f->children; l = l->next)
    reverse_frisket_tree(frisket_of(l));
}

void set_frisket_orientation(frisket* f, int16_t direction) {
  if (f != nullptr) orient(f, direction);
}

bool point_in_frisket(const LongPoint& p, const frisket* f) {
  if (f == nullptr || (f->flags & kFrisketExcluded)) return false;
  if (f->group) {
    for (const ListLinks* l = f->children.next; l != &f->children; l = l->next)
      if (point_in_frisket(p, frisket_of(l))) return true;
    return false;
  }
  int32_t crossings = 0;
  if (!f->control_points.empty() && (f->flags & kFrisketCurved)) {
    const std::vector<LongPoint> line =
        flatten_shape_path(f->control_points.data(), int32_t(f->control_points.size()));
    crossings = crossings_of(p, line.data(), line.size());
  } else {
    const size_t count = stored_points(f);
    if (count == 0 || (f->flags & kFrisketCurved)) return false;
    crossings = crossings_of(p, f->points.data(), count);
  }
  if ((crossings & 1) == 0) return false;
  for (const ListLinks* l = f->children.next; l != &f->children; l = l->next)
    if (point_in_frisket(p, frisket_of(l))) return false;
  return true;
}

frisket* find_selected_frisket_at(const LongPoint& p, ListLinks* head) {
  for (ListLinks* l = head->next; l != head; l = l->next) {
    frisket* f = frisket_of(l);
    if (f->group) {
      if (frisket* hit = find_selected_frisket_at(p, &f->children)) return hit;
    } else if ((f->flags & kFrisketSelected) && point_in_frisket(p, f)) {
      return f;
    }
  }
  return nullptr;
}
