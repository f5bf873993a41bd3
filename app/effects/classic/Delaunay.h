// The Delaunay triangulation of a growing set of points, and its duals
// (Voronoi cells through the circumcentres, and cells through the
// triangles' centroids), for the tessellation effect.
//
// The structure is the quad-edge of the classic incremental algorithm: a
// record holds an edge, its dual, the edge reversed and the dual reversed,
// and every edge knows the next edge counter-clockwise around its origin
// (Onext). A site is inserted by walking to the triangle that holds it,
// connecting it to that triangle's corners (or to the four corners of the
// quadrilateral, when it lies on an edge), then swapping edges until every
// triangle's circumcircle is empty again.
//
// Points are picture pixels in doubles, x across and y down. With y down
// the triangle value T below is positive for a turn that is
// counter-clockwise as seen on the screen; every predicate uses it.
//
// Records come from a VLR table (app/document/model/VlrStore.h) that the
// caller makes and destroys; destroying the table frees the whole
// subdivision at once. An insertion either adds the site completely or, when
// it fails half-way, leaves the subdivision as it was before it (it is then
// rebuilt from its sites, which the subdivision keeps for that reason).
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

struct VlrTable;

namespace bw::effectsclassic {

struct DelaunayPoint {
  double x = 0;
  double y = 0;
};

struct QuadEdgeRecord;

struct QuadEdge {
  uint8_t visited = 0;       // for the walkers
  uint8_t index = 0;         // 0..3 inside its record
  QuadEdge* next = nullptr;  // Onext
  DelaunayPoint origin;      // meaningful on the primal edges 0 and 2
  QuadEdgeRecord* owner = nullptr;
};

struct QuadEdgeRecord {
  QuadEdgeRecord* list_next = nullptr;
  QuadEdgeRecord* list_prev = nullptr;
  // 0 the primal edge, 1 its dual, 2 the primal reversed, 3 the dual reversed.
  QuadEdge e[4];
};

// A site the subdivision holds, in a list beside the records, so that an
// insertion that fails half-way can rebuild the triangulation without it.
struct DelaunaySite {
  DelaunaySite* next = nullptr;
  DelaunayPoint p;
};

struct DelaunaySubdivision {
  QuadEdge* starting_edge = nullptr;
  QuadEdgeRecord* records = nullptr;  // list head, oldest first
  QuadEdgeRecord* records_tail = nullptr;
  VlrTable* table = nullptr;
  DelaunayPoint corners[3];           // the enclosing triangle
  DelaunaySite* sites = nullptr;      // newest first
  DelaunaySite* last_site = nullptr;  // oldest
  int32_t site_count = 0;
  int32_t record_count = 0;
};

struct DelaunayBox {
  double xmin = 1e9, ymin = 1e9, xmax = -1e9, ymax = -1e9;
  void reset() { *this = DelaunayBox{}; }
  void add(const DelaunayPoint& p);
};

// Faults a test injects into the next insertions; zero values inject nothing.
struct DelaunayFaults {
  // The insertion fails once this many connections have been made.
  int32_t fail_after_connections = 0;
};
DelaunayFaults& delaunay_faults();

// --- Navigation ---------------------------------------------------------------

inline QuadEdge* Rot(QuadEdge* e) {
  return e->index < 3 ? e + 1 : e - 3;
}
inline QuadEdge* InvRot(QuadEdge* e) {
  return e->index > 0 ? e - 1 : e + 3;
}
inline QuadEdge* Sym(QuadEdge* e) {
  return e->index < 2 ? e + 2 : e - 2;
}
inline QuadEdge* Onext(QuadEdge* e) {
  return e->next;
}
inline QuadEdge* Oprev(QuadEdge* e) {
  return Rot(Onext(Rot(e)));
}
inline QuadEdge* Lnext(QuadEdge* e) {
  return Rot(Onext(InvRot(e)));
}
inline QuadEdge* Lprev(QuadEdge* e) {
  return Sym(Onext(e));
}
inline QuadEdge* Dprev(QuadEdge* e) {
  return InvRot(Onext(InvRot(e)));
}
inline const DelaunayPoint& Org(QuadEdge* e) {
  return e->origin;
}
inline const DelaunayPoint& Dest(QuadEdge* e) {
  return Sym(e)->origin;
}

// --- Predicates ---------------------------------------------------------------

// (b.y - a.y)(c.x - a.x) - (b.x - a.x)(c.y - a.y): the negative of the usual
// signed area, so positive for a counter-clockwise turn on the screen.
double triangle_value(const DelaunayPoint& a, const DelaunayPoint& b, const DelaunayPoint& c);
inline bool ccw(const DelaunayPoint& a, const DelaunayPoint& b, const DelaunayPoint& c) {
  return triangle_value(a, b, c) > 0;
}
bool in_circle(const DelaunayPoint& a, const DelaunayPoint& b, const DelaunayPoint& c,
               const DelaunayPoint& d);
bool same_point(const DelaunayPoint& a, const DelaunayPoint& b);
bool on_edge(const DelaunayPoint& p, QuadEdge* e);

// The centre of the circle through a, b, c, constructed for a triangle that
// is counter-clockwise in the convention above; for the same points
// clockwise it is the centre mirrored across ab.
DelaunayPoint circumcentre(const DelaunayPoint& a, const DelaunayPoint& b, const DelaunayPoint& c);
DelaunayPoint triangle_centroid(const DelaunayPoint& a, const DelaunayPoint& b,
                                const DelaunayPoint& c);

// --- Edges ----------------------------------------------------------------------

// A new record appended to the subdivision's list; null when the table is full.
QuadEdge* quad_edge_make(DelaunaySubdivision* s);
void quad_edge_splice(QuadEdge* a, QuadEdge* b);
void quad_edge_set_endpoints(QuadEdge* e, const DelaunayPoint& origin,
                             const DelaunayPoint& destination);
// A new edge from Dest(a) to Org(b); null when no record can be had.
QuadEdge* quad_edge_connect(DelaunaySubdivision* s, QuadEdge* a, QuadEdge* b);
void quad_edge_swap(QuadEdge* e);
void quad_edge_delete(DelaunaySubdivision* s, QuadEdge* e);

// --- The subdivision ----------------------------------------------------------------

// The subdivision whose only triangle is a, b, c (counter-clockwise), its
// records in `table`; null when the table is full.
DelaunaySubdivision* subdivision_new(VlrTable* table, const DelaunayPoint& a,
                                     const DelaunayPoint& b, const DelaunayPoint& c);
// An edge of the triangle holding p (or whose end is p); null after
// 1,000,000 steps of the walk.
QuadEdge* subdivision_locate(DelaunaySubdivision* s, const DelaunayPoint& p);
// Inserts p; false for a duplicate, a point that cannot be located, no
// memory or a failure of the walkers (the subdivision then holds the sites
// it held before). `box` receives the area whose edges changed.
bool subdivision_insert_site(DelaunaySubdivision* s, const DelaunayPoint& p, DelaunayBox* box);

// Display and tile modes.
enum class DelaunayMode : int16_t {
  kTriangles = 1,
  kVoronoiCells = 2,   // through the circumcentres
  kCentroidCells = 3,  // through the centroids
};

// Every line the overlay draws, in picture coordinates: the primal edge of
// every record (triangles), or the closed outline of every cell whose walk
// stays inside the triangulation (cells).
void subdivision_overlay_lines(
    DelaunaySubdivision* s, DelaunayMode mode,
    const std::function<void(const DelaunayPoint& from, const DelaunayPoint& to)>& line);

// The polygons the tessellation makes tiles of: every counter-clockwise
// triangle once (colour point its centroid), or the cell of every site whose
// whole ring of triangles is counter-clockwise (colour point the site). The
// visitor answers false to stop the walk.
void subdivision_tile_polygons(DelaunaySubdivision* s, DelaunayMode mode,
                               const std::function<bool(std::span<const DelaunayPoint> polygon,
                                                        const DelaunayPoint& colour)>& visit);

}  // namespace bw::effectsclassic
