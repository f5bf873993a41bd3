#include "app/effects/classic/Delaunay.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "app/document/model/VlrStore.h"

namespace bw::effectsclassic {
namespace delaunay_detail {

constexpr double kSamePoint = 1e-6;
constexpr int32_t kLocateSteps = 1000000;
constexpr int32_t kMaxConnections = 100;
constexpr int32_t kSwapSteps = 1000000;

DelaunayFaults g_faults;

double distance(const DelaunayPoint& a, const DelaunayPoint& b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

bool right_of(const DelaunayPoint& p, QuadEdge* e) {
  return ccw(p, Dest(e), Org(e));
}

void init_record(QuadEdgeRecord* r) {
  for (uint8_t i = 0; i < 4; ++i) {
    r->e[i].visited = 0;
    r->e[i].index = i;
    r->e[i].owner = r;
  }
  r->e[0].next = &r->e[0];
  r->e[2].next = &r->e[2];
  r->e[1].next = &r->e[3];
  r->e[3].next = &r->e[1];
}

void unlink_record(DelaunaySubdivision* s, QuadEdgeRecord* r) {
  if (r->list_prev != nullptr)
    r->list_prev->list_next = r->list_next;
  else
    s->records = r->list_next;
  if (r->list_next != nullptr)
    r->list_next->list_prev = r->list_prev;
  else
    s->records_tail = r->list_prev;
  --s->record_count;
}

void free_all_records(DelaunaySubdivision* s) {
  QuadEdgeRecord* r = s->records;
  while (r != nullptr) {
    QuadEdgeRecord* next = r->list_next;
    VLRFREE(s->table, r);
    r = next;
  }
  s->records = nullptr;
  s->records_tail = nullptr;
  s->record_count = 0;
  s->starting_edge = nullptr;
}

// The first triangle: a->b, b->c, c->a.
bool make_first_triangle(DelaunaySubdivision* s) {
  const DelaunayPoint& a = s->corners[0];
  const DelaunayPoint& b = s->corners[1];
  const DelaunayPoint& c = s->corners[2];
  QuadEdge* ea = quad_edge_make(s);
  QuadEdge* eb = quad_edge_make(s);
  QuadEdge* ec = quad_edge_make(s);
  if (ea == nullptr || eb == nullptr || ec == nullptr) {
    free_all_records(s);
    return false;
  }
  quad_edge_set_endpoints(ea, a, b);
  quad_edge_set_endpoints(eb, b, c);
  quad_edge_set_endpoints(ec, c, a);
  quad_edge_splice(Sym(ea), eb);
  quad_edge_splice(Sym(eb), ec);
  quad_edge_splice(Sym(ec), ea);
  s->starting_edge = ea;
  return true;
}

enum class Inserted { kAdded, kRefused, kBroken };

// The insertion proper. kRefused changes nothing; kBroken leaves edges made
// on the way, which the caller repairs.
Inserted insert(DelaunaySubdivision* s, const DelaunayPoint& p, DelaunayBox* box) {
  QuadEdge* e = subdivision_locate(s, p);
  if (e == nullptr || same_point(p, Org(e)) || same_point(p, Dest(e))) return Inserted::kRefused;
  // The site connects to at most four corners: four records suffice, and
  // asking for them first refuses the site before anything changes.
  QuadEdge* held[4] = {};
  for (auto*& h : held) {
    h = quad_edge_make(s);
    if (h == nullptr) {
      for (QuadEdge* g : held)
        if (g != nullptr) quad_edge_delete(s, g);
      return Inserted::kRefused;
    }
  }
  for (int i = 0; i < 3; ++i) quad_edge_delete(s, held[i]);
  QuadEdge* base = held[3];
  box->reset();
  if (on_edge(p, e)) {
    e = Oprev(e);
    QuadEdge* doomed = Onext(e);
    box->add(Org(doomed));
    box->add(Dest(doomed));
    quad_edge_delete(s, doomed);
  }
  const DelaunayPoint first = Org(e);
  quad_edge_set_endpoints(base, first, p);
  quad_edge_splice(base, e);
  s->starting_edge = base;
  int32_t connections = 0;
  do {
    box->add(Org(e));
    box->add(Dest(Sym(base)));
    if (++connections >= kMaxConnections) return Inserted::kBroken;
    if (g_faults.fail_after_connections > 0 && connections > g_faults.fail_after_connections)
      return Inserted::kBroken;
    base = quad_edge_connect(s, e, Sym(base));
    if (base == nullptr) return Inserted::kBroken;
    e = Oprev(base);
  } while (Lnext(e) != s->starting_edge);
  for (int32_t step = 0; step < kSwapSteps; ++step) {
    QuadEdge* t = Oprev(e);
    if (right_of(Dest(t), e) && in_circle(Org(e), Dest(t), Dest(e), p)) {
      box->add(Org(e));
      box->add(Dest(e));
      quad_edge_swap(e);
      box->add(Org(e));
      box->add(Dest(e));
      e = Oprev(e);
    } else if (Onext(e) == s->starting_edge) {
      return Inserted::kAdded;
    } else {
      e = Lprev(Onext(e));
    }
  }
  return Inserted::kBroken;
}

bool add_site(DelaunaySubdivision* s, const DelaunayPoint& p) {
  void* block = VLRALLOC(s->table, int32_t(sizeof(DelaunaySite)));
  if (block == nullptr) return false;
  auto* site = new (block) DelaunaySite{nullptr, p};
  // Oldest first, so a rebuild inserts in the order the user placed them.
  if (s->last_site != nullptr)
    s->last_site->next = site;
  else
    s->sites = site;
  s->last_site = site;
  ++s->site_count;
  return true;
}

// Rebuilds the triangulation of the sites held, after an insertion that
// broke off half-way. A site the rebuild cannot place again (it could place
// it before, so only when memory ran out meanwhile) is dropped.
void rebuild(DelaunaySubdivision* s) {
  free_all_records(s);
  std::vector<DelaunayPoint> points;
  points.reserve(size_t(s->site_count));
  for (DelaunaySite* site = s->sites; site != nullptr;) {
    DelaunaySite* next = site->next;
    points.push_back(site->p);
    VLRFREE(s->table, site);
    site = next;
  }
  s->sites = s->last_site = nullptr;
  s->site_count = 0;
  if (!make_first_triangle(s)) return;
  const DelaunayFaults saved = g_faults;
  g_faults = DelaunayFaults{};
  for (const DelaunayPoint& p : points) {
    DelaunayBox box;
    subdivision_insert_site(s, p, &box);
  }
  g_faults = saved;
}

template <typename Visit>
void for_each_record(DelaunaySubdivision* s, Visit visit) {
  for (QuadEdgeRecord* r = s->records; r != nullptr; r = r->list_next) visit(r);
}

void clear_visited(DelaunaySubdivision* s) {
  for_each_record(s, [](QuadEdgeRecord* r) {
    for (QuadEdge& q : r->e) q.visited = 0;
  });
}

DelaunayPoint cell_vertex(DelaunayMode mode, const DelaunayPoint& a, const DelaunayPoint& b,
                          const DelaunayPoint& c) {
  return mode == DelaunayMode::kVoronoiCells ? circumcentre(a, b, c) : triangle_centroid(a, b, c);
}

}  // namespace delaunay_detail

namespace dd = delaunay_detail;

DelaunayFaults& delaunay_faults() {
  return dd::g_faults;
}

void DelaunayBox::add(const DelaunayPoint& p) {
  xmin = std::min(xmin, p.x);
  ymin = std::min(ymin, p.y);
  xmax = std::max(xmax, p.x);
  ymax = std::max(ymax, p.y);
}

double triangle_value(const DelaunayPoint& a, const DelaunayPoint& b, const DelaunayPoint& c) {
  return (b.y - a.y) * (c.x - a.x) - (b.x - a.x) * (c.y - a.y);
}

bool in_circle(const DelaunayPoint& a, const DelaunayPoint& b, const DelaunayPoint& c,
               const DelaunayPoint& d) {
  const double v = (a.x * a.x + a.y * a.y) * triangle_value(b, c, d) -
                   (b.x * b.x + b.y * b.y) * triangle_value(a, c, d) +
                   (c.x * c.x + c.y * c.y) * triangle_value(a, b, d) -
                   (d.x * d.x + d.y * d.y) * triangle_value(a, b, c);
  return v > 0;
}

bool same_point(const DelaunayPoint& a, const DelaunayPoint& b) {
  return dd::distance(a, b) < dd::kSamePoint;
}

bool on_edge(const DelaunayPoint& p, QuadEdge* e) {
  const DelaunayPoint& o = Org(e);
  const DelaunayPoint& d = Dest(e);
  const double t1 = dd::distance(p, o);
  const double t2 = dd::distance(p, d);
  if (t1 < dd::kSamePoint || t2 < dd::kSamePoint) return true;
  const double t3 = dd::distance(o, d);
  if (t1 > t3 || t2 > t3) return false;
  const double a = (d.y - o.y) / t3;
  const double b = -(d.x - o.x) / t3;
  const double c = -(a * o.x + b * o.y);
  return std::fabs(a * p.x + b * p.y + c) < dd::kSamePoint;
}

DelaunayPoint circumcentre(const DelaunayPoint& a, const DelaunayPoint& b, const DelaunayPoint& c) {
  const double la = dd::distance(b, c);
  const double lb = dd::distance(a, c);
  const double lc = dd::distance(a, b);
  const double ux = (b.x - a.x) / lc, uy = (b.y - a.y) / lc;
  const double vx = (c.x - a.x) / lb, vy = (c.y - a.y) / lb;
  const double radius = la / (2 * (vx * uy - ux * vy));
  double w = std::sqrt(std::max(0.0, radius * radius - lc * lc / 4));
  if (vx * (b.x - c.x) / la + vy * (b.y - c.y) / la > 0) w = -w;
  return {(a.x + b.x) / 2 + uy * w, (a.y + b.y) / 2 - ux * w};
}

DelaunayPoint triangle_centroid(const DelaunayPoint& a, const DelaunayPoint& b,
                                const DelaunayPoint& c) {
  return {(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3};
}

QuadEdge* quad_edge_make(DelaunaySubdivision* s) {
  void* block = VLRALLOC(s->table, int32_t(sizeof(QuadEdgeRecord)));
  if (block == nullptr) return nullptr;
  auto* r = new (block) QuadEdgeRecord{};
  dd::init_record(r);
  r->list_prev = s->records_tail;
  if (s->records_tail != nullptr)
    s->records_tail->list_next = r;
  else
    s->records = r;
  s->records_tail = r;
  ++s->record_count;
  return &r->e[0];
}

void quad_edge_splice(QuadEdge* a, QuadEdge* b) {
  QuadEdge* alpha = Rot(Onext(a));
  QuadEdge* beta = Rot(Onext(b));
  QuadEdge* t1 = Onext(b);
  QuadEdge* t2 = Onext(a);
  QuadEdge* t3 = Onext(beta);
  QuadEdge* t4 = Onext(alpha);
  a->next = t1;
  b->next = t2;
  alpha->next = t3;
  beta->next = t4;
}

void quad_edge_set_endpoints(QuadEdge* e, const DelaunayPoint& origin,
                             const DelaunayPoint& destination) {
  e->origin = origin;
  Sym(e)->origin = destination;
}

QuadEdge* quad_edge_connect(DelaunaySubdivision* s, QuadEdge* a, QuadEdge* b) {
  QuadEdge* e = quad_edge_make(s);
  if (e == nullptr) return nullptr;
  quad_edge_splice(e, Lnext(a));
  quad_edge_splice(Sym(e), b);
  quad_edge_set_endpoints(e, Dest(a), Org(b));
  return e;
}

void quad_edge_swap(QuadEdge* e) {
  QuadEdge* a = Oprev(e);
  QuadEdge* b = Oprev(Sym(e));
  quad_edge_splice(e, a);
  quad_edge_splice(Sym(e), b);
  quad_edge_splice(e, Lnext(a));
  quad_edge_splice(Sym(e), Lnext(b));
  quad_edge_set_endpoints(e, Dest(a), Dest(b));
}

void quad_edge_delete(DelaunaySubdivision* s, QuadEdge* e) {
  quad_edge_splice(e, Oprev(e));
  quad_edge_splice(Sym(e), Oprev(Sym(e)));
  QuadEdgeRecord* r = e->owner;
  dd::unlink_record(s, r);
  VLRFREE(s->table, r);
}

DelaunaySubdivision* subdivision_new(VlrTable* table, const DelaunayPoint& a,
                                     const DelaunayPoint& b, const DelaunayPoint& c) {
  if (table == nullptr) return nullptr;
  void* block = VLRALLOC(table, int32_t(sizeof(DelaunaySubdivision)));
  if (block == nullptr) return nullptr;
  auto* s = new (block) DelaunaySubdivision{};
  s->table = table;
  s->corners[0] = a;
  s->corners[1] = b;
  s->corners[2] = c;
  if (!dd::make_first_triangle(s)) {
    VLRFREE(table, s);
    return nullptr;
  }
  return s;
}

QuadEdge* subdivision_locate(DelaunaySubdivision* s, const DelaunayPoint& p) {
  QuadEdge* e = s->starting_edge;
  if (e == nullptr) return nullptr;
  for (int32_t step = 0; step < dd::kLocateSteps; ++step) {
    if (same_point(p, Org(e)) || same_point(p, Dest(e))) return e;
    if (dd::right_of(p, e))
      e = Sym(e);
    else if (!dd::right_of(p, Onext(e)))
      e = Onext(e);
    else if (!dd::right_of(p, Dprev(e)))
      e = Dprev(e);
    else
      return e;
  }
  return nullptr;
}

bool subdivision_insert_site(DelaunaySubdivision* s, const DelaunayPoint& p, DelaunayBox* box) {
  DelaunayBox ignored;
  if (box == nullptr) box = &ignored;
  switch (dd::insert(s, p, box)) {
    case dd::Inserted::kAdded:
      if (dd::add_site(s, p)) return true;
      // No room to remember the site: take it out again, so that a later
      // repair cannot lose track of what the triangulation holds.
      [[fallthrough]];
    case dd::Inserted::kBroken:
      // A half-connected site misleads every later walk: rebuild without it.
      dd::rebuild(s);
      box->xmin = std::min(std::min(s->corners[0].x, s->corners[1].x), s->corners[2].x);
      box->ymin = std::min(std::min(s->corners[0].y, s->corners[1].y), s->corners[2].y);
      box->xmax = std::max(std::max(s->corners[0].x, s->corners[1].x), s->corners[2].x);
      box->ymax = std::max(std::max(s->corners[0].y, s->corners[1].y), s->corners[2].y);
      return false;
    case dd::Inserted::kRefused:
      break;
  }
  return false;
}

void subdivision_overlay_lines(
    DelaunaySubdivision* s, DelaunayMode mode,
    const std::function<void(const DelaunayPoint& from, const DelaunayPoint& to)>& line) {
  if (mode == DelaunayMode::kTriangles) {
    dd::for_each_record(s, [&](QuadEdgeRecord* r) { line(Org(&r->e[0]), Dest(&r->e[0])); });
    return;
  }
  dd::clear_visited(s);
  dd::for_each_record(s, [&](QuadEdgeRecord* r) {
    QuadEdge* first = &r->e[0];
    if (first->visited != 0) return;
    QuadEdge* q = first;
    DelaunayPoint start, last;
    bool begun = false;
    do {
      const DelaunayPoint& a = Org(q);
      const DelaunayPoint& b = Org(Lnext(q));
      const DelaunayPoint& c = Org(Lprev(q));
      if (!ccw(a, b, c)) return;
      const DelaunayPoint v = dd::cell_vertex(mode, a, b, c);
      if (!begun) {
        start = v;
        begun = true;
      } else {
        line(last, v);
      }
      last = v;
      q->visited = 1;
      q = Onext(q);
    } while (q != first);
    if (begun) line(last, start);
  });
}

void subdivision_tile_polygons(DelaunaySubdivision* s, DelaunayMode mode,
                               const std::function<bool(std::span<const DelaunayPoint> polygon,
                                                        const DelaunayPoint& colour)>& visit) {
  dd::clear_visited(s);
  std::vector<DelaunayPoint> polygon;
  for (QuadEdgeRecord* r = s->records; r != nullptr; r = r->list_next) {
    for (int k = 0; k <= 2; k += 2) {
      QuadEdge* l = &r->e[k];
      if (l->visited != 0) continue;
      polygon.clear();
      if (mode == DelaunayMode::kTriangles) {
        QuadEdge* m = Lnext(l);
        QuadEdge* o = Lnext(m);
        if (!ccw(Org(l), Org(m), Org(o))) continue;
        l->visited = m->visited = o->visited = 1;
        polygon = {Org(l), Org(m), Org(o)};
        if (!visit(polygon, triangle_centroid(Org(l), Org(m), Org(o)))) return;
        continue;
      }
      bool inside = true;
      QuadEdge* e = l;
      do {
        if (!ccw(Org(e), Org(Lnext(e)), Org(Lnext(Lnext(e))))) {
          inside = false;
          break;
        }
        e = Onext(e);
      } while (e != l);
      if (!inside) continue;
      e = l;
      do {
        e->visited = 1;
        polygon.push_back(dd::cell_vertex(mode, Org(e), Org(Lnext(e)), Org(Lprev(e))));
        e = Onext(e);
      } while (e != l);
      if (!visit(polygon, Org(l))) return;
    }
  }
}

}  // namespace bw::effectsclassic
