// The stroke of a vector shape as geometry: the two offset outlines of the
// centre line ("left" and "right", r = width / 2 away), with caps at the
// ends of open sub-paths and joins at corners, and the filled-area test of a
// path by crossing numbers.
//
// The shape code walks its path, flattens each sub-path into 16.16 points at
// the tolerance the walk's purpose asks for (stroke_flatness) and hands them
// over, either point by point to a ShapeStroker (start of a sub-path, next
// point, end of a sub-path, as its path walker calls back) or whole as
// StrokeSubpath polylines to the functions at the bottom. One stroker serves
// four purposes:
//
//   bounds     every offset point extends a bounds rectangle;
//   hit test   whether a point lies on the stroke (crossings of the outline
//              with the ray from the point towards +x, the shape's fill rule);
//   draw       every new outline edge goes to a line sink, mapped through a
//              16.16 transform;
//   friskets   each sub-path's outline becomes friskets: an open one a single
//              outline (flags 0x2802), a closed one an outer outline running
//              clockwise on the screen (0x2802) holding the inner one as its
//              hole (0x2800).
//
// Offsets: for a segment from Q to P with direction d and length L, the
// offset vector is v = d r / L in 16.16; a point A offsets to
// (A.x + v.y, A.y - v.x) on the right side and (A.x - v.y, A.y + v.x) on the
// left. Round caps and joins step around in 2 pi / n, n = 2 pi / sqrt(2 e / r)
// held to 8 .. 100, e being the purpose's flatness in pixels.
//
// Both sides of an open sub-path start and end on the left offsets of its
// end points; the caps belong to the right side. The outline is therefore
// the right side forwards and the left side backwards, which is how the hit
// test and the drawing count the left side's edges. The two rings of a
// closed sub-path are each closed back to their first point.
//
// Each stroker is its own state: strokers never share anything, so one walk
// may run inside another's callbacks. Main thread only, like the friskets.
#pragma once

#include <cstdint>
#include <vector>

#include "app/document/selection/Frisket.h"
#include "app/services/Status.h"
#include "foundation/TVXStringUTF8.h"
#include "rip/AffineTransform.h"
#include "rip/GeometryTypes.h"
#include "rip/Lists.h"

enum class StrokeMode : uint8_t {
  kBounds = 0,
  kHitTest = 1,
  kDraw = 2,
  kFriskets = 3,
};

// The style byte's low four bits.
enum StrokeCap : uint8_t {
  kStrokeCapButt = 0,  // any value but the two below
  kStrokeCapRound = 1,
  kStrokeCapSquare = 2,
};
// The style byte's high four bits.
enum StrokeJoin : uint8_t {
  kStrokeJoinMiter = 0,  // any value but the two below
  kStrokeJoinRound = 1,
  kStrokeJoinBevel = 2,
};

inline constexpr uint16_t kStrokeOutlineFlags = 0x2802;  // selected, winding, active
inline constexpr uint16_t kStrokeHoleFlags = 0x2800;     // selected, winding

// What the stroker reads of a shape.
struct StrokeStyle {
  int32_t width = 0;        // full width, 16.16
  uint8_t style = 0;        // cap | join << 4
  int32_t miter_limit = 0;  // miter length over r, 16.16
  bool even_odd = false;    // the path's fill rule; clear: non-zero winding
  TVXStringUTF8 name;       // given to the friskets built
};

// The flattening tolerance, in pixels, the shape code flattens at for a
// purpose: 4 for bounds, 1 for the hit test, 0.25 for drawing and building.
double stroke_flatness(StrokeMode mode);
// The number of arc steps of a full turn for a stroke `width` (16.16) wide.
int32_t stroke_arc_steps(int32_t width, StrokeMode mode);

// The draw-line operation of the drawing purpose: the ends in 16.16.
struct StrokeLineSink {
  void (*draw_line)(int32_t x1, int32_t y1, int32_t x2, int32_t y2, void* context) = nullptr;
  void* context = nullptr;
};

class ShapeStroker {
 public:
  ShapeStroker(StrokeMode mode, const StrokeStyle& style);
  ~ShapeStroker();
  ShapeStroker(const ShapeStroker&) = delete;
  ShapeStroker& operator=(const ShapeStroker&) = delete;

