#include "app/document/selection/Frisket.h"

#include <algorithm>
#include <new>

frisket::frisket() {
  next = previous = this;
  list_init(&children);
  list_init(&reserved);
}

frisket::~frisket() {
  free_frisket_list(&children);
}

frisket* frisket_init() {
  return new (std::nothrow) frisket();
}

void free_frisket(frisket* f) {
  delete f;
}

void free_frisket_list(ListLinks* head) {
  if (head == nullptr || head->next == nullptr) return;
  while (!list_is_empty(head)) {
    ListLinks* l = head->next;
    list_remove(l);
    delete frisket_of(l);
  }
}

void append_frisket(ListLinks* head, frisket* f) {
  list_insert_after(head->previous, f);
}

frisket* copy_frisket(const frisket* f) {
  if (f == nullptr) return nullptr;
  frisket* copy = frisket_init();
  if (copy == nullptr) return nullptr;
  try {
    copy->flags = uint16_t(f->flags & ~kFrisketMark);
    copy->point_count = f->point_count;
    copy->points = f->points;
    std::copy(std::begin(f->bounds), std::end(f->bounds), copy->bounds);
    copy->group_level = f->group_level;
    copy->control_points = f->control_points;
    copy->feather_radius = f->feather_radius;
    copy->opacity = f->opacity;
    copy->group = f->group;
    copy->open = f->open;
    copy->name = f->name;
    copy->shape_kind = f->shape_kind;
  } catch (const std::bad_alloc&) {
    delete copy;
    return nullptr;
  }
  if (!copy_frisket_list(&copy->children, &f->children)) {
    delete copy;
    return nullptr;
  }
  return copy;
}

bool copy_frisket_list(ListLinks* to, const ListLinks* from) {
  ListLinks copies;
  list_init(&copies);
  for (const ListLinks* l = from->next; l != from; l = l->next) {
    frisket* copy = copy_frisket(frisket_of(l));
    if (copy == nullptr) {
      free_frisket_list(&copies);
      return false;
    }
    append_frisket(&copies, copy);
  }
  while (!list_is_empty(&copies)) {
    ListLinks* l = copies.next;
    list_remove(l);
    list_insert_after(to->previous, l);
  }
  return true;
}

namespace {

struct Box {
  bool empty = true;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  void add(const LongPoint& p) {
    if (empty) {
      left = right = p.x;
      top = bottom = p.y;
      empty = false;
      return;
    }
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  void add(const int32_t b[4]) {
    add(LongPoint{b[0], b[1]});
    add(LongPoint{b[2], b[3]});
  }
};

}  // namespace

bool compute_frisket_bounds(frisket* f) {
  Box box;
  if (!f->group) {
    if (!f->control_points.empty()) {
      for (const LongPoint& p :
           flatten_shape_path(f->control_points.data(), int32_t(f->control_points.size())))
        box.add(p);
    } else {
      for (const LongPoint& p : f->points) box.add(p);
    }
  }
  for (ListLinks* l = f->children.next; l != &f->children; l = l->next) {
    frisket* child = frisket_of(l);
    if (!compute_frisket_bounds(child)) box.add(child->bounds);
  }
  if (box.empty) return true;
  f->bounds[0] = box.left;
  f->bounds[1] = box.top;
  f->bounds[2] = box.right;
  f->bounds[3] = box.bottom;
  return false;
}

namespace {

void set_mark(frisket* f, bool on) {
  f->flags = on ? uint16_t(f->flags | kFrisketMark) : uint16_t(f->flags & ~kFrisketMark);
  for (ListLinks* l = f->children.next; l != &f->children; l = l->next) set_mark(frisket_of(l), on);
}

}  // namespace

bool mark_frisket_tree(frisket* f) {
  if (f->flags & kFrisketMark) return false;
  set_mark(f, true);
  return true;
}

void unmark_frisket_tree(frisket* f, bool was_set) {
  if (was_set) set_mark(f, false);
}

void flatten_frisket(frisket* f) {
  if (f->control_points.empty()) return;
  std::vector<LongPoint> line =
      flatten_shape_path(f->control_points.data(), int32_t(f->control_points.size()));
  if (line.size() < 2 || line.size() - 1 > size_t(INT16_MAX)) return;
  f->points = std::move(line);
  f->point_count = int16_t(f->points.size() - 1);
  f->flags |= kFrisketFlattened;
}
