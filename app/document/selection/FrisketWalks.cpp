#include "app/document/selection/FrisketWalks.h"

#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"

namespace {

struct RowWalkState {
  int32_t rows = 0;
  bool stopped = false;
  // Where a walk stopped: the picture (top level) or the immediate parent
  // group; and the top-level group around the stop.
  const void* stop_place = nullptr;
  frisket* stop_group = nullptr;
  int32_t all_rows = 0;
};

RowWalkState& walk_state() {
  static RowWalkState state;
  return state;
}

bool walk_rows(picture* p, ListLinks* list, FrisketRowRoutine routine, int16_t level,
               frisket* parent, frisket* top_group, bool every_group, int32_t* counter,
               void* context) {
  RowWalkState& s = walk_state();
  for (ListLinks* l = list->previous; l != list;) {
    ListLinks* before = l->previous;
    frisket* f = frisket_of(l);
    f->group_level = level;
    if (routine != nullptr && routine(f, *counter, level, context) == 0) {
      s.stopped = true;
      s.stop_place = parent != nullptr ? static_cast<const void*>(parent) : p;
      s.stop_group = top_group;
      return false;
    }
    ++*counter;
    if (f->group && (every_group || f->open)) {
      if (!walk_rows(p, &f->children, routine, int16_t(level + 1), f,
                     top_group != nullptr ? top_group : f, every_group, counter, context))
        return false;
    }
    l = before;
  }
  return true;
}

bool is_canvas(const picture* p) {
  return dynamic_cast<const canvas*>(p) != nullptr;
}

void clear_flag_everywhere(ListLinks* list, uint16_t flag) {
  for_each_frisket_backwards(list, [&](frisket* f) {
    f->flags = uint16_t(f->flags & ~flag);
    clear_flag_everywhere(&f->children, flag);
  });
}

void move_flag(ListLinks* list, uint16_t from, uint16_t to, bool groups_too) {
  for_each_frisket_backwards(list, [&](frisket* f) {
    if ((groups_too || !f->group) && (f->flags & from))
      f->flags = uint16_t((f->flags & ~from) | to);
    move_flag(&f->children, from, to, groups_too);
  });
}

void call_routine(frisket* f, FrisketRoutine routine, void* context) {
  frisket* result = routine(f, context);
  if (result != nullptr && result != f) {
    f->flags = uint16_t(f->flags & ~kFrisketActive);
    result->flags |= kFrisketActive;
  }
}

void visit_active(ListLinks* list, FrisketRoutine routine, bool units, bool inside_closed,
                  void* context) {
  for_each_frisket_backwards(list, [&](frisket* f) {
    const bool active = (f->flags & kFrisketActive) != 0;
    if (f->group) {
      if (inside_closed)
        visit_active(&f->children, routine, units, true, context);
      else if (f->open)
        visit_active(&f->children, routine, units, false, context);
      else if (active && units)
        call_routine(f, routine, context);
      else if (active)
        visit_active(&f->children, routine, units, true, context);
      return;
    }
    if (active || inside_closed) call_routine(f, routine, context);
  });
}

}  // namespace

void walk_frisket_rows(picture* p, FrisketRowRoutine routine, int16_t level, void* context) {
  RowWalkState& s = walk_state();
  s.rows = 0;
  s.stopped = false;
  s.stop_place = nullptr;
  s.stop_group = nullptr;
  if (p == nullptr) return;
  walk_rows(p, &p->friskets, routine, level, nullptr, nullptr, false, &s.rows, context);
}

void walk_all_friskets(picture* p, FrisketRowRoutine routine, void* context) {
  RowWalkState& s = walk_state();
  s.all_rows = 0;
  s.stopped = false;
  s.stop_place = nullptr;
  s.stop_group = nullptr;
  if (p == nullptr) return;
  walk_rows(p, &p->friskets, routine, 1, nullptr, nullptr, true, &s.all_rows, context);
}

int32_t frisket_row_count() {
  return walk_state().rows;
}

int32_t visible_frisket_rows() {
  canvas* document = get_current_picture();
  if (document == nullptr) return 0;
  walk_frisket_rows(document, nullptr, 1);
  return frisket_row_count();
}

frisket* find_frisket_group(const frisket* target) {
  canvas* document = get_current_picture();
  if (document == nullptr || target == nullptr) return nullptr;
  walk_frisket_rows(
      document,
      [](frisket* f, int32_t, int16_t, void* context) {
        return f == static_cast<const frisket*>(context) ? 0 : 1;
      },
      1, const_cast<frisket*>(target));
  return walk_state().stopped ? walk_state().stop_group : nullptr;
}

void clear_active_friskets() {
  walk_frisket_rows(
      get_current_picture(),
      [](frisket* f, int32_t, int16_t, void*) {
        f->flags = uint16_t(f->flags & ~kFrisketActive);
        return 1;
      },
      1);
}

void clear_selected_friskets(picture* p) {
  walk_frisket_rows(
      p,
      [](frisket* f, int32_t, int16_t, void*) {
        f->flags = uint16_t(f->flags & ~kFrisketSelected);
        return 1;
      },
      1);
}

void for_each_frisket_in(ListLinks* list, FrisketRoutine routine, bool closed_groups_as_units,
                         void* context) {
  if (list == nullptr || routine == nullptr) return;
  visit_active(list, routine, closed_groups_as_units, false, context);
}

void for_each_frisket(FrisketRoutine routine, bool closed_groups_as_units, void* context) {
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  for_each_frisket_in(&document->friskets, routine, closed_groups_as_units, context);
}

void deselect_all_friskets(picture* p) {
  if (p == nullptr) return;
  if (is_canvas(p)) {
    clear_flag_everywhere(&p->friskets, kFrisketSelected);
  } else {
    move_flag(&p->friskets, kFrisketSelected, kFrisketActive, false);
  }
  update_document_menus();
}

void reselect_friskets(picture* p) {
  if (p == nullptr) return;
  move_flag(&p->friskets, kFrisketActive, kFrisketSelected, true);
  update_document_menus();
}

void clear_document_shapes(picture* p) {
  if (p == nullptr) return;
  free_frisket_list(&p->friskets);
  update_document_menus();
}

void reset_frisket_walks_for_tests() {
  walk_state() = RowWalkState{};
}

bool has_active_frisket_at_any_depth(const ListLinks* list) {
  for (const ListLinks* l = list->next; l != list; l = l->next) {
    const frisket* f = frisket_of(l);
    if ((f->flags & kFrisketActive) != 0) return true;
    if (f->group != 0 && has_active_frisket_at_any_depth(&f->children)) return true;
  }
  return false;
}