  // The hit test's point, 16.16.
  void set_test_point(LongPoint p) { test_point_ = p; }
  // The drawing's sink and transform (the shape's render transform already
  // shifted by minus the drawing offset).
  void set_line_sink(const StrokeLineSink& sink, const fixed_xform& transform);

  // The walker's three calls. A closed sub-path's last point is its first
  // one again; when the points given end elsewhere the stroker closes it.
  void begin_subpath(LongPoint first, bool closed);
  void next_point(LongPoint p);
  // The hit test: whether this sub-path's stroke holds the test point.
  // Otherwise false. After a failure every call does nothing.
  bool end_subpath();

  // A failure (out of memory building friskets) ends the walk: the message
  // is the status's detail, and nothing more is built.
  const Status& status() const { return status_; }
  // The bounds purpose: {left, top, right, bottom} 16.16 of every offset
  // point so far; the empty accumulator {INT_MAX, INT_MAX, INT_MIN + 1,
  // INT_MIN + 1} before any.
  const int32_t* bounds() const { return bounds_; }
  // The building purpose: the friskets built so far, one tree per sub-path
  // in order. The caller takes them (the list is left empty).
  void take_friskets(ListLinks* to);

 private:
  enum Side : uint8_t { kLeft = 0, kRight = 1 };
  struct Offset {
    int32_t x, y;
  };
  void add_point(Side side, LongPoint p);
  void emit_cap(LongPoint at, Offset v, double angle, bool start);
  void emit_join(LongPoint q, Offset v0, double angle0, LongPoint d0, Offset v1, double angle1,
                 LongPoint d1);
  void emit_arc(Side side, LongPoint centre, LongPoint from, double a0, double a1, LongPoint to);
  void finish_friskets();
  void fail(const char* message);
  static LongPoint right_of(LongPoint a, Offset v);
  static LongPoint left_of(LongPoint a, Offset v);

  StrokeMode mode_;
  StrokeStyle style_;
  double r_fixed_ = 0;  // r in 16.16 units
  double arc_step_ = 0;
  uint8_t cap_ = 0, join_ = 0;
  LongPoint test_point_{0, 0};
  int32_t crossings_ = 0;
  StrokeLineSink sink_;
  fixed_xform transform_{};
  Status status_;
  int32_t bounds_[4];

  bool closed_ = false;
  bool active_ = false;
  int32_t segments_ = 0;
  LongPoint current_{0, 0};
  LongPoint first_point_{0, 0};
  Offset first_v_{0, 0}, last_v_{0, 0};
  double first_angle_ = 0, last_angle_ = 0;
  LongPoint first_dir_{0, 0}, last_dir_{0, 0};
  // Per side: points so far in this sub-path, the first and the last (the
  // last also as mapped for drawing), and the building purpose's array.
  int32_t side_count_[2] = {0, 0};
  LongPoint side_first_[2] = {{0, 0}, {0, 0}};
  LongPoint side_last_[2] = {{0, 0}, {0, 0}};
  LongPoint side_last_mapped_[2] = {{0, 0}, {0, 0}};
  std::vector<LongPoint> sides_[2];
  ListLinks built_;
};

// One flattened sub-path as the shape code hands it over.
struct StrokeSubpath {
  const LongPoint* points = nullptr;
  int32_t count = 0;
  bool closed = false;
};

// The four purposes over whole polylines (flattened at stroke_flatness of
// the purpose).
// The bounds of every offset point into {left, top, right, bottom}; true
// when there were none (the empty accumulator is left).
bool stroke_bounds(const StrokeSubpath* paths, int32_t count, const StrokeStyle& style,
                   int32_t bounds[4]);
// True when some sub-path's stroke holds the point.
bool point_on_stroke(LongPoint p, const StrokeSubpath* paths, int32_t count,
                     const StrokeStyle& style);
// Appends to `to` the friskets of every sub-path's stroke. A failure leaves
// `to` as it was and says why.
Status stroke_to_friskets(const StrokeSubpath* paths, int32_t count, const StrokeStyle& style,
                          ListLinks* to);
void draw_stroke_outline(const StrokeSubpath* paths, int32_t count, const StrokeStyle& style,
                         const fixed_xform& transform, const StrokeLineSink& sink);

// Whether the point lies inside the area one flattened sub-path fills, by
// crossing numbers (odd for the even-odd rule, non-zero for the winding
// one); an open sub-path is closed back to its first point for filling.
bool point_in_path(LongPoint p, const StrokeSubpath& path, bool even_odd);
