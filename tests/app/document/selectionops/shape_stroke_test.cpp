#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "app/document/selection/FrisketGeometry.h"
#include "app/document/selectionops/ShapeStroke.h"

namespace {

constexpr int32_t kFix = 65536;

LongPoint fix(double x, double y) {
  return {int32_t(std::lround(x * kFix)), int32_t(std::lround(y * kFix))};
}

StrokeStyle style_of(double width, uint8_t cap, uint8_t join, double miter_limit = 4.0) {
  StrokeStyle s;
  s.width = int32_t(width * kFix);
  s.style = uint8_t(cap | join << 4);
  s.miter_limit = int32_t(miter_limit * kFix);
  s.name.AssignUTF8("Stroke");
  return s;
}

struct Path {
  std::vector<LongPoint> points;
  bool closed = false;
  StrokeSubpath view() const { return {points.data(), int32_t(points.size()), closed}; }
};

Path square_path(bool clockwise) {
  Path p;
  p.closed = true;
  p.points =
      clockwise
          ? std::vector<LongPoint>{fix(0, 0), fix(100, 0), fix(100, 100), fix(0, 100), fix(0, 0)}
          : std::vector<LongPoint>{fix(0, 0), fix(0, 100), fix(100, 100), fix(100, 0), fix(0, 0)};
  return p;
}

Path line_path(std::vector<LongPoint> points) {
  return Path{std::move(points), false};
}

// A list head that frees what it holds; the stroke's friskets are built
// into it.
struct Built {
  ListLinks list;
  Built(const Path& path, const StrokeStyle& style) {
    list_init(&list);
    const StrokeSubpath sub = path.view();
    EXPECT_TRUE(stroke_to_friskets(&sub, 1, style, &list).ok());
  }
  ~Built() { free_frisket_list(&list); }
  Built(const Built&) = delete;
  Built& operator=(const Built&) = delete;
  const frisket* first() const { return frisket_of(list.next); }
};

}  // namespace

TEST(ShapeStroke, ArcStepsFollowTheWidthAndPurpose) {
  const struct {
    double width;
    StrokeMode mode;
    int32_t steps;
  } cases[] = {
      {2, StrokeMode::kFriskets, 8},     // int(2 pi / sqrt(0.5))
      {200, StrokeMode::kFriskets, 88},  // int(2 pi / sqrt(0.005))
      {200, StrokeMode::kDraw, 88},     {200, StrokeMode::kHitTest, 44},
      {200, StrokeMode::kBounds, 22},   {30000, StrokeMode::kFriskets, 100},  // held to 100
      {0, StrokeMode::kFriskets, 8},
  };
  for (const auto& c : cases)
    EXPECT_EQ(stroke_arc_steps(int32_t(c.width * kFix), c.mode), c.steps) << c.width;
}

TEST(ShapeStroke, ClosedSquareGivesAnOuterOutlineWithOneHole) {
  for (bool clockwise : {true, false}) {
    SCOPED_TRACE(clockwise ? "clockwise" : "anticlockwise");
    Built out(square_path(clockwise), style_of(10, 0, kStrokeJoinMiter));
    ASSERT_EQ(list_count(&out.list), 1);
    const frisket* outer = out.first();
    EXPECT_EQ(outer->flags, kStrokeOutlineFlags);
    EXPECT_EQ(outer->opacity, kFrisketFullOpacity);
    EXPECT_STREQ(outer->name.UTF8CString(), "Stroke");
    EXPECT_EQ(frisket_orientation(outer), 0);
    ASSERT_EQ(list_count(&outer->children), 1);
    const frisket* hole = frisket_of(outer->children.next);
    EXPECT_EQ(hole->flags, kStrokeHoleFlags);
    EXPECT_EQ(frisket_orientation(hole), 1);
    // Mitred corners: the rings are squares r outside and inside.
    EXPECT_EQ(hole->point_count, 4);
    EXPECT_EQ(hole->bounds[0], 5 * kFix);
    EXPECT_EQ(hole->bounds[3], 95 * kFix);
    const int32_t want[4] = {-5 * kFix, -5 * kFix, 105 * kFix, 105 * kFix};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(outer->bounds[i], want[i]) << i;
    EXPECT_TRUE(point_in_frisket(fix(2, 50), outer));
    EXPECT_FALSE(point_in_frisket(fix(50, 50), outer));
  }
}

