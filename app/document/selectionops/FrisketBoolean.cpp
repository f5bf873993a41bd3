#include "app/document/selectionops/FrisketBoolean.h"

#include <algorithm>
#include <deque>
#include <unordered_map>
#include <vector>

#include "app/document/model/DocumentAlerts.h"
#include "app/document/selection/FrisketGeometry.h"
#include "app/services/Alerts.h"
#include "app/services/Status.h"
#include "rip/Tiles.h"

namespace frisket_boolean {

// Room the tile store is asked for before each crossing is recorded.
constexpr int64_t kCrossingHeadroom = 60000;

struct Crossing {
  LongPoint point{0, 0};
  double t = 0;  // along the edge: 0 at its start, 1 at its end
  int32_t edge = 0;
  frisket* owner = nullptr;
  int16_t kind = 0;
  bool visited = false;
  Crossing* partner = nullptr;
  size_t index = 0;  // in the owner's list
};

struct Vec {
  double x, y;
};
Vec vec(const LongPoint& p) {
  return {p.x / 65536.0, p.y / 65536.0};
}
Vec operator-(Vec a, Vec b) {
  return {a.x - b.x, a.y - b.y};
}
double cross(Vec u, Vec v) {
  return u.x * v.y - u.y * v.x;
}
int32_t to_fixed(double v) {
  return int32_t(v * 65536 + 0.5);
}

struct Box {
  int32_t left, top, right, bottom;
};
bool overlap(const Box& a, const Box& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}
Box bounds_of(const frisket* f) {
  return {f->bounds[0], f->bounds[1], f->bounds[2], f->bounds[3]};
}
Box edge_box(const LongPoint& p, const LongPoint& q) {
  return {std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
}

bool has_outline(const frisket* f) {
  return !f->group && f->point_count >= 2 && f->points.size() > size_t(f->point_count);
}

// The tree's outlines, the frisket first, then its descendants depth first.
void collect(frisket* f, std::vector<frisket*>* out) {
  if (has_outline(f)) out->push_back(f);
  for (ListLinks* l = f->children.next; l != &f->children; l = l->next) collect(frisket_of(l), out);
}

// The position of p along the edge e0 -> e1, by x (by y when it is vertical).
double position_along(Vec e0, Vec e1, Vec p) {
  if (e1.x != e0.x) return (p.x - e0.x) / (e1.x - e0.x);
  return (p.y - e0.y) / (e1.y - e0.y);
}

// Which way the edge E passes the edge F at a crossing s along E and t along
// F; c and d are the sides of e0 and e1 against F, q the point before f0.
int16_t classify(Vec e0, Vec e1, Vec f0, Vec f1, double s, double t, double c, double d, Vec q) {
  const auto last_rule = [&]() -> int16_t { return cross(f1 - f0, q - f0) <= 0 ? 1 : 0; };
  if (s != 0 && t != 0) return c <= 0 ? 1 : 0;
  if (s != 0) {
    const double k = cross(q - f0, e0 - f0);
    const double lambda = position_along(e0, e1, q);
    if (c > 0) {
      if (k < 0) return 0;
      if (k == 0) return s < lambda ? 3 : 0;
      return last_rule();
    }
    if (k > 0) return 1;
    if (k == 0) return s > lambda ? 1 : 3;
    return last_rule();
  }
  if (t != 0) return d >= 0 ? 1 : 0;
  const double m = cross(q - f0, f1 - f0);
  const double g = cross(q - f0, e1 - f0);
  const double h = cross(e1 - f0, f1 - f0);
  if (m > 0) return (g > 0 && h > 0) ? 0 : 1;
  if (g > 0 || h > 0) return 0;
  return g == 0 ? 3 : 1;
}

class Combination {
 public:
  Combination(frisket* a, frisket* b) : a_(a), b_(b) {}

  // False when the tile store could not make room.
  bool search() {
    std::vector<frisket*> as, bs;
    collect(a_, &as);
    collect(b_, &bs);
    order_ = as;
    order_.insert(order_.end(), bs.begin(), bs.end());
    for (frisket* fa : as)
      for (frisket* fb : bs)
        if (overlap(bounds_of(fa), bounds_of(fb)) && !search_pair(fa, fb)) return false;
    return true;
  }
  bool crossed() const { return !records_.empty(); }

  // Walks the crossings into new outlines, each inserted into `result`.
  bool walk(ListLinks* result) {
    for (auto& [owner, list] : lists_)
      for (size_t i = 0; i < list.size(); ++i) list[i]->index = i;
    for (Crossing& r : records_) r.visited = r.kind == 1 || r.kind == 3;
    while (Crossing* start = first_unvisited()) {
      std::vector<LongPoint> points;
      Crossing* q = start;
      // A walk passes every record at most twice; degenerate input stops here.
      for (size_t guard = 2 * records_.size() + 2; guard > 0; --guard) {
        Crossing* e = q->partner;
        if (e->visited) {
          if (q->visited) break;
          e = q;
        }
        if (!e->visited) add_point(&points, e->point);
        e->visited = true;
        if (e->kind == 2) e->partner->visited = true;
        Crossing* next = next_of(e);
        add_run(e, next, &points);
        q = next;
      }
      if (points.size() > 1 && same(points.front(), points.back())) points.pop_back();
      if (points.size() < 3) continue;
      frisket* r = frisket_init();
      if (r == nullptr) return fail();
      r->name = a_->name;
      r->points = points;
      r->points.push_back(points.front());
      r->point_count = int16_t(points.size());
      insert_nested(result, r);
    }
    return true;
  }

  static void insert_nested(ListLinks* result, frisket* r) {
    set_frisket_orientation(r, 0);
    compute_frisket_bounds(r);
    const LongPoint r_first = r->points.empty() ? LongPoint{0, 0} : r->points[0];
    bool adopted = false;
    for (ListLinks* l = result->next; l != result;) {
      ListLinks* after = l->next;
      frisket* p = frisket_of(l);
      if (point_in_frisket(r_first, p)) {
        append_frisket(&p->children, r);
        set_frisket_orientation(p, 0);
        compute_frisket_bounds(p);
        return;
      }
      if (!p->points.empty() && point_in_frisket(p->points[0], r)) {
        list_remove(p);
        append_frisket(&r->children, p);
        adopted = true;
      }
      l = after;
    }
    append_frisket(result, r);
    if (adopted) {
      set_frisket_orientation(r, 0);
      compute_frisket_bounds(r);
    }
  }

 private:
  static bool same(const LongPoint& a, const LongPoint& b) { return a.x == b.x && a.y == b.y; }
  static void add_point(std::vector<LongPoint>* points, const LongPoint& p) {
    if (points->empty() || !same(points->back(), p)) points->push_back(p);
  }
  static bool fail() {
    report_failure(Status::alert(kAlertOutOfMemory));
    return false;
  }

  // The points of e's outline after e's edge start up to the start of the
  // edge that holds `next`; none when `next` lies later on the same edge.
  static void add_run(const Crossing* e, const Crossing* next, std::vector<LongPoint>* points) {
    if (next != e && next->edge == e->edge && next->t > e->t) return;
    const frisket* f = e->owner;
    const int32_t n = f->point_count;
    int32_t k = e->edge;
    do {
      k = (k + 1) % n;
      add_point(points, f->points[size_t(k)]);
    } while (k != next->edge);
  }

  Crossing* next_of(const Crossing* r) {
    const std::vector<Crossing*>& list = lists_[r->owner];
    return list[(r->index + 1) % list.size()];
  }

  Crossing* first_unvisited() {
    for (frisket* f : order_) {
      auto it = lists_.find(f);
      if (it == lists_.end()) continue;
      for (Crossing* r : it->second)
        if (!r->visited) return r;
    }
    return nullptr;
  }

  static LongPoint before(const frisket* f, int32_t i) {
    return f->points[size_t(i == 0 ? f->point_count - 1 : i - 1)];
  }

  bool search_pair(frisket* fa, frisket* fb) {
    const Box bounds_b = bounds_of(fb);
    for (int32_t i = 0; i < fa->point_count; ++i) {
      const Box box_a = edge_box(fa->points[size_t(i)], fa->points[size_t(i) + 1]);
      if (!overlap(box_a, bounds_b)) continue;
      for (int32_t j = 0; j < fb->point_count; ++j) {
        const Box box_b = edge_box(fb->points[size_t(j)], fb->points[size_t(j) + 1]);
        if (overlap(box_a, box_b) && !intersect(fa, i, fb, j)) return false;
      }
    }
    return true;
  }

  void add(frisket* fa, int32_t i, double ta, int16_t ka, frisket* fb, int32_t j, double tb,
           int16_t kb, LongPoint point) {
    records_.push_back({point, ta, i, fa, ka, false, nullptr, 0});
    Crossing* ra = &records_.back();
    records_.push_back({point, tb, j, fb, kb, false, nullptr, 0});
    Crossing* rb = &records_.back();
    ra->partner = rb;
    rb->partner = ra;
    insert_sorted(ra);
    insert_sorted(rb);
  }

  void insert_sorted(Crossing* r) {
    std::vector<Crossing*>& list = lists_[r->owner];
    const auto at =
        std::upper_bound(list.begin(), list.end(), r, [](const Crossing* x, const Crossing* y) {
          return x->edge < y->edge || (x->edge == y->edge && x->t < y->t);
        });
    list.insert(at, r);
  }

  bool intersect(frisket* fa, int32_t i, frisket* fb, int32_t j) {
    const Vec a0 = vec(fa->points[size_t(i)]), a1 = vec(fa->points[size_t(i) + 1]);
    const Vec b0 = vec(fb->points[size_t(j)]), b1 = vec(fb->points[size_t(j) + 1]);
    const double sa0 = cross(b1 - b0, a0 - b0);
    const double sa1 = cross(b1 - b0, a1 - b0);
    if ((sa0 < 0 && sa1 <= 0) || (sa0 > 0 && sa1 >= 0)) return true;
    const double sb0 = cross(a1 - a0, b0 - a0);
    const double sb1 = cross(a1 - a0, b1 - a0);
    if ((sb0 < 0 && sb1 <= 0) || (sb0 > 0 && sb1 >= 0)) return true;
    if (!EnsureTileMemory(GetTileManager(), kCrossingHeadroom)) return fail();
    const Vec qa = vec(before(fa, i));
    const Vec qb = vec(before(fb, j));
    if (sa0 != 0 || sa1 != 0) {
      const double ta = sa0 / (sa0 - sa1);
      const double tb = sb0 / (sb0 - sb1);
      const LongPoint p{to_fixed(a0.x + ta * (a1.x - a0.x)), to_fixed(a0.y + ta * (a1.y - a0.y))};
      add(fa, i, ta, classify(a0, a1, b0, b1, ta, tb, sa0, sa1, qb), fb, j, tb,
          classify(b0, b1, a0, a1, tb, ta, sb0, sb1, qa), p);
      return true;
    }
    // Collinear edges: the crossings lie at the starts of the edges.
    if (a0.x == a1.x && a0.y == a1.y) return true;
    const double p0 = position_along(a0, a1, b0);
    const double p1 = position_along(a0, a1, b1);
    const double tau = p0 / (p0 - p1);
    const int16_t sigma_a = cross(a1 - a0, qa - a0) <= 0 ? 1 : 0;
    const int16_t sigma_b = cross(b1 - b0, qb - b0) <= 0 ? 1 : 0;
    const LongPoint at_a0 = fa->points[size_t(i)];
    const LongPoint at_b0 = fb->points[size_t(j)];
    if (p0 < 0) {
      if (p1 > 0) add(fa, i, 0, 2, fb, j, tau, 2, at_a0);
    } else if (p0 >= 1) {
      if (p1 < 0) add(fa, i, 0, 3, fb, j, tau, sigma_a, at_a0);
    } else if (p0 < p1) {
      add(fa, i, p0, 2, fb, j, 0, 2, at_b0);
    } else {
      if (p1 < 0) add(fa, i, 0, 3, fb, j, tau, sigma_a, at_a0);
      add(fa, i, p0, sigma_b, fb, j, 0, 3, at_b0);
    }
    return true;
  }

  frisket* a_;
  frisket* b_;
  std::deque<Crossing> records_;
  std::unordered_map<const frisket*, std::vector<Crossing*>> lists_;
  std::vector<frisket*> order_;
};

// The operand's copy into the result; false when memory ran out.
bool keep_copy(const frisket* f, ListLinks* result) {
  frisket* copy = copy_frisket(f);
  if (copy == nullptr) {
    report_failure(Status::alert(kAlertOutOfMemory));
    return false;
  }
  Combination::insert_nested(result, copy);
  return true;
}

bool is_selected_path(const frisket* f) {
  return (f->flags & kFrisketSelected) != 0 && !f->group;
}

// Every frisket of `from` moved, selected, to the end of `to`.
void move_selected(ListLinks* from, ListLinks* to) {
  while (!list_is_empty(from)) {
    frisket* f = frisket_of(from->next);
    list_remove(f);
    f->flags |= kFrisketSelected;
    append_frisket(to, f);
  }
}

}  // namespace frisket_boolean

bool combine_frisket_pair(FrisketOp op, frisket* a, frisket* b, ListLinks* result, bool* crossed) {
  *crossed = false;
  const bool a_marked = mark_frisket_tree(a);
  const bool b_marked = mark_frisket_tree(b);
  const bool reverse_a = op == FrisketOp::kUnion || op == FrisketOp::kBMinusA;
  const bool reverse_b = op == FrisketOp::kUnion || op == FrisketOp::kAMinusB;
  if (reverse_a) reverse_frisket_tree(a);
  if (reverse_b) reverse_frisket_tree(b);
  compute_frisket_bounds(a);
  compute_frisket_bounds(b);
  bool ok = true;
  {
    frisket_boolean::Combination work(a, b);
    ok = work.search();
    if (ok && !work.crossed()) {
      // Outlines that do not cross: disjoint or nested, decided by the first
      // points; a reversed operand stands for its outside.
      bool keep_a = !a->points.empty() && point_in_frisket(a->points[0], b);
      bool keep_b = !b->points.empty() && point_in_frisket(b->points[0], a);
      if (reverse_b) keep_a = !keep_a;
      if (reverse_a) keep_b = !keep_b;
      if (keep_a) ok = frisket_boolean::keep_copy(a, result);
      if (ok && keep_b) ok = frisket_boolean::keep_copy(b, result);
    } else if (ok) {
      *crossed = true;
      ok = work.walk(result);
    }
    if (!ok) *crossed = false;
  }
  if (reverse_a) reverse_frisket_tree(a);
  if (reverse_b) reverse_frisket_tree(b);
  unmark_frisket_tree(b, b_marked);
  unmark_frisket_tree(a, a_marked);
  return ok;
}

bool combine_friskets(ListLinks* head, frisket* f, int16_t mode, ListLinks* output) {
  if (mode != 1 && mode != 2) return true;
  ListLinks work;
  list_init(&work);
  if (mode == 2) {
    for (ListLinks* l = head->next; l != head; l = l->next) {
      frisket* s = frisket_of(l);
      if (!frisket_boolean::is_selected_path(s)) continue;
      set_frisket_orientation(s, kFrisketBooleanDirection);
      set_frisket_orientation(f, kFrisketBooleanDirection);
      bool crossed = false;
      if (!combine_frisket_pair(FrisketOp::kAMinusB, s, f, &work, &crossed)) {
        free_frisket_list(&work);
        return false;
      }
      frisket_boolean::move_selected(&work, output);
    }
    return true;
  }
  // Mode 1 grows a copy of F by every selected outline it crosses; the
  // outlines it does not cross are copied as they are.
  frisket* merged = copy_frisket(f);
  if (merged == nullptr) {
    report_failure(Status::alert(kAlertOutOfMemory));
    return false;
  }
  for (ListLinks* l = head->next; l != head; l = l->next) {
    frisket* s = frisket_of(l);
    if (!frisket_boolean::is_selected_path(s)) continue;
    set_frisket_orientation(s, kFrisketBooleanDirection);
    set_frisket_orientation(merged, kFrisketBooleanDirection);
    bool crossed = false;
    if (!combine_frisket_pair(FrisketOp::kUnion, s, merged, &work, &crossed)) {
      free_frisket_list(&work);
      free_frisket(merged);
      return false;
    }
    if (crossed && !list_is_empty(&work)) {
      free_frisket(merged);
      merged = frisket_of(work.next);
      list_remove(merged);
    } else if (!crossed) {
      frisket* copy = copy_frisket(s);
      if (copy == nullptr) {
        free_frisket_list(&work);
        free_frisket(merged);
        report_failure(Status::alert(kAlertOutOfMemory));
        return false;
      }
      copy->flags |= kFrisketSelected;
      append_frisket(output, copy);
    }
    free_frisket_list(&work);
  }
  merged->flags |= kFrisketSelected;
  append_frisket(output, merged);
  return true;
}
