#include "app/document/model/MosaicGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/document/model/VlrStore.h"
#include "rip/Tiles.h"

namespace {

struct GeoPoint {
  double x, y;
};

// The room every operation asks the tile store for before it makes records.
constexpr int64_t kGeometryWorkBytes = 60000;
// How far the clip polygon is grown (pixels, at its farthest vertex from its
// centre) and shifted: below half a 16.16 step, and unlike any multiple of
// one, so no vertex of the grid lands on a moved edge. Growing (rather than
// only shifting) settles an edge of the subject lying along the clip's as
// inside the clip, so a flush neighbour bites instead of leaving a hole.
constexpr double kClipGrowth = 2.0e-6;
constexpr double kClipShiftX = 1.3717e-7;
constexpr double kClipShiftY = 2.7183e-7;
// Vertices this close in both axes (16.16) are one before an offset.
constexpr int32_t kSameVertex = 256;

int32_t geo_fixed(double px) {
  const double v = std::floor(px * 65536.0 + 0.5);
  return int32_t(std::clamp(v, double(INT32_MIN), double(INT32_MAX)));
}

double geo_orient(GeoPoint a, GeoPoint b, GeoPoint c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Twice the signed (shoelace) area: positive for the rings polygon_orient
// calls orientation 0.
double geo_area2(const std::vector<GeoPoint>& r) {
  double s = 0;
  for (size_t i = 0; i < r.size(); ++i) {
    const GeoPoint a = r[i], b = r[(i + 1) % r.size()];
    s += a.x * b.y - b.x * a.y;
  }
  return s;
}

// Even-odd test of a point against a ring.
bool geo_inside(GeoPoint pt, const std::vector<GeoPoint>& r) {
  bool in = false;
  for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
    const GeoPoint a = r[i], b = r[j];
    if ((a.y > pt.y) != (b.y > pt.y)) {
      const double x = a.x + (pt.y - a.y) * (b.x - a.x) / (b.y - a.y);
      if (pt.x < x) in = !in;
    }
  }
  return in;
}

// The polygon's n vertices in pixels relative to (ox, oy), shifted by (sx, sy).
std::vector<GeoPoint> geo_ring(const TilePolygon* p, double ox, double oy, double sx = 0,
                               double sy = 0) {
  std::vector<GeoPoint> r(size_t(std::max<int16_t>(p->n, 0)));
  const TilePoint* v = tile_vertices(p);
  for (size_t i = 0; i < r.size(); ++i)
    r[i] = {v[i].x / 65536.0 - ox + sx, v[i].y / 65536.0 - oy + sy};
  return r;
}

// A closed polygon from the store, rounded onto the 16.16 grid with repeated
// points dropped; null for fewer than three points or (with *full set) a full
// store.
TilePolygon* geo_make_polygon(const std::vector<GeoPoint>& r, double ox, double oy,
                              bool* full = nullptr) {
  std::vector<TilePoint> pts;
  pts.reserve(r.size());
  for (GeoPoint g : r) {
    const TilePoint t{geo_fixed(g.x + ox), geo_fixed(g.y + oy)};
    if (!pts.empty() && pts.back().x == t.x && pts.back().y == t.y) continue;
    pts.push_back(t);
  }
  while (pts.size() > 1 && pts.back().x == pts.front().x && pts.back().y == pts.front().y)
    pts.pop_back();
  if (pts.size() < 3) return nullptr;
  TilePolygon* p = vlr_new_polygon(int32_t(pts.size()));
  if (p == nullptr) {
    if (full != nullptr) *full = true;
    return nullptr;
  }
  std::copy(pts.begin(), pts.end(), tile_vertices(p));
  tile_vertices(p)[p->n] = pts.front();
  polygon_compute_bounds(p);
  return p;
}

bool geo_bounds_overlap(const int32_t a[4], const int32_t b[4]) {
  return a[0] <= b[2] && b[0] <= a[2] && a[1] <= b[3] && b[1] <= a[3];
}

void geo_append(ListLinks* list, TilePolygon* p) {
  list_insert_after(list->previous, &p->links);
}

// --- Difference ---------------------------------------------------------------

struct Crossing {
  int32_t edge;  // on its own polygon
  double t;      // along that edge, 0 at its start
  GeoPoint at;
  size_t twin;  // its place in the other polygon's ordered crossings
  bool visited;
};

void order_crossings(std::vector<Crossing>* c, std::vector<size_t>* place) {
  std::vector<size_t> idx(c->size());
  for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
  std::sort(idx.begin(), idx.end(), [&](size_t a, size_t b) {
    const Crossing &x = (*c)[a], &y = (*c)[b];
    return x.edge != y.edge ? x.edge < y.edge : x.t < y.t;
  });
  std::vector<Crossing> sorted(c->size());
  place->assign(c->size(), 0);
  for (size_t i = 0; i < idx.size(); ++i) {
    sorted[i] = (*c)[idx[i]];
    (*place)[idx[i]] = i;
  }
  *c = std::move(sorted);
}

// The vertices met going from crossing k of a ring to the next one in
// direction dir (+1 along the vertex order, -1 against it).
void walk_between(const std::vector<GeoPoint>& ring, const std::vector<Crossing>& cs, size_t k,
                  int dir, std::vector<GeoPoint>* out, size_t* next) {
  const size_t count = cs.size();
  const int32_t n = int32_t(ring.size());
  const size_t to = dir > 0 ? (k + 1) % count : (k + count - 1) % count;
  *next = to;
  const Crossing &from = cs[k], &dest = cs[to];
  if (dir > 0) {
    if (to != k && dest.edge == from.edge && dest.t > from.t) return;
    int32_t e = from.edge;
    do {
      e = (e + 1) % n;
      out->push_back(ring[size_t(e)]);
    } while (e != dest.edge);
  } else {
    if (to != k && dest.edge == from.edge && dest.t < from.t) return;
    // Back from edge e (ring[e] to ring[e + 1]) to the destination's edge:
    // ring[e] down to the destination edge's end vertex.
    const int32_t stop = (dest.edge + 1) % n;
    int32_t e = from.edge;
    out->push_back(ring[size_t(e)]);
    while (e != stop) {
      e = (e + n - 1) % n;
      out->push_back(ring[size_t(e)]);
    }
  }
}

}  // namespace