TEST(ShapeStroke, JoinsAndCaps) {
  // A corner of about 11 degrees: its miter reaches about 10 r out.
  const Path sharp = line_path({fix(0, 0), fix(100, 0), fix(0, 20)});
  const Built mitred(sharp, style_of(10, 0, kStrokeJoinMiter, 20.0));
  const Built bevelled(sharp, style_of(10, 0, kStrokeJoinMiter, 4.0));
  const Built bevel(sharp, style_of(10, 0, kStrokeJoinBevel, 20.0));
  const Built round(sharp, style_of(10, 0, kStrokeJoinRound));
  // The tip points right, past the corner at x = 100.
  EXPECT_GT(mitred.first()->bounds[2], 140 * kFix);
  EXPECT_LE(bevelled.first()->bounds[2], 105 * kFix);
  EXPECT_EQ(bevelled.first()->point_count, mitred.first()->point_count + 1);
  EXPECT_EQ(bevel.first()->point_count, bevelled.first()->point_count);
  EXPECT_GT(round.first()->point_count, bevel.first()->point_count);
  EXPECT_LE(round.first()->bounds[2], 105 * kFix);
  for (const Built* b : {&mitred, &bevelled, &bevel, &round}) {
    const frisket* f = b->first();
    EXPECT_EQ(f->flags, kStrokeOutlineFlags);
    EXPECT_EQ(f->points.size(), size_t(f->point_count) + 1);
    EXPECT_EQ(f->points.back().x, f->points.front().x);  // closed
    EXPECT_EQ(f->points.back().y, f->points.front().y);
  }

  // Caps on a horizontal line from 10 to 90, r = 4: butt ends at the ends,
  // square and round reach r beyond them.
  const Path line = line_path({fix(10, 50), fix(90, 50)});
  const StrokeSubpath sub = line.view();
  const struct {
    uint8_t cap;
    double left, right;
  } caps[] = {{kStrokeCapButt, 10, 90}, {kStrokeCapSquare, 6, 94}, {kStrokeCapRound, 6, 94}};
  for (const auto& c : caps) {
    int32_t b[4];
    EXPECT_FALSE(stroke_bounds(&sub, 1, style_of(8, c.cap, 0), b));
    EXPECT_EQ(b[0], fix(c.left, 0).x) << int(c.cap);
    EXPECT_EQ(b[2], fix(c.right, 0).x) << int(c.cap);
    EXPECT_EQ(b[1], 46 * kFix);
    EXPECT_EQ(b[3], 54 * kFix);
  }
  // A butt-capped line is the rectangle around it, listed left side first.
  const Built bar(line, style_of(8, kStrokeCapButt, 0));
  ASSERT_EQ(bar.first()->point_count, 4);
  const LongPoint corners[5] = {fix(10, 54), fix(90, 54), fix(90, 46), fix(10, 46), fix(10, 54)};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(bar.first()->points[i].x, corners[i].x) << i;
    EXPECT_EQ(bar.first()->points[i].y, corners[i].y) << i;
  }
  // Repeated points are skipped; a single point strokes nothing.
  const Path dot = line_path({fix(5, 5), fix(5, 5)});
  const StrokeSubpath dot_view = dot.view();
  int32_t b[4];
  EXPECT_TRUE(stroke_bounds(&dot_view, 1, style_of(8, kStrokeCapRound, 0), b));
  EXPECT_EQ(b[0], INT_MAX);
  const Built none(dot, style_of(8, kStrokeCapRound, 0));
  EXPECT_TRUE(list_is_empty(&none.list));
}

