#include "app/document/selectionops/FrisketMapping.h"

#include <algorithm>
#include <cstddef>

#include "app/document/selection/Frisket.h"

void map_frisket_tree(const frame_mapping& m, frisket* f) {
  const bool marked = mark_frisket_tree(f);
  if (f->point_count >= 0 && !f->points.empty()) {
    // A short array is mapped as far as it goes, never read past.
    const size_t count = std::min(f->points.size(), size_t(f->point_count) + 1);
    for (size_t i = 0; i < count; ++i) map_point_long(m, &f->points[i]);
  }
  unmark_frisket_tree(f, marked);
  for (ListLinks* l = f->children.next; l != &f->children; l = l->next)
    map_frisket_tree(m, frisket_of(l));
}

void map_marked_friskets(const frame_mapping& m, ListLinks* list) {
  for (ListLinks* l = list->next; l != list; l = l->next)
    if ((frisket_of(l)->flags & kFrisketSelected) != 0) map_frisket_tree(m, frisket_of(l));
}
