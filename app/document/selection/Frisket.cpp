#include "app/document/selection/Frisket.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <new>

#include "rip/Tiles.h"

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

namespace {

// Room the tile store is asked for beside a copy's blocks, and again before
// the one retry of a failed allocation.
constexpr int64_t kCopyHeadroom = 60000;

// Runs the allocation; when it throws, asks the tile store for room and runs
// it once more.
template <class Fn>
bool allocate_with_retry(Fn fn) {
  try {
    fn();
    return true;
  } catch (const std::bad_alloc&) {
  }
  EnsureTileMemory(GetTileManager(), kCopyHeadroom);
  try {
    fn();
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void copy_frisket_fields(frisket* to, const frisket* from) {
  to->flags = from->flags;
  to->point_count = from->point_count;
  std::copy(std::begin(from->bounds), std::end(from->bounds), to->bounds);
  to->group_level = from->group_level;
  to->feather_radius = from->feather_radius;
  to->opacity = from->opacity;
  to->group = from->group;
  to->open = from->open;
  to->shape_kind = from->shape_kind;
}

bool copy_blocks(frisket* copy, const frisket* f) {
  const bool has_points = f->point_count > 0 && !f->points.empty();
  const int64_t point_bytes = has_points ? (int64_t(f->point_count) + 1) * 8 : 0;
  const int64_t control_bytes =
      f->control_points.empty() ? 0 : int64_t(f->control_points.size()) * 28;
  EnsureTileMemory(GetTileManager(), point_bytes + control_bytes + kCopyHeadroom);
  if (!has_points) {
    copy->point_count = 0;
    const LongPoint first = f->points.empty() ? LongPoint{0, 0} : f->points.front();
    if (!allocate_with_retry([&] { copy->points.assign(1, first); })) return false;
  } else if (!allocate_with_retry([&] {
               copy->points.assign(
                   f->points.begin(),
                   f->points.begin() + std::min<ptrdiff_t>(ptrdiff_t(f->points.size()),
                                                           ptrdiff_t(f->point_count) + 1));
             })) {
    return false;
  }
  if (control_bytes == 0) return true;
  return allocate_with_retry([&] { copy->control_points = f->control_points; });
}

}  // namespace

frisket* copy_frisket(const frisket* f) {
  if (f == nullptr) return nullptr;
  frisket* copy = frisket_init();
  if (copy == nullptr) return nullptr;
  copy_frisket_fields(copy, f);
  if (!allocate_with_retry([&] { copy->name = f->name; }) || (!f->group && !copy_blocks(copy, f))) {
    delete copy;
    return nullptr;
  }
  copy->flags = uint16_t(copy->flags & ~kFrisketMark);
  for (const ListLinks* l = f->children.next; l != &f->children; l = l->next) {
    frisket* child = copy_frisket(frisket_of(l));
    if (child == nullptr) {
      delete copy;  // frees the children copied so far
      return nullptr;
    }
    append_frisket(&copy->children, child);
  }
  return copy;
}

namespace {

template <class Keep>
bool copy_list_where(ListLinks* to, const ListLinks* from, Keep keep) {
  if (to->next == nullptr || to->previous == nullptr) list_init(to);
  free_frisket_list(to);
  for (const ListLinks* l = from->next; l != from; l = l->next) {
    if (!keep(frisket_of(l))) continue;
    frisket* copy = copy_frisket(frisket_of(l));
    if (copy == nullptr) {
      free_frisket_list(to);
      return false;
    }
    append_frisket(to, copy);
  }
  return true;
}

}  // namespace

bool copy_frisket_list(ListLinks* to, const ListLinks* from) {
  return copy_list_where(to, from, [](const frisket*) { return true; });
}

bool copy_selected_friskets(ListLinks* to, const ListLinks* from) {
  return copy_list_where(to, from, frisket_has_selected);
}

bool frisket_has_selected(const frisket* f) {
  if (!f->group) return (f->flags & kFrisketSelected) != 0;
  for (const ListLinks* l = f->children.next; l != &f->children; l = l->next)
    if (frisket_has_selected(frisket_of(l))) return true;
  return false;
}

namespace {

struct Box {
  int32_t left = INT_MAX, top = INT_MAX, right = INT_MIN + 1, bottom = INT_MIN + 1;
  bool empty() const { return left > right || top > bottom; }
  void add(const LongPoint& p) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
};

}  // namespace

bool compute_frisket_bounds(frisket* f) {
  Box box;
  if (!f->group) {
    if (f->point_count > 0 && !f->points.empty()) {
      const size_t n = std::min(f->points.size(), size_t(f->point_count));
      for (size_t i = 0; i < n; ++i) box.add(f->points[i]);
    }
    if (!f->control_points.empty()) {
      for (const LongPoint& p :
           flatten_shape_path(f->control_points.data(), int32_t(f->control_points.size())))
        box.add(p);
    }
  }
  for (ListLinks* l = f->children.next; l != &f->children; l = l->next) {
    frisket* child = frisket_of(l);
    if (compute_frisket_bounds(child)) continue;
    box.add(LongPoint{child->bounds[0], child->bounds[1]});
    box.add(LongPoint{child->bounds[2], child->bounds[3]});
  }
  f->bounds[0] = box.left;
  f->bounds[1] = box.top;
  f->bounds[2] = box.right;
  f->bounds[3] = box.bottom;
  return box.empty();
}

void compute_frisket_list_bounds(ListLinks* head, bool groups_only) {
  for (ListLinks* l = head->next; l != head; l = l->next)
    if (!groups_only || frisket_of(l)->group) compute_frisket_bounds(frisket_of(l));
}

void set_frisket_marks(frisket* f) {
  f->flags |= kFrisketMark;
  for (ListLinks* l = f->children.next; l != &f->children; l = l->next)
    set_frisket_marks(frisket_of(l));
}

void clear_frisket_marks(frisket* f) {
  f->flags = uint16_t(f->flags & ~kFrisketMark);
  for (ListLinks* l = f->children.next; l != &f->children; l = l->next)
    clear_frisket_marks(frisket_of(l));
}

bool mark_frisket_tree(frisket* f) {
  if (f->flags & kFrisketMark) return false;
  set_frisket_marks(f);
  return true;
}

void unmark_frisket_tree(frisket* f, bool was_set) {
  if (was_set) clear_frisket_marks(f);
}

bool mark_frisket_list(ListLinks* head) {
  for (ListLinks* l = head->next; l != head; l = l->next)
    if (frisket_of(l)->flags & kFrisketMark) return false;
  set_frisket_list_marks(head);
  return true;
}

void unmark_frisket_list(ListLinks* head, bool was_set) {
  if (was_set) clear_frisket_list_marks(head);
}

void set_frisket_list_marks(ListLinks* head) {
  for (ListLinks* l = head->next; l != head; l = l->next) set_frisket_marks(frisket_of(l));
}

void clear_frisket_list_marks(ListLinks* head) {
  for (ListLinks* l = head->next; l != head; l = l->next) clear_frisket_marks(frisket_of(l));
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
