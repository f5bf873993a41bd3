#include "rip/CBezierFlattener.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "foundation/FixedPoint.h"
#include "rip/DTArray.h"

namespace c_bezier_flattener_detail {

bool Same(LongPoint a, LongPoint b) {
  return a.x == b.x && a.y == b.y;
}

// Sums in 64 bits so that halving never overflows.
LongPoint Half(LongPoint a, LongPoint b) {
  return {int32_t((int64_t(a.x) + b.x) >> 1), int32_t((int64_t(a.y) + b.y) >> 1)};
}

// The 16.16 unit vector from a to b; (0, 0) when they coincide.
LongPoint UnitChord(LongPoint a, LongPoint b) {
  const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
  if (dy == 0) return {dx > 0 ? 0x10000 : (dx < 0 ? -0x10000 : 0), 0};
  if (dx == 0) return {0, dy > 0 ? 0x10000 : -0x10000};
  const double len = std::hypot(dx, dy);
  return {double_to_fixed(dx / len), double_to_fixed(dy / len)};
}

int32_t ChordError(const CFlattenRecord& r) {
  const LongPoint u = UnitChord(r.p[0], r.p[3]);
  const int64_t dx = int64_t(r.m.x) - r.p[0].x, dy = int64_t(r.m.y) - r.p[0].y;
  if (u.x == 0 && u.y == 0) {
    // A closed loop has no chord: its midpoint's distance from the ends
    // is what the leaf would cut off.
    const double d = std::hypot(double(dx), double(dy));
    return d >= 2147483647.0 ? INT32_MAX : int32_t(d);
  }
  const int64_t cross = (int64_t(u.x) * dy - int64_t(u.y) * dx) >> 16;
  const int64_t e = cross < 0 ? -cross : cross;
  return e > INT32_MAX ? INT32_MAX : int32_t(e);
}

// de Casteljau at t = 1/2: the record's midpoint, its left half written to
// `left` and its right half's inner controls kept in the record.
void Split(CFlattenRecord* r, LongPoint left[4]) {
  const LongPoint p01 = Half(r->p[0], r->p[1]);
  const LongPoint p12 = Half(r->p[1], r->p[2]);
  const LongPoint p23 = Half(r->p[2], r->p[3]);
  const LongPoint p012 = Half(p01, p12);
  const LongPoint p123 = Half(p12, p23);
  r->m = Half(p012, p123);
  r->r1 = p123;
  r->r2 = p23;
  left[0] = r->p[0];
  left[1] = p01;
  left[2] = p012;
  left[3] = r->m;
}

CBezierFlattener* g_shared = nullptr;

}  // namespace c_bezier_flattener_detail

bool flattener_set_depth(CBezierFlattener* f, int16_t depth) {
  if (f->depth == depth && f->output != nullptr && f->stack != nullptr) return true;
  flattener_free(f);
  if (depth < 1 || depth > kCFlattenerMaxDepth) return false;
  const size_t points = (size_t(1) << depth) + 6;
  auto* output = static_cast<LongPoint*>(dt_alloc(points * sizeof(LongPoint)));
  auto* stack = static_cast<CFlattenRecord*>(dt_alloc(size_t(depth) * sizeof(CFlattenRecord)));
  if (output == nullptr || stack == nullptr) {
    dt_free(output);
    dt_free(stack);
    return false;
  }
  f->output = output;
  f->stack = stack;
  f->depth = depth;
  f->count = -1;
  return true;
}

void flattener_free(CBezierFlattener* f) {
  dt_free(f->output);
  dt_free(f->stack);
  f->output = nullptr;
  f->stack = nullptr;
  f->depth = 0;
  f->count = -1;
}

void flatten_cubic(CBezierFlattener* f, LongPoint p0, LongPoint p1, LongPoint p2, LongPoint p3,
                   int32_t tolerance) {
  using namespace c_bezier_flattener_detail;
  if (f->output == nullptr || f->stack == nullptr) {
    f->count = 0;
    return;
  }
  LongPoint* out = f->output;
  int32_t n = 0;
  const bool straight = (!Same(p0, p1) && Same(p2, p3) && Same(p1, p3)) ||
                        (Same(p0, p1) && (Same(p2, p3) || Same(p0, p2)));
  if (straight) {
    out[0] = p0;
    out[1] = p3;
    f->count = 2;
    return;
  }
  out[n++] = p0;
  int32_t level = 0;
  CFlattenRecord* stack = f->stack;
  stack[0].state = 0;
  stack[0].p[0] = p0;
  stack[0].p[1] = p1;
  stack[0].p[2] = p2;
  stack[0].p[3] = p3;
  for (;;) {
    CFlattenRecord& r = stack[level];
    LongPoint left[4];
    Split(&r, left);
    r.error = level == 0 && r.state == 0 && n == 1 ? tolerance : ChordError(r);
    if (r.error < tolerance || level == f->depth - 1) {
      out[n++] = r.m;
      out[n++] = r.p[3];
      // Up to the nearest record whose right half is still to come.
      while (level > 0 && stack[level - 1].state != 1) --level;
      if (level == 0) break;
      // The right half sits at the same depth as its left half did.
      CFlattenRecord& parent = stack[level - 1];
      parent.state = 2;
      CFlattenRecord& right = stack[level];
      right.state = 0;
      right.p[0] = parent.m;
      right.p[1] = parent.r1;
      right.p[2] = parent.r2;
      right.p[3] = parent.p[3];
      continue;
    }
    r.state = 1;
    CFlattenRecord& child = stack[level + 1];
    child.state = 0;
    for (int k = 0; k < 4; ++k) child.p[k] = left[k];
    ++level;
  }
  f->count = int16_t(n);
}

int16_t flattener_points(const CBezierFlattener& f, const LongPoint** points) {
  *points = f.output;
  return f.count < 0 ? int16_t(0) : f.count;
}

CBezierFlattener* shared_c_bezier_flattener() {
  using c_bezier_flattener_detail::g_shared;
  if (g_shared == nullptr) {
    auto* f = new (std::nothrow) CBezierFlattener;
    if (f == nullptr) return nullptr;
    if (!flattener_set_depth(f, kCFlattenerDepth)) {
      delete f;
      return nullptr;
    }
    g_shared = f;
  }
  return g_shared;
}

void release_shared_c_bezier_flattener() {
  using c_bezier_flattener_detail::g_shared;
  if (g_shared == nullptr) return;
  flattener_free(g_shared);
  delete g_shared;
  g_shared = nullptr;
}