void free_polygon_list(ListLinks* list) {
  while (!list_is_empty(list)) {
    ListLinks* l = list->next;
    list_remove(l);
    mosaic_free(l);
  }
}

bool polygon_difference(const TilePolygon* subject, const TilePolygon* clip, ListLinks* out_list,
                        bool* out_crossed) {
  *out_crossed = false;
  if (!EnsureTileMemory(GetTileManager(), kGeometryWorkBytes)) return false;
  const double ox = subject->bounds[0] / 65536.0, oy = subject->bounds[1] / 65536.0;
  const std::vector<GeoPoint> a = geo_ring(subject, ox, oy);
  std::vector<GeoPoint> b = geo_ring(clip, ox, oy, kClipShiftX, kClipShiftY);
  if (a.size() < 3 || b.size() < 3) return true;
  {
    GeoPoint centre{0, 0};
    for (GeoPoint g : b) centre = {centre.x + g.x, centre.y + g.y};
    centre = {centre.x / double(b.size()), centre.y / double(b.size())};
    double reach = 0;
    for (GeoPoint g : b) reach = std::max(reach, std::hypot(g.x - centre.x, g.y - centre.y));
    const double k = reach > 0 ? kClipGrowth / reach : 0;
    for (GeoPoint& g : b) g = {g.x + (g.x - centre.x) * k, g.y + (g.y - centre.y) * k};
  }
  std::vector<Crossing> ca, cb;
  if (geo_bounds_overlap(subject->bounds, clip->bounds)) {
    for (size_t i = 0; i < a.size(); ++i) {
      const GeoPoint a0 = a[i], a1 = a[(i + 1) % a.size()];
      const double axl = std::min(a0.x, a1.x), axh = std::max(a0.x, a1.x);
      const double ayl = std::min(a0.y, a1.y), ayh = std::max(a0.y, a1.y);
      for (size_t j = 0; j < b.size(); ++j) {
        const GeoPoint b0 = b[j], b1 = b[(j + 1) % b.size()];
        if (std::max(b0.x, b1.x) < axl || std::min(b0.x, b1.x) > axh ||
            std::max(b0.y, b1.y) < ayl || std::min(b0.y, b1.y) > ayh)
          continue;
        const double d1 = geo_orient(b0, b1, a0), d2 = geo_orient(b0, b1, a1);
        const double d3 = geo_orient(a0, a1, b0), d4 = geo_orient(a0, a1, b1);
        if (!((d1 < 0) != (d2 < 0) && d1 != 0 && d2 != 0)) continue;
        if (!((d3 < 0) != (d4 < 0) && d3 != 0 && d4 != 0)) continue;
        const double ta = d1 / (d1 - d2), tb = d3 / (d3 - d4);
        const GeoPoint at{a0.x + (a1.x - a0.x) * ta, a0.y + (a1.y - a0.y) * ta};
        ca.push_back({int32_t(i), ta, at, cb.size(), false});
        cb.push_back({int32_t(j), tb, at, ca.size() - 1, false});
      }
    }
  }
  if (ca.empty()) {
    // Containment decides: subject inside clip leaves nothing; a clip inside
    // the subject is a hole, given as a further piece.
    if (geo_inside(a[0], b)) return true;
    TilePolygon* whole = copy_tile_polygon(subject);
    if (whole == nullptr) return false;
    polygon_orient(whole, 1);
    geo_append(out_list, whole);
    if (geo_inside(b[0], a)) {
      TilePolygon* hole = copy_tile_polygon(clip);
      if (hole == nullptr) {
        free_polygon_list(out_list);
        return false;
      }
      polygon_reverse(hole);
      geo_append(out_list, hole);
    }
    return true;
  }
  *out_crossed = true;
  std::vector<size_t> place_a, place_b;
  order_crossings(&ca, &place_a);
  order_crossings(&cb, &place_b);
  for (Crossing& c : ca) c.twin = place_b[c.twin];
  for (Crossing& c : cb) c.twin = place_a[c.twin];
  // The subject leaves the clip at every other crossing, starting from
  // where its first vertex lies.
  std::vector<bool> leaves(ca.size());
  bool in = geo_inside(a[0], b);
  for (size_t k = 0; k < ca.size(); ++k) {
    leaves[k] = in;
    in = !in;
  }
  // Along the clip against the subject's sense of turning.
  const int clip_dir = (geo_area2(a) > 0) == (geo_area2(b) > 0) ? -1 : 1;
  std::vector<TilePolygon*> made;
  const double limit = double(ca.size() + a.size() + b.size()) * 4 + 16;
  for (size_t start = 0; start < ca.size(); ++start) {
    if (ca[start].visited || !leaves[start]) continue;
    std::vector<GeoPoint> piece;
    size_t k = start;
    bool on_subject = true;
    for (int guard = 0; guard < int(limit); ++guard) {
      std::vector<Crossing>& cs = on_subject ? ca : cb;
      cs[k].visited = true;
      cs[cs[k].twin].visited = true;
      piece.push_back(cs[k].at);
      size_t next = 0;
      walk_between(on_subject ? a : b, cs, k, on_subject ? 1 : clip_dir, &piece, &next);
      if (on_subject && next == start) break;
      (on_subject ? ca : cb)[next].visited = true;
      k = (on_subject ? ca : cb)[next].twin;
      on_subject = !on_subject;
      if (on_subject && k == start) break;
    }
    if (piece.size() < 3) continue;
    bool full = false;
    TilePolygon* p = geo_make_polygon(piece, ox, oy, &full);
    if (full) {
      for (TilePolygon* m : made) mosaic_free(m);
      return false;
    }
    // A sliver that rounds to fewer than three points is no piece.
    if (p == nullptr) continue;
    polygon_orient(p, 1);
    made.push_back(p);
  }
  for (TilePolygon* p : made) geo_append(out_list, p);
  return true;
}

