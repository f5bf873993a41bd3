// Reshaping segments, the corner-point click, moving one handle, the curve
// hit test and the three records, driven directly and through scripted
// pointer events.
#include "app/shapes/ShapeCurveEdit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/document/selection/selection_fixture.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/shapes/ShapeDefaults.h"
#include "app/shapes/ShapeFeedback.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapeLayerKind.h"
#include "app/shapes/ShapePaths.h"
#include "app/shapes/ShapePreferences.h"
#include "app/shapes/ShapeSelection.h"
#include "app/shapes/ShapeSelectionPath.h"
#include "app/tools/DocEventContext.h"
#include "platform/os/endian.h"
#include "platform/toolbox/events.h"
#include "shape_fixture.h"
#include "shape_tool_fixture.h"

using namespace bw::scriptcore;

namespace shape_curve_edit_test {

using shapes_test::add_shape_layer;
using shapes_test::polygon;
using shapes_test::post_pointer;
using shapes_test::px;
using shapes_test::recorded;
using shapes_test::records;
using shapes_test::same_records;
using shapes_test::ShapeToolFeedbackTest;

struct NoFeedback : ShapeFeedbackTarget {
  int drawn = 0;
  void line(EditArea*, QDPoint, QDPoint, uint32_t, bool) override { ++drawn; }
  void marker(EditArea*, const QDRect&, int16_t, uint32_t, bool) override { ++drawn; }
};

struct V {
  double x, y;
};
V bezier(LongPoint p0, LongPoint c1, LongPoint c2, LongPoint p3, double w) {
  const double a = (1 - w) * (1 - w) * (1 - w), b = 3 * w * (1 - w) * (1 - w),
               c = 3 * w * w * (1 - w), d = w * w * w;
  return V{(a * p0.x + b * c1.x + c * c2.x + d * p3.x) / 65536.0,
           (a * p0.y + b * c1.y + c * c2.y + d * p3.y) / 65536.0};
}
// How near (pixels) the curve comes to the target, sampled finely.
double distance_to_curve(LongPoint p0, LongPoint c1, LongPoint c2, LongPoint p3, V target) {
  double best = 1e30;
  for (int i = 0; i <= 20000; ++i) {
    const V p = bezier(p0, c1, c2, p3, i / 20000.0);
    best = std::min(best, std::hypot(p.x - target.x, p.y - target.y));
  }
  return best;
}
LongPoint P(double x, double y) {
  return LongPoint{px(x), px(y)};
}
LongPoint mirror_expected(LongPoint about, LongPoint p) {
  return LongPoint{2 * about.x - p.x, 2 * about.y - p.y};
}
double handle_length(LongPoint anchor, LongPoint handle) {
  return std::hypot(handle.x - anchor.x, handle.y - anchor.y) / 65536.0;
}

// An arch from (10, 30) to (40, 30) whose handles leave their anchors by
// the given vertical offsets (negative: up).
std::unique_ptr<shape> arch(double up_from_start, double up_from_end) {
  auto s = polygon({{10, 30}, {40, 30}}, false);
  ShapeOutlinePoint* p = shape_points(s.get());
  p[0].c1y = px(30 + up_from_start);
  p[0].c2y = px(30 + up_from_end);
  rewrite_closing_copy(s.get());
  return s;
}

class CurveEdit : public ShapeToolFeedbackTest<NoFeedback> {
 protected:
  void SetUp() override {
    ShapeToolFeedbackTest::SetUp();
    if (HasFatalFailure()) return;
    build_default_shape_settings(shape_settings());
  }
  void TearDown() override {
    ShapeToolFeedbackTest::TearDown();
    reset_shape_defaults_for_tests();
    reset_shape_paths_for_tests();
    reset_shape_geometry_for_tests();
    reset_script_command_specs_for_tests();
  }
  DocEventContext event(int32_t x, int32_t y, uint32_t modifiers = 0) {
    DocEventContext e = ShapeToolFeedbackTest::event(x, y, modifiers);
    e.picture_where = {y, x};
    return e;
  }
  // Queues a drag through the points (view pixels) and its release.
  static void queue_drag(const std::vector<V>& path) {
    for (size_t i = 0; i < path.size(); ++i)
      post_pointer(i + 1 == path.size() ? bw::platform::kMouseUp : bw::platform::kMouseDragged,
                   {int32_t(path[i].x), int32_t(path[i].y)});
  }
  bool curve_move(LongPoint from, LongPoint to) { return drag_curve_segment(nullptr, &from, &to); }
  void convert(LongPoint click, LongPoint end) { convert_point_drag(nullptr, &click, &end); }
};

TEST(CurveFit, ParallelHandlesChangeTheirLengthsByTheDrag) {
  struct Case {
    const char* what;
    double start_handle, end_handle;  // vertical offsets from the anchors
    double drag_y;
    double start_length, end_length;  // expected
  };
  const Case cases[] = {
      {"arch dragged up", -20, -20, -5, 25, 25},
      {"arch dragged down", -20, -20, 5, 15, 15},
      {"S dragged up", -20, 20, -5, 25, 15},
  };
  for (const Case& k : cases) {
    const LongPoint p0 = P(10, 30), p3 = P(40, 30);
    const LongPoint c1 = P(10, 30 + k.start_handle), c2 = P(40, 30 + k.end_handle);
    LongPoint n1{}, n2{};
    ASSERT_TRUE(fit_curve_handles(p0, c1, c2, p3, 32768, P(0, k.drag_y), &n1, &n2)) << k.what;
    EXPECT_EQ(n1.x, p0.x) << k.what << ": directions kept";
    EXPECT_EQ(n2.x, p3.x) << k.what;
    EXPECT_NEAR(handle_length(p0, n1), k.start_length, 1e-4) << k.what;
    EXPECT_NEAR(handle_length(p3, n2), k.end_length, 1e-4) << k.what;
  }
}

TEST(CurveFit, TheGrabbedPointFollowsTheDrag) {
  struct Case {
    const char* what;
    LongPoint c1, c2;
    int32_t t;
    LongPoint d;
  };
  const LongPoint p0 = P(0, 0), p3 = P(40, 0);
  const Case cases[] = {
      {"two skew handles", P(10, -20), P(35, -15), 26000, P(3, -4)},
      {"first handle on its anchor", p0, P(30, -20), 40000, P(2, -3)},
      {"second handle on its anchor", P(10, -20), p3, 20000, P(-2, -3)},
  };
  for (const Case& k : cases) {
    LongPoint n1{}, n2{};
    ASSERT_TRUE(fit_curve_handles(p0, k.c1, k.c2, p3, k.t, k.d, &n1, &n2)) << k.what;
    const V old = bezier(p0, k.c1, k.c2, p3, k.t / 65536.0);
    const V target{old.x + k.d.x / 65536.0, old.y + k.d.y / 65536.0};
    EXPECT_LT(distance_to_curve(p0, n1, n2, p3, target), 0.01) << k.what;
    if (same_point(k.c1, p0)) {
      EXPECT_TRUE(same_point(n1, p0)) << k.what << ": stays on its anchor";
    }
    if (same_point(k.c2, p3)) {
      EXPECT_TRUE(same_point(n2, p3)) << k.what << ": stays on its anchor";
    }
  }
  LongPoint n1{}, n2{};
  // A handle in line with its fixed end cannot bend the curve sideways.
  EXPECT_FALSE(fit_curve_handles(p0, p0, P(20, 0), p3, 30000, P(0, 5), &n1, &n2));
}

TEST_F(CurveEdit, TheHitTestFindsSegmentsWithTheirParameter) {
  shape* s = add(polygon({{10, 10}, {40, 10}, {40, 40}}, false));
  CurveHit hit;
  ASSERT_TRUE(find_curve_hit(c, P(25, 10.5), 65536, &hit));
  EXPECT_EQ(hit.layer, s);
  EXPECT_EQ(hit.path, s);
  EXPECT_EQ(hit.segment, 0);
  EXPECT_NEAR(hit.t, 32768, 8);
  ASSERT_TRUE(find_curve_hit(c, P(25, 25.2), 65536, &hit)) << "the closing side";
  EXPECT_EQ(hit.segment, 2);
  ASSERT_TRUE(find_curve_hit(c, P(10, 10), 65536, &hit));
  EXPECT_EQ(hit.t, 0) << "the first anchor";
  EXPECT_FALSE(find_curve_hit(c, P(25, 14), 65536, &hit));
  s->flags |= kShapeHitExcluded;
  EXPECT_FALSE(find_curve_hit(c, P(25, 10.5), 65536, &hit));
  s->flags &= ~kShapeHitExcluded;
  auto hole = polygon({{20, 20}, {30, 20}, {30, 30}}, false);
  shape* member = hole.get();
  shapes_test::add_member(s, std::move(hole));
  ASSERT_TRUE(find_curve_hit(c, P(30, 25), 65536, &hit));
  EXPECT_EQ(hit.layer, s);
  EXPECT_EQ(hit.path, member) << "a compound member's side";
  EXPECT_EQ(hit.segment, 1);
}

TEST_F(CurveEdit, AStraightSegmentMovesBodilyAndUndoes) {
  shape* s = add(polygon({{10, 10}, {40, 10}, {40, 40}, {10, 40}}, false));
  const auto before = records(s);
  ASSERT_TRUE(curve_move(P(25, 10), P(35, 10)));
  const ShapeOutlinePoint* p = shape_points(s);
  EXPECT_EQ(p[0].x, px(20));
  EXPECT_EQ(p[1].x, px(50));
  EXPECT_EQ(p[0].c1x, p[0].x) << "still straight";
  EXPECT_EQ(p[0].c2x, p[1].x);
  EXPECT_EQ(p[1].c1x, p[1].x);
  EXPECT_EQ(p[3].c2x, px(20)) << "the side entering the start follows it";
  EXPECT_EQ(p[4].x, p[0].x) << "closing copy";
  EXPECT_EQ(p[2].x, px(40)) << "other anchors stay";
  EXPECT_EQ(recorded().types, std::vector<int16_t>{kRecordCurveMove});
  EXPECT_EQ(recorded().words, (std::vector<int32_t>{px(25), px(10), px(35), px(10)}));
  EXPECT_EQ(top_undo_entry(c)->command_id, kUndoCurveMove);
  undo_command(false);
  EXPECT_TRUE(same_records(records(s), before));
}

TEST_F(CurveEdit, TheClosingSegmentMovesItsTwoEnds) {
  shape* s = add(polygon({{10, 10}, {40, 10}, {40, 40}, {10, 40}}, false));
  ASSERT_TRUE(curve_move(P(10, 25), P(5, 25)));
  const ShapeOutlinePoint* p = shape_points(s);
  EXPECT_EQ(p[3].x, px(5));
  EXPECT_EQ(p[3].c1x, px(5));
  EXPECT_EQ(p[3].c2x, px(5));
  EXPECT_EQ(p[0].x, px(5));
  EXPECT_EQ(p[0].c1x, px(5));
  EXPECT_EQ(p[2].c2x, px(5)) << "point n-2's second handle moves along";
  EXPECT_EQ(p[4].x, px(5)) << "closing copy";
}

TEST_F(CurveEdit, APressOnAnAnchorOrOnNothingReshapesNothing) {
  shape* s = add(polygon({{10, 10}, {40, 10}, {40, 40}}, true));
  const auto before = records(s);
  EXPECT_FALSE(curve_move(P(40, 10), P(50, 10)));
  EXPECT_FALSE(curve_move(P(25, 30), P(50, 10)));
  EXPECT_TRUE(same_records(records(s), before));
  EXPECT_TRUE(recorded().types.empty());
}

TEST_F(CurveEdit, ADraggedArchFollowsThePointer) {
  shape* s = add(arch(-20, -20));
  // The top of the arch at t = 0.5 lies 15 pixels above the anchors.
  queue_drag({{25, 12}, {25, 10}});
  const DocEventContext e = event(25, 15);
  LongPoint from{}, to{};
  ASSERT_TRUE(drag_curve_segment(&e, &from, &to));
  EXPECT_TRUE(same_point(from, P(25, 15)));
  EXPECT_TRUE(same_point(to, P(25, 10)));
  const ShapeOutlinePoint* p = shape_points(s);
  EXPECT_NEAR(handle_length(anchor_of(p[0]), c1_of(p[0])), 25, 1e-3);
  EXPECT_NEAR(handle_length(anchor_of(p[1]), c2_of(p[0])), 25, 1e-3)
      << "offsets from the start, never summed";
  EXPECT_NE(p[0].flags & kPointHandlesShown, 0);
  EXPECT_GT(feedback.drawn, 0);
  EXPECT_EQ(recorded().words, (std::vector<int32_t>{from.x, from.y, to.x, to.y}));
}

TEST_F(CurveEdit, AnAnchorPullsOutSymmetricHandlesUnlessTheDragStaysNear) {
  struct Case {
    const char* what;
    double top;
    LongPoint end;
    LongPoint c1;  // expected c1 of the anchor
  };
  const Case cases[] = {
      {"pulled out", 5, P(40, 13), P(40, 13)},
      {"within 3 pixels", 25, P(42, 27), P(40, 25)},
  };
  for (const Case& k : cases) {
    shape* s = add(polygon({{10, k.top}, {40, k.top}, {40, k.top + 10}}, false));
    convert(P(40, k.top), k.end);
    const ShapeOutlinePoint* p = shape_points(s);
    EXPECT_TRUE(same_point(c1_of(p[1]), k.c1)) << k.what;
    EXPECT_TRUE(same_point(c2_of(p[0]), mirror_expected(anchor_of(p[1]), k.c1))) << k.what;
    EXPECT_NE(p[1].flags & kPointSelected, 0) << k.what;
    EXPECT_EQ(top_undo_entry(c)->command_id, kUndoCornerClick);
  }
  EXPECT_EQ(recorded().types, (std::vector<int16_t>{kRecordCornerClick, kRecordCornerClick}));
}

TEST_F(CurveEdit, TheCornerToolDragsHandlesOutOfAnAnchor) {
  shape* s = add(polygon({{10, 10}, {40, 10}, {40, 40}}, false));
  queue_drag({{44, 14}, {45, 20}});
  const DocEventContext e = event(40, 10);
  corner_point_click(&e);
  const ShapeOutlinePoint* p = shape_points(s);
  EXPECT_TRUE(same_point(c1_of(p[1]), P(45, 20)));
  EXPECT_TRUE(same_point(c2_of(p[0]), P(35, 0)));
  EXPECT_EQ(recorded().types, std::vector<int16_t>{kRecordCornerClick});
  EXPECT_EQ(recorded().words, (std::vector<int32_t>{px(40), px(10), px(45), px(20)}));
  undo_command(false);
  EXPECT_TRUE(same_point(c1_of(shape_points(s)[1]), P(40, 10)));
}

TEST_F(CurveEdit, ThePointSelectionClickOnASegmentDragsIt) {
  shape* s = add(polygon({{10, 10}, {40, 10}, {40, 40}}, false));
  queue_drag({{25, 14}, {25, 16}});
  const DocEventContext e = event(25, 10);
  direct_selection_click(&e);
  EXPECT_EQ(shape_points(s)[0].y, px(16));
  EXPECT_EQ(shape_points(s)[1].y, px(16));
  EXPECT_EQ(recorded().types.front(), kRecordCurveMove);
}

TEST_F(CurveEdit, ConvertingAHandleTogglesCornerAndMirrorsOnlyWhenSmooth) {
  shape* s = add(arch(-20, -20));
  ShapeOutlinePoint* p = shape_points(s);
  p[0].flags |= kPointHandlesShown;
  p[1].flags |= kPointHandlesShown;
  rewrite_closing_copy(s);
  // The c1 of point 0 at (10, 10): the first click makes the anchor a corner,
  // so its opposite handle (point 1's c2 in the closed path) stays.
  const LongPoint opposite = c2_of(p[1]);
  convert(P(10, 10), P(5, 12));
  p = shape_points(s);
  EXPECT_NE(p[0].flags & kPointCorner, 0);
  EXPECT_TRUE(same_point(c1_of(p[0]), P(5, 12)));
  EXPECT_TRUE(same_point(c2_of(p[1]), opposite));
  p[0].flags |= kPointHandlesShown;
  p[1].flags |= kPointHandlesShown;
  convert(P(5, 12), P(4, 14));
  p = shape_points(s);
  EXPECT_EQ(p[0].flags & kPointCorner, 0) << "smooth again";
  EXPECT_TRUE(same_point(c2_of(p[1]), P(16, 46))) << "mirrored about (10, 30)";
  EXPECT_TRUE(same_point(c1_of(p[0]), P(4, 14)));
}

TEST_F(CurveEdit, TheCornerToolWithCommandSelectsInstead) {
  shape* s = add(polygon({{10, 10}, {40, 10}, {40, 40}}, false));
  const auto before = records(s);
  const DocEventContext e = event(40, 10, kModifierCommand);
  queue_drag({{45, 20}});
  corner_point_click(&e);
  // The selection click drags the anchor it selected, its handle with it.
  const ShapeOutlinePoint& moved = shape_points(s)[1];
  EXPECT_TRUE(same_point(c1_of(moved), LongPoint{moved.x, moved.y})) << "no handle pulled out";
  EXPECT_NE(shape_points(s)[1].flags & kPointSelected, 0);
  EXPECT_EQ(std::count(recorded().types.begin(), recorded().types.end(), kRecordCornerClick), 0);
}

TEST_F(CurveEdit, AWingChangeTurnsTheOppositeHandle) {
  struct Case {
    bool preserve;
    double opposite_length;
  };
  for (const Case k : {Case{false, 10}, Case{true, 20}}) {
    // A smooth anchor (30, 20) with handles 20 long to either side.
    auto owned = polygon({{10, 20}, {30, 20}, {50, 20}}, true);
    ShapeOutlinePoint* p = shape_points(owned.get());
    p[0].c2x = px(10);
    p[1].c1x = px(50);
    shape* s = add(std::move(owned));
    ASSERT_TRUE(apply_wing_change(s, 1, kHitFirstHandle, false, k.preserve, P(-10, 0)));
    p = shape_points(s);
    EXPECT_TRUE(same_point(c1_of(p[1]), P(40, 20)));
    EXPECT_NEAR(handle_length(anchor_of(p[1]), c2_of(p[0])), k.opposite_length, 1e-3);
    EXPECT_LT(p[0].c2x, px(30)) << "points away from the moved handle";
    EXPECT_EQ(top_undo_entry(c)->command_id, kUndoWingChange);
  }
  shape* s = static_cast<shape*>(first_child(c));
  EXPECT_FALSE(apply_wing_change(s, 2, kHitFirstHandle, false, false, P(1, 0)))
      << "the end of an open path starts no segment";
}

TEST_F(CurveEdit, TheRecordsReadPrintAndPlay) {
  register_curve_edit_script_commands();
  struct Case {
    int16_t type;
    const char* line;
    const char* printed;
  };
  const Case cases[] = {
      {kRecordCurveMove, "curve_move fromx 25 fromy 10 tox 35.5 toy 10",
       "curve_move fromx 25.00000 fromy 10.00000 tox 35.50000 toy 10.00000"},
      {kRecordCornerClick, "corner_click start_x 1 start_y 2 end_x 3 end_y -4",
       "corner_click start_x  1.00000 start_y  2.00000 end_x  3.00000 end_y -4.00000"},
  };
  for (const Case& k : cases) {
    const ScriptCommandDecl* decl = script_command_decl_of_type(k.type);
    ASSERT_NE(decl, nullptr);
    std::vector<uint8_t> record;
    ASSERT_EQ(parse_script_fields(*decl, k.line, &record), ScriptTextError::kNone) << k.line;
    ASSERT_EQ(record.size(), 24u);
    std::vector<std::string> lines;
    ASSERT_TRUE(decl->entries.print(record.data(), record.size(), &lines));
    EXPECT_EQ(lines, std::vector<std::string>{k.printed});
    EXPECT_FALSE(decl->entries.play(record.data(), 20, ScriptPlayback{})) << "ends early";
  }
  shape* s = add(polygon({{10, 10}, {40, 10}, {40, 40}}, true));
  std::vector<uint8_t> record;
  ASSERT_EQ(
      parse_script_fields(*script_command_decl_of_type(kRecordCurveMove), cases[0].line, &record),
      ScriptTextError::kNone);
  ASSERT_TRUE(script_command_decl_of_type(kRecordCurveMove)
                  ->entries.play(record.data(), record.size(), ScriptPlayback{}));
  EXPECT_EQ(shape_points(s)[0].x, px(20.5)) << "played as a drag from 25 to 35.5";
}

TEST_F(CurveEdit, TheWingChangeCarriesItsReferenceOnDataLines) {
  register_curve_edit_script_commands();
  const ScriptCommandDecl* decl = script_command_decl_of_type(kRecordWingChange);
  ASSERT_NE(decl, nullptr);
  ASSERT_NE(decl->entries.parse, nullptr);
  const auto parse = [&](const std::string& first, std::vector<std::string> more,
                         std::vector<uint8_t>* out) {
    ScriptLineContext line;
    line.line = first;
    line.cursor = std::string("control_point_wing_change").size();
    size_t next = 0;
    line.next_line = [&](std::string* l) {
      if (next >= more.size()) return false;
      *l = more[next++];
      return true;
    };
    const bool ok = decl->entries.parse(&line, 0, out);
    return ok ? int16_t(0) : line.error;
  };
  std::vector<uint8_t> record;
  ASSERT_EQ(parse("control_point_wing_change delta_x 1.5 delta_y -2 corner 3 preserve 1 size 8\r",
                  {"  string_data  /0;1.2\r", "  string_data  ~~\r"}, &record),
            0);
  ASSERT_EQ(record.size(), 30u);
  EXPECT_EQ(int32_t(bw::platform::LoadBE32(record.data() + 4)), 30);
  EXPECT_EQ(int32_t(bw::platform::LoadBE32(record.data() + 8)), px(1.5));
  EXPECT_EQ(record[16], 1) << "corner held to 0..1";
  EXPECT_EQ(std::string(record.begin() + 22, record.end()), "/0;1.2~~");
  std::vector<std::string> lines;
  ASSERT_TRUE(decl->entries.print(record.data(), record.size(), &lines));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "control_point_wing_change delta_x  1.50000 delta_y -2.00000 corner 1 "
                       "preserve 1 size 8",
                       "  string_data  /0;1.2~~"}));
  // A reference of odd length ends with a pad byte, so the record's length
  // is even as every record's is; its size and text read back as written,
  // and the recorder writes the very same bytes.
  std::vector<uint8_t> odd;
  ASSERT_EQ(parse("control_point_wing_change delta_x 0 delta_y 0 corner 0 preserve 0 size 3",
                  {"  string_data  ~~~"}, &odd),
            0);
  ASSERT_EQ(odd.size(), 26u);
  EXPECT_EQ(int32_t(bw::platform::LoadBE32(odd.data() + 4)), 26);
  EXPECT_EQ(odd.back(), 0);
  lines.clear();
  ASSERT_TRUE(decl->entries.print(odd.data(), odd.size(), &lines));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "  string_data  ~~~");
  shapes_test::write_script_fields_big_endian();
  record_wing_change("~~~", false, false, P(0, 0));
  EXPECT_EQ(shapes_test::written(), odd);
  struct Bad {
    std::vector<std::string> more;
    int16_t error;
  };
  const Bad bad[] = {
      {{"  string_data  /0\x01;1.2\r"}, 22},
      {{"  string_data  \r"}, 22},
      {{"  other  /0;1.2~\r"}, script_text_error_code(ScriptTextError::kWrongKeyword)},
      {{"  string_data  /0;1.2~~x\r"}, script_text_error_code(ScriptTextError::kTextLeft)},
  };
  for (const Bad& b : bad) {
    std::vector<uint8_t> none;
    EXPECT_EQ(parse("control_point_wing_change delta_x 0 delta_y 0 corner 0 preserve 0 size 8",
                    b.more, &none),
              b.error)
        << b.more[0];
    EXPECT_TRUE(none.empty());
  }
}

