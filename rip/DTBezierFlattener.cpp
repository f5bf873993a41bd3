#include "rip/DTBezierFlattener.h"

#include <cmath>
#include <limits>
#include <new>

#include "rip/DTArray.h"
#include "rip/MemoryBlocks.h"

namespace {

DTBezierFlattener* g_shared = nullptr;

DTPoint Half(DTPoint a, DTPoint b) {
  return (a + b) / 2.0f;
}

// Splits the entry's piece and measures how far its middle lies from the
// chord. Entry 0 takes the tolerance itself so that it is never flat.
void Measure(DTFlattenEntry* e, bool first, float tolerance, DTPoint* m01, DTPoint* m012) {
  *m01 = Half(e->p0, e->p1);
  const DTPoint m12 = Half(e->p1, e->p2);
  e->m23 = Half(e->p2, e->p3);
  *m012 = Half(*m01, m12);
  e->m123 = Half(m12, e->m23);
  e->m = Half(*m012, e->m123);
  if (first) {
    e->flatness = tolerance;
    return;
  }
  const DTPoint chord = e->p3 - e->p0;
  const float len = dt_length(chord);
  // A closed piece has no chord to measure against: it is never flat.
  e->flatness = len > 0.0f ? std::fabs(dt_cross(chord / len, e->m - e->p0))
                           : std::numeric_limits<float>::infinity();
}

}  // namespace

void dt_flattener_init(DTBezierFlattener* f) {
  f->word = 0;
  f->output = nullptr;
  f->stack = nullptr;
  f->count = -1;
  f->depth = -1;
}

bool dt_flattener_set_depth(DTBezierFlattener* f, int16_t d) {
  if (f->output != nullptr && d == f->depth) return true;
  dt_flattener_free(f);
  if (d < 1 || d > kDTFlattenerMaxDepth) return false;
  f->output = static_cast<DTPoint*>(dt_alloc((size_t(1) << d) * sizeof(DTPoint) + 48));
  f->stack = static_cast<DTFlattenEntry*>(dt_alloc(size_t(d) * sizeof(DTFlattenEntry)));
  if (f->output == nullptr || f->stack == nullptr) {
    dt_flattener_free(f);
    return false;
  }
  f->depth = d;
  return true;
}

void dt_flattener_free(DTBezierFlattener* f) {
  dt_free(f->output);
  dt_free(f->stack);
  f->output = nullptr;
  f->stack = nullptr;
  f->count = -1;
  f->depth = -1;
}

void dt_flatten_cubic(DTBezierFlattener* f, DTPoint p0, DTPoint p1, DTPoint p2, DTPoint p3,
                      float tolerance) {
  DTPoint* out = f->output;
  if (out == nullptr) {  // never sized, or its sizing failed
    f->count = 0;
    return;
  }
  int n = 0;
  out[n++] = p0;
  if (p0 == p1 && p2 == p3) {
    out[n++] = p3;
    f->count = int16_t(n);
    return;
  }
  const int last = f->depth - 1;
  DTFlattenEntry* stack = f->stack;
  int i = 0;
  stack[0] = {1, p0, p1, p2, p3, {}, {}, {}, 0.0f};
  enum class Step { kProcess, kRight, kUnwind, kDone };
  Step step = Step::kProcess;
  while (step != Step::kDone) {
    DTFlattenEntry& e = stack[i];
    switch (step) {
      case Step::kProcess: {
        DTPoint m01, m012;
        Measure(&e, i == 0, tolerance, &m01, &m012);
        if (tolerance > e.flatness || i == last) {
          out[n++] = e.m;
          step = Step::kRight;
        } else {
          e.state = 2;
          stack[i + 1] = {1, e.p0, m01, m012, e.m, {}, {}, {}, 0.0f};
          ++i;
        }
        break;
      }
      case Step::kRight:
        if (tolerance > e.flatness || i == last) {
          out[n++] = e.p3;
          step = Step::kUnwind;
        } else {
          e.state = 3;
          stack[i + 1] = {1, e.m, e.m123, e.m23, e.p3, {}, {}, {}, 0.0f};
          ++i;
          step = Step::kProcess;
        }
        break;
      case Step::kUnwind:
        if (i == 0) {
          step = Step::kDone;
        } else {
          --i;
          step = stack[i].state == 2 ? Step::kRight : Step::kUnwind;
        }
        break;
      case Step::kDone:
        break;
    }
  }
  f->count = int16_t(n);
}

int16_t dt_flattener_points(const DTBezierFlattener& f, const DTPoint** points) {
  *points = f.output;
  return f.count;
}

DTBezierFlattener* shared_dt_flattener() {
  if (g_shared != nullptr) return g_shared;
  auto* f = new (std::nothrow) DTBezierFlattener;
  if (f == nullptr && release_spare_memory()) f = new (std::nothrow) DTBezierFlattener;
  if (f == nullptr) return nullptr;
  dt_flattener_init(f);
  if (!dt_flattener_set_depth(f, kDTFlattenerDepth)) {
    delete f;
    return nullptr;
  }
  g_shared = f;
  return g_shared;
}

void release_shared_dt_flattener() {
  if (g_shared == nullptr) return;
  dt_flattener_free(g_shared);
  delete g_shared;
  g_shared = nullptr;
}