void cut_tile_by_outline(MosaicTile* tile, const MosaicTile* neighbour) {
  if (tile->shape == nullptr || neighbour->outline == nullptr) return;
  polygon_orient(tile->shape, 1);
  polygon_orient(neighbour->outline, 1);
  ListLinks pieces;
  list_init(&pieces);
  bool crossed = false;
  if (!polygon_difference(tile->shape, neighbour->outline, &pieces, &crossed)) return;
  TilePolygon* best = nullptr;
  int64_t best_area = -1;
  for (ListLinks* l = pieces.next; l != &pieces; l = l->next) {
    auto* p = reinterpret_cast<TilePolygon*>(l);
    const int64_t area =
        int64_t(p->bounds[2] - p->bounds[0]) * int64_t(p->bounds[3] - p->bounds[1]);
    if (area > best_area) {
      best = p;
      best_area = area;
    }
  }
  if (best != nullptr) list_remove(&best->links);
  free_polygon_list(&pieces);
  mosaic_free(tile->shape);
  tile->shape = best;
}

// --- Offsets ------------------------------------------------------------------

namespace {

// The ring without vertices lying on top of their successor.
std::vector<GeoPoint> clean_ring(const TilePolygon* p, double ox, double oy) {
  const TilePoint* v = tile_vertices(p);
  std::vector<GeoPoint> r;
  const int16_t n = p->n;
  for (int16_t i = 0; i < n; ++i) {
    const TilePoint a = v[i], b = v[(i + 1) % n];
    if (n > 1 && std::abs(int64_t(b.x) - a.x) <= kSameVertex &&
        std::abs(int64_t(b.y) - a.y) <= kSameVertex)
      continue;
    r.push_back({a.x / 65536.0 - ox, a.y / 65536.0 - oy});
  }
  return r;
}

GeoPoint unit_of(GeoPoint from, GeoPoint to) {
  const double dx = to.x - from.x, dy = to.y - from.y;
  const double d = std::hypot(dx, dy);
  return d > 0 ? GeoPoint{dx / d, dy / d} : GeoPoint{0, 0};
}

// The normal of a direction on the outer side of a ring of the given sign.
GeoPoint outward_of(GeoPoint u, double sign) {
  return sign > 0 ? GeoPoint{u.y, -u.x} : GeoPoint{-u.y, u.x};
}

// Where two edges of a ring that are not neighbours meet: a proper crossing,
// or an end point of one lying on the other (a fold of the grown ring often
// runs back along an edge it came by).
bool edges_meet(GeoPoint a0, GeoPoint a1, GeoPoint b0, GeoPoint b1, GeoPoint* at) {
  const double d1 = geo_orient(b0, b1, a0), d2 = geo_orient(b0, b1, a1);
  const double d3 = geo_orient(a0, a1, b0), d4 = geo_orient(a0, a1, b1);
  if (d1 * d2 < 0 && d3 * d4 < 0) {
    const double t = d1 / (d1 - d2);
    *at = {a0.x + (a1.x - a0.x) * t, a0.y + (a1.y - a0.y) * t};
    return true;
  }
  const auto on = [](GeoPoint p, GeoPoint s0, GeoPoint s1) {
    const double dx = s1.x - s0.x, dy = s1.y - s0.y;
    const double len2 = dx * dx + dy * dy;
    if (len2 <= 0) return false;
    const double t = ((p.x - s0.x) * dx + (p.y - s0.y) * dy) / len2;
    if (t < 0 || t > 1) return false;
    const double off = std::abs(geo_orient(s0, s1, p)) / std::sqrt(len2);
    return off <= 1e-7;
  };
  for (const GeoPoint p : {b1, b0}) {
    if (on(p, a0, a1)) {
      *at = p;
      return true;
    }
  }
  for (const GeoPoint p : {a1, a0}) {
    if (on(p, b0, b1)) {
      *at = p;
      return true;
    }
  }
  return false;
}

void drop_repeated_points(std::vector<GeoPoint>* r) {
  std::vector<GeoPoint> out;
  for (GeoPoint p : *r) {
    if (!out.empty() && std::abs(out.back().x - p.x) <= 1e-9 &&
        std::abs(out.back().y - p.y) <= 1e-9)
      continue;
    out.push_back(p);
  }
  while (out.size() > 1 && std::abs(out.back().x - out.front().x) <= 1e-9 &&
         std::abs(out.back().y - out.front().y) <= 1e-9)
    out.pop_back();
  *r = std::move(out);
}

// Splits the ring where two edges that are not neighbours meet and keeps the
// loop that turns as the ring should with the larger area, until no such
// meeting is left. Every split leaves fewer vertices, so this ends.
void remove_self_crossings(std::vector<GeoPoint>* ring, double sign) {
  for (;;) {
    drop_repeated_points(ring);
    std::vector<GeoPoint>& r = *ring;
    const size_t n = r.size();
    if (n < 4) return;
    bool split = false;
    for (size_t i = 0; i < n && !split; ++i) {
      const GeoPoint a0 = r[i], a1 = r[(i + 1) % n];
      for (size_t j = i + 2; j < n && !split; ++j) {
        if (i == 0 && j == n - 1) continue;
        GeoPoint x{};
        if (!edges_meet(a0, a1, r[j], r[(j + 1) % n], &x)) continue;
        std::vector<GeoPoint> inner{x}, outer{x};
        for (size_t k = i + 1; k <= j; ++k) inner.push_back(r[k]);
        for (size_t k = j + 1; k < n; ++k) outer.push_back(r[k]);
        for (size_t k = 0; k <= i; ++k) outer.push_back(r[k]);
        const double ai = geo_area2(inner) * sign, ao = geo_area2(outer) * sign;
        const bool keep_inner = (ai > 0) != (ao > 0) ? ai > 0 : std::abs(ai) > std::abs(ao);
        r = keep_inner ? std::move(inner) : std::move(outer);
        split = true;
      }
    }
    if (!split) return;
  }
}

// Keeps the part of the ring on the inner side of the line through p with
// inner normal nin (Sutherland-Hodgman).
std::vector<GeoPoint> clip_half_plane(const std::vector<GeoPoint>& r, GeoPoint p, GeoPoint nin) {
  std::vector<GeoPoint> out;
  const size_t n = r.size();
  for (size_t i = 0; i < n; ++i) {
    const GeoPoint a = r[i], b = r[(i + 1) % n];
    const double da = (a.x - p.x) * nin.x + (a.y - p.y) * nin.y;
    const double db = (b.x - p.x) * nin.x + (b.y - p.y) * nin.y;
    if (da >= 0) out.push_back(a);
    if ((da >= 0) != (db >= 0)) {
      const double t = da / (da - db);
      out.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
    }
  }
  return out;
}

bool ring_is_convex(const std::vector<GeoPoint>& r, double sign) {
  const size_t n = r.size();
  for (size_t i = 0; i < n; ++i)
    if (geo_orient(r[(i + n - 1) % n], r[i], r[(i + 1) % n]) * sign < 0) return false;
  return true;
}

// Every vertex moved to its mitre point d out (d < 0: in); convex corners
// turning by more than 90 degrees bevelled when `bevel`.
std::vector<GeoPoint> mitre_ring(const std::vector<GeoPoint>& r, double d, double sign,
                                 bool bevel) {
  std::vector<GeoPoint> out;
  const size_t n = r.size();
  for (size_t i = 0; i < n; ++i) {
    const GeoPoint prev = r[(i + n - 1) % n], cur = r[i], next = r[(i + 1) % n];
    const GeoPoint a = unit_of(prev, cur), b = unit_of(cur, next);
    const GeoPoint na = outward_of(a, sign), nb = outward_of(b, sign);
    const double cross = a.x * b.y - a.y * b.x, dot = a.x * b.x + a.y * b.y;
    const bool convex = cross * sign > 0;
    if (std::abs(cross) < 1e-12 && dot > 0) {
      out.push_back({cur.x + d * na.x, cur.y + d * na.y});
    } else if ((bevel && convex && dot < 0) || 1 + dot < 1e-9) {
      out.push_back({cur.x + d * na.x, cur.y + d * na.y});
      out.push_back({cur.x + d * nb.x, cur.y + d * nb.y});
    } else {
      const double k = d / (1 + dot);
      out.push_back({cur.x + k * (na.x + nb.x), cur.y + k * (na.y + nb.y)});
    }
  }
  return out;
}

}  // namespace