// A played wing change finds its handle through the point reference and
// moves it as the drag did; a reference naming nothing plays nothing.
TEST_F(CurveEdit, AWingChangePlaysThroughItsPointReference) {
  register_curve_edit_script_commands();
  const ScriptCommandDecl* decl = script_command_decl_of_type(kRecordWingChange);
  ASSERT_NE(decl, nullptr);
  ASSERT_NE(decl->entries.play, nullptr);
  auto owned = polygon({{10, 20}, {30, 20}, {50, 20}}, true);
  ShapeOutlinePoint* p = shape_points(owned.get());
  p[0].c2x = px(10);
  p[1].c1x = px(50);
  shape* s = add(std::move(owned));
  const std::string reference = build_point_reference(s, 1, kHitFirstHandle);
  ASSERT_FALSE(reference.empty());
  const std::string record = wing_change_record(reference, false, false, P(-10, 0));
  const auto* bytes = reinterpret_cast<const uint8_t*>(record.data());
  recorded().types.clear();
  ASSERT_TRUE(decl->entries.play(bytes, record.size(), ScriptPlayback{}));
  p = shape_points(s);
  EXPECT_TRUE(same_point(c1_of(p[1]), P(40, 20)));
  EXPECT_EQ(top_undo_entry(c)->command_id, kUndoWingChange);
  EXPECT_EQ(std::count(recorded().types.begin(), recorded().types.end(), kRecordWingChange), 1)
      << "recorded again as it plays";
  const std::string nowhere = wing_change_record("/7;1.2~~", false, false, P(-10, 0));
  EXPECT_FALSE(decl->entries.play(reinterpret_cast<const uint8_t*>(nowhere.data()), nowhere.size(),
                                  ScriptPlayback{}));
}

}  // namespace shape_curve_edit_test
