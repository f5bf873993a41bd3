// Friskets built by hand, and a document with the selection services
// installed, for the selection tests.
#pragma once

#include <initializer_list>

#include "app/document/tree_fixture.h"
#include "app/selection/Frisket.h"
#include "app/selection/wiring.h"

namespace seltest {

constexpr int32_t kPx = 65536;

// A closed path through the points (pixels); the closing point is added.
inline frisket* path(std::initializer_list<LongPoint> pixels, uint16_t flags = 0) {
  frisket* f = frisket_init();
  for (const LongPoint& p : pixels) f->points.push_back({p.x * kPx, p.y * kPx});
  f->points.push_back(f->points.front());
  f->point_count = int16_t(pixels.size());
  f->flags = flags;
  f->opacity = kFrisketFullOpacity;
  compute_frisket_bounds(f);
  return f;
}

inline frisket* square(int x, int y, int size, uint16_t flags = 0) {
  return path({{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}}, flags);
}

inline frisket* group(std::initializer_list<frisket*> members, bool open, uint16_t flags = 0) {
  frisket* g = frisket_init();
  g->group = 1;
  g->open = open ? 1 : 0;
  g->flags = flags;
  for (frisket* m : members) append_frisket(&g->children, m);
  compute_frisket_bounds(g);
  return g;
}

// A current document whose friskets the selection code owns.
class SelectionDocument : public doctest::Document {
 public:
  SelectionDocument() { install_selection_services(); }
};

}  // namespace seltest