TilePolygon* offset_polygon(const TilePolygon* p, int32_t d) {
  if (p == nullptr || p->n < 3) return nullptr;
  if (!EnsureTileMemory(GetTileManager(), kGeometryWorkBytes)) return nullptr;
  const double ox = p->bounds[0] / 65536.0, oy = p->bounds[1] / 65536.0;
  std::vector<GeoPoint> r = clean_ring(p, ox, oy);
  if (r.size() < 3) return nullptr;
  const double area = geo_area2(r);
  if (area == 0) return nullptr;
  const double sign = area > 0 ? 1 : -1;
  std::vector<GeoPoint> grown = mitre_ring(r, d / 65536.0, sign, true);
  remove_self_crossings(&grown, sign);
  return geo_make_polygon(grown, ox, oy);
}

TilePolygon* inset_polygon(const TilePolygon* p, int32_t d) {
  if (p == nullptr || p->n < 3) return nullptr;
  if (!EnsureTileMemory(GetTileManager(), kGeometryWorkBytes)) return nullptr;
  const double ox = p->bounds[0] / 65536.0, oy = p->bounds[1] / 65536.0;
  std::vector<GeoPoint> r = clean_ring(p, ox, oy);
  if (r.size() < 3) return nullptr;
  const double area = geo_area2(r);
  if (area == 0) return nullptr;
  const double sign = area > 0 ? 1 : -1;
  const double dist = std::abs(d) / 65536.0;
  std::vector<GeoPoint> inner;
  if (ring_is_convex(r, sign)) {
    inner = r;
    const size_t n = r.size();
    for (size_t i = 0; i < n && inner.size() >= 3; ++i) {
      const GeoPoint u = unit_of(r[i], r[(i + 1) % n]);
      const GeoPoint out = outward_of(u, sign);
      const GeoPoint nin{-out.x, -out.y};
      inner = clip_half_plane(inner, {r[i].x + dist * nin.x, r[i].y + dist * nin.y}, nin);
    }
  } else {
    inner = mitre_ring(r, -dist, sign, false);
    // An edge whose direction turned round has collapsed.
    size_t collapsed = 0;
    const size_t n = r.size();
    for (size_t i = 0; i < n; ++i) {
      const GeoPoint o0 = r[i], o1 = r[(i + 1) % n];
      const GeoPoint n0 = inner[i], n1 = inner[(i + 1) % n];
      if ((o1.x - o0.x) * (n1.x - n0.x) + (o1.y - o0.y) * (n1.y - n0.y) <= 0) ++collapsed;
    }
    if (collapsed + 2 >= n) return nullptr;
    remove_self_crossings(&inner, sign);
  }
  if (inner.size() < 3 || geo_area2(inner) * sign <= 1e-6) return nullptr;
  return geo_make_polygon(inner, ox, oy);
}