TEST(ShapeStroke, PointOnStroke) {
  const Path closed = square_path(true);
  const Path open = line_path({fix(10, 50), fix(90, 50), fix(90, 90)});
  const struct {
    const char* what;
    const Path* path;
    uint8_t cap;
    LongPoint p;
    bool on;
  } cases[] = {
      {"on the centre line", &closed, 0, fix(0, 50), true},
      {"inside the band", &closed, 0, fix(-4, 50), true},
      {"in the hole", &closed, 0, fix(50, 50), false},
      {"outside", &closed, 0, fix(-6, 50), false},
      {"near a mitred corner", &closed, 0, fix(-4, -4), true},
      {"before a butt start", &open, kStrokeCapButt, fix(8, 50), false},
      {"before a square start", &open, kStrokeCapSquare, fix(8, 50), true},
      {"before a round start", &open, kStrokeCapRound, fix(8, 50), true},
      {"off a round start's corner", &open, kStrokeCapRound, fix(6, 46), false},
      {"beside the second segment", &open, 0, fix(94, 70), true},
      {"beyond the end", &open, kStrokeCapButt, fix(90, 92), false},
  };
  for (const auto& c : cases) {
    for (bool even_odd : {false, true}) {
      StrokeStyle s = style_of(10, c.cap, kStrokeJoinMiter);
      s.even_odd = even_odd;
      const StrokeSubpath sub = c.path->view();
      EXPECT_EQ(point_on_stroke(c.p, &sub, 1, s), c.on) << c.what << (even_odd ? " even-odd" : "");
    }
  }
  // Any sub-path's hit counts.
  const StrokeSubpath both[] = {open.view(), closed.view()};
  EXPECT_TRUE(point_on_stroke(fix(0, 50), both, 2, style_of(10, 0, 0)));
}

TEST(ShapeStroke, DrawnOutlineIsClosedAndMapped) {
  static std::map<std::pair<int32_t, int32_t>, int> ends;
  static int32_t min_x;
  ends.clear();
  min_x = INT_MAX;
  StrokeLineSink sink;
  sink.draw_line = [](int32_t x1, int32_t y1, int32_t x2, int32_t y2, void*) {
    ++ends[{x1, y1}];
    ++ends[{x2, y2}];
    min_x = std::min({min_x, x1, x2});
  };
  fixed_xform shift;
  fixed_xform_identity(&shift);
  fixed_xform_offset_dest(&shift, fix(-20, 0));
  const Path open = line_path({fix(10, 50), fix(90, 50), fix(90, 90)});
  const Path closed = square_path(false);
  for (const Path* p : {&open, &closed}) {
    ends.clear();
    const StrokeSubpath sub = p->view();
    draw_stroke_outline(&sub, 1, style_of(10, kStrokeCapRound, kStrokeJoinRound), shift, sink);
    ASSERT_FALSE(ends.empty());
    // Every end is met by an even number of edges: the outline closes.
    for (const auto& [point, n] : ends) EXPECT_EQ(n % 2, 0) << point.first << "," << point.second;
  }
  EXPECT_EQ(min_x, fix(-25, 0).x);  // the square's left ring, moved by -20
}

TEST(ShapeStroke, PointInPathCountsCrossings) {
  // A triangle with its lowest-y vertex at (50, 0) and its base at y = 100.
  const Path tri = line_path({fix(50, 0), fix(100, 100), fix(0, 100)});  // closed for filling
  const StrokeSubpath sub = tri.view();
  const struct {
    const char* what;
    LongPoint p;
    bool inside;
  } cases[] = {
      {"inside", fix(50, 50), true},
      {"outside", fix(90, 20), false},
      {"left of the top vertex, on its y", fix(10, 0), false},
      {"on the top vertex", fix(50, 0), false},
      {"left of the base", fix(-10, 100), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(point_in_path(c.p, sub, false), c.inside) << c.what;
    EXPECT_EQ(point_in_path(c.p, sub, true), c.inside) << c.what;
  }
  // The ray from (5, 10) meets the vertex (20, 10) as the upper end of one
  // edge and the lower end of the next: counted once, the point is inside.
  const Path diamond = line_path({fix(10, 0), fix(20, 10), fix(10, 20), fix(0, 10)});
  for (bool even_odd : {false, true})
    EXPECT_TRUE(point_in_path(fix(5, 10), diamond.view(), even_odd));
  // Two loops the same way: winding counts 2 (inside), even-odd 0.
  const Path twice = line_path({fix(0, 0), fix(10, 0), fix(10, 10), fix(0, 10), fix(0, 0),
                                fix(10, 0), fix(10, 10), fix(0, 10), fix(0, 0)});
  const StrokeSubpath twice_view = twice.view();
  EXPECT_TRUE(point_in_path(fix(5, 5), twice_view, false));
  EXPECT_FALSE(point_in_path(fix(5, 5), twice_view, true));
}
