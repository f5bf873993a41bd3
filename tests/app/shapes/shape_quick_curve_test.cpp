// The quick curve: sample acceptance and smoothing, thinning, the fit, the
// tool's drag on the virtual clock, the quick_curve_data record and its
// playback, and the lasso's conversion of the fitted outline.
#include "app/services/DataSourceBridge.h"
#include "app/shapes/ShapeQuickCurve.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "app/document/model/CurrentFloater.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/selection/FloatingSelection.h"
#include "app/document/selection/SelectionCommands.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/selectionops/FreehandOutline.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/shapes/ShapeData.h"
#include "app/shapes/ShapeDefaults.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapeLassoOutline.h"
#include "app/shapes/ShapeLayerKind.h"
#include "app/shapes/ShapePaths.h"
#include "app/shapes/ShapePreferences.h"
#include "app/shapes/ShapeQuickCurveScript.h"
#include "app/shapes/ShapeTools.h"
#include "app/shapes/ShapeViewSeams.h"
#include "app/tools/DocEventContext.h"
#include "app/tools/LassoTools.h"
#include "app/tools/ToolShapeSeams.h"
#include "platform/os/clock.h"
#include "platform/os/endian.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"
#include "shape_fixture.h"
#include "shape_tool_fixture.h"

using namespace bw::scriptcore;

namespace shape_quick_curve_test {
namespace {

using Quarn::Brushwerk::Tools::StrokePoint;
using shapes_test::add_shape_layer;
using shapes_test::polygon;
using shapes_test::px;

struct Written {
  std::vector<int16_t> types;
  std::vector<uint8_t> bytes;  // payloads after the headers, as stored
};
Written& written() {
  static Written w;
  return w;
}
void write_piece(const void* data, int32_t size, int16_t kind) {
  const auto* b = static_cast<const uint8_t*>(data);
  if (kind == 6) {
    int16_t type;
    std::memcpy(&type, data, 2);
    written().types.push_back(type);
  } else if (kind == 2) {
    for (int32_t i = 0; i < size; i += 4) {
      uint8_t be[4];
      int32_t w;
      std::memcpy(&w, b + i, 4);
      bw::platform::StoreBE32(be, uint32_t(w));
      written().bytes.insert(written().bytes.end(), be, be + 4);
    }
  } else {
    written().bytes.insert(written().bytes.end(), b, b + size);
  }
}

StrokePoint at(int32_t x, int32_t y, int32_t pressure = 0) {
  StrokePoint p;
  p.x = x;
  p.y = y;
  p.pressure = pressure;
  return p;
}

int shape_layers(canvas* c) {
  int n = 0;
  for_each_document_shape(c, [&n](shape*) { ++n; });
  return n;
}

shape* last_shape(canvas* c) {
  shape* found = nullptr;
  for_each_document_shape(c, [&found](shape* s) { found = s; });
  return found;
}

class QuickCurve : public ::testing::Test {
 protected:
  void SetUp() override {
    c = d.doc;
    ASSERT_TRUE(shapes_test::show_test_view(c, &view));
    ASSERT_TRUE(create_freehand_outline());
    bw::platform::SetMouseCoalescingEnabled(false);
    bw::platform::SetVirtualTickCount(1000);
    written() = {};
    install_seam_member(&DocumentScriptServices::write_script_field, &write_piece);
    build_default_shape_settings(shape_settings());
    register_shape_layer_kind();
    register_quick_curve_script_command();
  }
  void TearDown() override {
    shapes_test::drop_pending_pointer_events();
    bw::seams::install(ToolShapeServices{});
    Quarn::Brushwerk::Tools::set_stroke_input_tablet(nullptr);
    bw::platform::ClearVirtualTickCount();
    bw::platform::SetMouseCoalescingEnabled(true);
    shapes_test::hide_test_view(c);
    reset_freehand_outline_for_tests();
    reset_quick_curve_for_tests();
    reset_shape_defaults_for_tests();
    reset_shape_paths_for_tests();
    reset_shape_geometry_for_tests();
  }
  DocEventContext event(int32_t x, int32_t y) {
    DocEventContext e = shapes_test::tool_event(c, &view, x, y);
    e.when = bw::platform::TickCount();
    return e;
  }
  // Pointer events `ticks` apart through the points, the last one the
  // release.
  static void post_path(const std::vector<std::pair<int, int>>& path, int ticks) {
    double when = bw::platform::TickCount() / 60.0;
    for (size_t i = 0; i < path.size(); ++i) {
      bw::platform::PointerEvent e;
      e.kind = i + 1 == path.size() ? bw::platform::kMouseUp : bw::platform::kMouseDragged;
      e.hasLocation = true;
      e.h = path[i].first + 100;
      e.v = path[i].second + 200;
      when += ticks / 60.0;
      e.timeSeconds = when;
      bw::platform::PostPointerEvent(e);
    }
  }
  // A loop of radius 15 around (32, 24), every 12 degrees, back to its start.
  static std::vector<std::pair<int, int>> loop() {
    std::vector<std::pair<int, int>> p;
    for (int k = 1; k <= 30; ++k) {
      const double a = k * 2 * 3.14159265358979 / 30;
      p.emplace_back(int(std::lround(32 + 15 * std::cos(a))),
                     int(std::lround(24 + 15 * std::sin(a))));
    }
    return p;
  }
  static int16_t top_undo(canvas* doc) {
    undo_stack_entry* e = top_undo_entry(doc);
    return e != nullptr ? e->command_id : -1;
  }

  doctest::Document d;
  canvas* c = nullptr;
  EditArea view;
};

TEST(QuickCurveCapture, AcceptanceNeedsMoreDistanceWhenFast) {
  struct Case {
    int32_t dt, d2;
    bool straight, accepted;
  } cases[] = {
      {2, 9, false, false}, {2, 10, false, true}, {3, 1, false, false}, {3, 2, false, true},
      {2, 2, true, true},   {2, 1, true, false},  {0, 10, false, true}, {30, 2, false, true},
  };
  for (const Case& k : cases)
    EXPECT_EQ(quick_curve_accepts(k.dt, k.d2, k.straight), k.accepted)
        << "dt " << k.dt << " d2 " << k.d2 << " straight " << k.straight;
}

TEST(QuickCurveCapture, MiddleSampleNearTheLineIsPulledOntoIt) {
  const StrokePoint s0 = at(px(0), px(0), 100), s1 = at(px(4), px(2), 200),
                    s2 = at(px(8), px(0), 400);
  const StrokePoint near = smooth_capture_sample(s0, s1, s2, false);
  EXPECT_EQ(near.x, px(4));
  EXPECT_EQ(near.y, px(1));
  EXPECT_EQ(near.pressure, (100 + 400 + 400) / 4);

  const StrokePoint far = smooth_capture_sample(s0, at(px(4), px(6)), s2, false);
  EXPECT_EQ(far.y, px(6)) << "6 pixels off the line: a corner, kept";
  const StrokePoint straight = smooth_capture_sample(s0, s1, s2, true);
  EXPECT_EQ(straight.y, px(2));
  EXPECT_EQ(straight.pressure, near.pressure) << "the pressure is smoothed in either mode";
}

TEST(QuickCurveCapture, PointerBackOnTheFirstSampleLeavesTheMiddleOne) {
  // s2 on s0's pixel: no direction to measure against.
  const StrokePoint s1 =
      smooth_capture_sample(at(px(5), px(5)), at(px(6), px(6)), at(px(5), px(5)), false);
  EXPECT_EQ(s1.x, px(6));
  EXPECT_EQ(s1.y, px(6));
}

TEST(QuickCurveThinning, DuplicateCornerMovesOnCollinearCornerGoes) {
  std::vector<LongPoint> p = {{px(0), px(0)},  {px(0) + 100, px(0)}, {px(10), px(3)},
                              {px(20), px(6)}, {px(30), px(9)},      {px(30), px(20)}};
  std::vector<int32_t> v = {1, 2, 3, 4, 5, 6};
  std::vector<uint8_t> corner = {1, 0, 0, 1, 0, 0};
  const int32_t n = thin_stroke_points(p.data(), v.data(), corner.data(), int32_t(p.size()));
  ASSERT_EQ(n, 4);
  EXPECT_EQ(p[0].x, px(0) + 100) << "the duplicate's successor stays";
  EXPECT_EQ(v[0], 2);
  EXPECT_EQ(corner[0], 1) << "and takes its corner";
  EXPECT_EQ(p[1].x, px(10));
  EXPECT_EQ(p[2].x, px(30));
  EXPECT_EQ(p[2].y, px(9));
  EXPECT_EQ(v[2], 5);
  EXPECT_EQ(corner[2], 0) << "the collinear corner at (20, 6) went with its point";
  EXPECT_EQ(p[3].y, px(20));
}

TEST_F(QuickCurve, CaptureMeasuresTimeFromTheLastAcceptedSample) {
  struct Case {
    int ticks, step, accepted;
  } cases[] = {{3, 3, 7}, {2, 4, 7}, {2, 3, 4}, {3, 1, 4}};
  for (const Case& k : cases) {
    std::vector<std::pair<int, int>> path;
    for (int i = 1; i <= 6; ++i) path.emplace_back(10 + k.step * i, 10);
    post_path(path, k.ticks);
    const DocEventContext e = event(10, 10);
    quick_curve_start(&e, false);
    const bool straight = false;
    const DocEventPosition last = quick_curve_track(&e, &straight);
    EXPECT_EQ(quick_curve_sample_count(), k.accepted) << k.ticks << " ticks, step " << k.step;
    EXPECT_EQ(last.h, 10 + k.step * 6);
    quick_curve_abort();
  }
}

// A tablet that hands out queued samples (global pixels).
class QueueTablet : public TVXTablet {
 public:
  QueueTablet() { pressureLevels_ = 4096; }
  bool SyncToMouseDown(uint32_t, int32_t, int32_t) override { return true; }
  bool NextPacket(TVXTabletSample* sample) override {
    if (queue.empty()) return false;
    *sample = queue.front();
    queue.pop_front();
    return true;
  }
  bool HoverPacket(TVXTabletSample*) override { return false; }
  void push(int32_t x, int32_t y, uint16_t pressure, uint32_t ticks, bool down = true) {
    TVXTabletSample s;
    s.device = kTabletDeviceTablet;
    s.buttonDown = down;
    s.x = x + shapes_test::kViewScreenLeft;
    s.y = y + shapes_test::kViewScreenTop;
    s.eventTicks = ticks;
    s.pressureValid = true;
    s.pressure = pressure;
    queue.push_back(s);
  }
  std::deque<TVXTabletSample> queue;
};

// With the pen down the tablet's samples make the curve, their time stamps
// decide acceptance and their pressure goes to the outline; the pointer's
// own drag only tells when the button goes up, and a pen lifted before it
// ends the capture there.
TEST_F(QuickCurve, TabletSamplesMakeTheCurveWhileThePenIsDown) {
  for (const bool lift : {false, true}) {
    QueueTablet tablet;
    Quarn::Brushwerk::Tools::set_stroke_input_tablet(&tablet);
    const uint32_t t0 = bw::platform::TickCount();
    tablet.push(10, 10, 1000, t0);
    // Two samples too close for the tick between them, then a slow arc.
    tablet.push(11, 10, 1500, t0 + 1);
    tablet.push(12, 11, 1500, t0 + 2);
    for (int k = 1; k <= 12; ++k)
      tablet.push(10 + 3 * k, 10 + k * k / 6, uint16_t(1000 + 200 * k), t0 + 3 * uint32_t(k) + 2);
    if (lift) tablet.push(60, 60, 0, t0 + 60, false);
    // The pointer runs along another line.
    post_path({{20, 40}, {30, 40}, {40, 40}}, 3);
    const DocEventContext e = event(10, 10);
    quick_curve_start(&e, false);
    const bool straight = false;
    const DocEventPosition last = quick_curve_track(&e, &straight);
    EXPECT_EQ(quick_curve_sample_count(), 13) << "lifted " << lift;
    EXPECT_EQ(last.h, 46);
    EXPECT_EQ(last.v, 34);
    const frisket* outline = freehand_outline();
    ASSERT_NE(outline, nullptr);
    ASSERT_GE(outline->point_count, 4);
    for (int32_t i = 0; i < outline->point_count; ++i) {
      EXPECT_LT(outline->points[size_t(i)].y, px(36)) << "point " << i << " follows the pen";
      EXPECT_GT(freehand_samples()[i], 0) << "point " << i << " has the pen's pressure";
    }
    quick_curve_end(&e, false);
    ASSERT_EQ(shape_layers(c), 1);
    shape* s = last_shape(c);
    EXPECT_EQ(anchor_of(shape_points(s)[0]).x, px(10));
    EXPECT_EQ(anchor_of(shape_points(s)[s->point_count - 1]).x, px(46));
    undo_command(false);
    shapes_test::drop_pending_pointer_events();
    Quarn::Brushwerk::Tools::set_stroke_input_tablet(nullptr);
  }
}

std::vector<uint16_t>& heard_modifiers() {
  static std::vector<uint16_t> heard;
  return heard;
}
bool hear_modifiers(const bw::platform::EventRecord& event) {
  heard_modifiers().push_back(uint16_t(event.modifiers));
  return true;
}

// A modifier key pressed during the drag reaches the window's handler at
// once, taken off the queue; without a handler it waits for the event loop.
TEST_F(QuickCurve, ModifierChangesDuringTheCaptureGoToTheWindow) {
  for (const bool handled : {true, false}) {
    heard_modifiers().clear();
    bw::seams::install(ShapeViewServices{handled ? &hear_modifiers : nullptr});
    bw::platform::FlushEvents(0xFFFF);
    bw::platform::PostModifiersChanged(0x200);
    post_path({{14, 10}, {18, 10}, {22, 10}, {26, 10}}, 3);
    const DocEventContext e = event(10, 10);
    quick_curve_start(&e, false);
    const bool straight = false;
    quick_curve_track(&e, &straight);
    quick_curve_abort();
    if (handled) {
      ASSERT_EQ(heard_modifiers().size(), 1u);
      EXPECT_EQ(heard_modifiers()[0] & 0x200, 0x200);
      EXPECT_EQ(bw::platform::PendingEventCount(), 0u);
    } else {
      EXPECT_TRUE(heard_modifiers().empty());
      EXPECT_TRUE(bw::platform::find_posted_event(&bw::platform::is_modifiers_changed_event));
    }
  }
  bw::platform::PostModifiersChanged(0);
  bw::platform::FlushEvents(0xFFFF);
}

TEST_F(QuickCurve, StraightPiecesEndingAtCornersAreLines) {
  std::vector<LongPoint> p = {{px(5), px(5)}, {px(45), px(5)}, {px(45), px(40)}};
  std::vector<int32_t> v(3, 0);
  std::vector<uint8_t> corner = {1, 1, 1};
  shape* s = fit_quick_curve(c, 0x10000, p.data(), v.data(), corner.data(), 3, true);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->point_count, 3);
  EXPECT_TRUE(shape_is_open(s));
  const ShapeOutlinePoint* r = shape_points(s);
  EXPECT_EQ(r[0].flags, 0x110000);
  EXPECT_EQ(r[1].flags, 0x110000);
  EXPECT_EQ(r[2].flags, 0);
  EXPECT_EQ(c2_of(r[0]).x, px(45));
  EXPECT_EQ(c1_of(r[0]).x, px(5));
  EXPECT_EQ(anchor_of(r[2]).y, px(40));
  EXPECT_EQ(std::memcmp(&r[3], &r[0], sizeof r[0]), 0) << "closing copy";
}

TEST_F(QuickCurve, DragMakesAnUndoableRecordedShape) {
  std::vector<std::pair<int, int>> arc;
  for (int k = 1; k <= 20; ++k) arc.emplace_back(10 + 2 * k, 10 + k * k / 10);
  post_path(arc, 3);
  const DocEventContext e = event(10, 10);
  quick_curve_begin(&e);
  ASSERT_EQ(shape_layers(c), 1);
  shape* s = last_shape(c);
  EXPECT_TRUE(shape_is_open(s));
  ASSERT_GE(s->point_count, 2);
  const ShapeOutlinePoint* r = shape_points(s);
  EXPECT_EQ(anchor_of(r[0]).x, px(10));
  EXPECT_EQ(anchor_of(r[s->point_count - 1]).x, px(50)) << "the release is the last point";
  EXPECT_NE(r[s->point_count - 1].flags & kPointSelected, 0);
  for (int i = 0; i + 1 < s->point_count; ++i) EXPECT_NE(segment_kind(r[i]), 0);
  EXPECT_EQ(top_undo(c), kUndoQuickCurveNew);
  ASSERT_FALSE(written().types.empty());
  EXPECT_EQ(written().types.front(), kRecordQuickCurveData);
  // The Info palette followed the curve to its last outline point.
  const QDPoint shown = info_cursor_position();
  EXPECT_GT(shown.h, 40);
  EXPECT_LE(shown.h, 50);
  EXPECT_GT(shown.v, 30);
  EXPECT_LE(shown.v, 50);
  undo_command(false);
  EXPECT_EQ(shape_layers(c), 0);
}

TEST_F(QuickCurve, LoopWhoseEndsMeetIsClosedWithoutADuplicateEnd) {
  post_path(loop(), 3);
  const DocEventContext e = event(47, 24);
  quick_curve_begin(&e);
  ASSERT_EQ(shape_layers(c), 1);
  shape* s = last_shape(c);
  EXPECT_FALSE(shape_is_open(s));
  EXPECT_EQ(shape_orientation(s), 1);
  const ShapeOutlinePoint* r = shape_points(s);
  const int16_t n = s->point_count;
  ASSERT_GE(n, 3);
  for (int i = 0; i < n; ++i) {
    const LongPoint a = anchor_of(r[i]), b = anchor_of(r[(i + 1) % n]);
    EXPECT_FALSE(same_point(a, b)) << "anchors " << i << " and " << (i + 1) % n;
    EXPECT_NE(segment_kind(r[i]), 0) << "every anchor of a closed path starts a segment";
  }
  EXPECT_EQ(std::memcmp(&r[n], &r[0], sizeof r[0]), 0);
}

TEST_F(QuickCurve, ClickCreatesNothingAndDropsTheSelection) {
  ASSERT_TRUE(make_rect_selection(c, QDRect{5, 5, 20, 20}, 0, false));
  ASSERT_TRUE(has_active_selection(c, nullptr));
  post_path({{11, 10}, {12, 10}}, 1);  // too close to be accepted
  const DocEventContext e = event(10, 10);
  quick_curve_begin(&e);
  EXPECT_EQ(shape_layers(c), 0);
  EXPECT_FALSE(has_active_selection(c, nullptr));
  EXPECT_EQ(top_undo(c), kUndoQuickCurveDeselect);
  EXPECT_TRUE(written().types.empty() || written().types.back() != kRecordQuickCurveData);
}

// --- quick_curve_data

const ScriptCommandDecl& command() {
  const ScriptCommandDecl* decl = script_command_decl_named("quick_curve_data");
  EXPECT_NE(decl, nullptr);
  return *decl;
}

std::vector<uint8_t> record_of(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> r(12);
  bw::platform::StoreBE16(r.data(), uint16_t(kRecordQuickCurveData));
  bw::platform::StoreBE32(r.data() + 4, uint32_t(data.size() + 12));
  bw::platform::StoreBE32(r.data() + 8, uint32_t(data.size()));
  r.insert(r.end(), data.begin(), data.end());
  return r;
}

std::vector<std::string> print(const std::vector<uint8_t>& record) {
  std::vector<std::string> lines;
  EXPECT_TRUE(command().entries.print(record.data(), record.size(), &lines));
  return lines;
}

bool parse(const std::vector<std::string>& lines, std::vector<uint8_t>* record, int16_t* error) {
  return shapes_test::parse_command_lines(command(), "quick_curve_data", lines, record, error);
}

std::vector<uint8_t> data_of(shape* s) {
  std::vector<uint8_t> data(size_t(shape_data_size(s, 1)));
  write_shape_data(data.data(), s, 1);
  return data;
}

TEST_F(QuickCurve, AFloatingPieceIsDroppedBeforeTheDrag) {
  layer* holder = new_layer_for_rect(c, QDRect{0, 0, 6, 8}, 0x00FFFFFFu);
  holder->bounds = QDRect{0, 0, 6, 8};
  append_child(c, holder);
  layer* piece = new_layer_for_rect(c, QDRect{0, 0, 2, 2}, 0x00445566u);
  piece->bounds = QDRect{0, 0, 2, 2};
  append_child(holder, piece);
  c->current_floater = holder;
  post_path({{30, 30}}, 3);
  const DocEventContext e = event(10, 10);
  quick_curve_begin(&e);
  EXPECT_TRUE(list_is_empty(&holder->children)) << "the piece was merged into its layer";
}

TEST_F(QuickCurve, TextFormRoundTripsAndRefusesBadHex) {
  EXPECT_EQ(print(record_of({})), std::vector<std::string>{"quick_curve_data size 0"});

  auto s = polygon({{1, 1}, {30, 2}, {9, 40}}, true);
  const std::vector<uint8_t> record = record_of(data_of(s.get()));
  const std::vector<std::string> lines = print(record);
  ASSERT_EQ(lines.size(), 1 + (record.size() - 12 + 63) / 64);
  EXPECT_EQ(lines[1].rfind("  hex_data  ", 0), 0u);
  EXPECT_EQ(lines[1].size(), 12u + 128u);
  std::vector<uint8_t> parsed;
  int16_t error = 0;
  ASSERT_TRUE(parse(lines, &parsed, &error)) << error;
  EXPECT_EQ(parsed, record);

  // Data of an odd size ends with a zero pad byte the size leaves out, so
  // the record's length is even as every record's is; recording writes the
  // same bytes.
  const std::vector<std::string> one = {"quick_curve_data size 1", "  hex_data  AB"};
  parsed.clear();
  ASSERT_TRUE(parse(one, &parsed, &error)) << error;
  std::vector<uint8_t> padded = record_of({0xAB});
  padded.push_back(0);
  bw::platform::StoreBE32(padded.data() + 4, 14);
  EXPECT_EQ(parsed, padded);
  EXPECT_EQ(print(parsed), one);
  written() = {};
  command().entries.play(parsed.data(), parsed.size(), ScriptPlayback{});  // no shape in it
  EXPECT_EQ(written().bytes, std::vector<uint8_t>(padded.begin() + 8, padded.end()));
  struct Bad {
    std::vector<std::string> lines;
    int16_t error;
  } bad[] = {
      {{"quick_curve_data size 2", "  hex_data  0G"}, 22},
      {{"quick_curve_data size 1", "  hex_data  0102"}, 22},
      {{"quick_curve_data size 2", "  other  0102"}, 20},
      {{"quick_curve_data size 2", "  hex_data  01"}, 19},
      {{"quick_curve_data size 100000001"}, 13},
      {{"quick_curve_data count 1"}, 18},
  };
  for (const Bad& b : bad) {
    parsed.clear();
    EXPECT_FALSE(parse(b.lines, &parsed, &error)) << b.lines.back();
    EXPECT_EQ(error, b.error) << b.lines.back();
  }
}

TEST_F(QuickCurve, PlaybackNearTheSelectedEndExtendsThatShape) {
  shape* open = add_shape_layer(c, polygon({{10, 10}, {20, 10}}, true));
  shape_points(open)[1].flags |= kPointSelected;
  rewrite_closing_copy(open);
  auto curve = polygon({{21, 11}, {30, 20}, {40, 20}}, true);
  const std::vector<uint8_t> record = record_of(data_of(curve.get()));
  ASSERT_TRUE(command().entries.play(record.data(), record.size(), ScriptPlayback{}));
  EXPECT_EQ(shape_layers(c), 1) << "no new layer";
  ASSERT_EQ(open->point_count, 4);
  const ShapeOutlinePoint* r = shape_points(open);
  EXPECT_EQ(anchor_of(r[1]).x, px(21)) << "the curve's first anchor replaces the end";
  EXPECT_EQ(anchor_of(r[3]).x, px(40));
  EXPECT_NE(r[3].flags & kPointSelected, 0);
  EXPECT_EQ(top_undo(c), kUndoQuickCurveJoin);
  ASSERT_FALSE(written().types.empty());
  EXPECT_EQ(written().types.front(), kRecordQuickCurveData) << "played records are recorded again";

  undo_command(false);
  EXPECT_EQ(open->point_count, 2);
}

TEST_F(QuickCurve, AJoinThatComesBackToTheStartCloses) {
  shape* open = add_shape_layer(c, polygon({{10, 10}, {20, 10}}, true));
  shape_points(open)[0].flags |= kPointSelected;  // joined from its start
  rewrite_closing_copy(open);
  auto curve = polygon({{11, 11}, {15, 30}, {22, 12}}, true);
  const std::vector<uint8_t> record = record_of(data_of(curve.get()));
  ASSERT_TRUE(command().entries.play(record.data(), record.size(), ScriptPlayback{}));
  EXPECT_EQ(shape_layers(c), 1);
  EXPECT_FALSE(shape_is_open(open));
  ASSERT_EQ(open->point_count, 3) << "the end on the start is not kept twice";
  const ShapeOutlinePoint* r = shape_points(open);
  EXPECT_EQ(anchor_of(r[0]).x, px(20)) << "reversed: its start became its end";
  EXPECT_EQ(anchor_of(r[1]).x, px(11));
  EXPECT_EQ(anchor_of(r[2]).x, px(15));
  EXPECT_EQ(std::memcmp(&r[3], &r[0], sizeof r[0]), 0);
}

TEST_F(QuickCurve, PlaybackAwayFromAnEndAddsALayer) {
  shape* open = add_shape_layer(c, polygon({{10, 10}, {20, 10}}, true));
  shape_points(open)[0].flags |= kPointSelected;
  rewrite_closing_copy(open);
  auto curve = polygon({{40, 40}, {50, 30}}, true);
  const std::vector<uint8_t> record = record_of(data_of(curve.get()));
  ASSERT_TRUE(command().entries.play(record.data(), record.size(), ScriptPlayback{}));
  EXPECT_EQ(shape_layers(c), 2);
  EXPECT_EQ(open->point_count, 2);
  EXPECT_EQ(top_undo(c), kUndoQuickCurveNew);

  const std::vector<uint8_t> empty = record_of({});
  EXPECT_FALSE(command().entries.play(empty.data(), empty.size(), ScriptPlayback{}));
  std::vector<uint8_t> corrupt = record;
  bw::platform::StoreBE16(corrupt.data() + 12 + 2, 200);  // not a header size
  EXPECT_FALSE(command().entries.play(corrupt.data(), corrupt.size(), ScriptPlayback{}));
  EXPECT_EQ(shape_layers(c), 2) << "a refused record adds nothing";
}

TEST_F(QuickCurve, LassoOutlineBecomesTheSelection) {
  post_path(loop(), 3);
  const DocEventContext e = event(47, 24);
  set_outline_combine_op(0);
  begin_freehand_outline(&e);
  const bool straight = false;
  record_freehand_outline(&e, &straight);
  finish_freehand_outline(&e, false);
  EXPECT_EQ(shape_layers(c), 0) << "the outline leaves no layer";
  EXPECT_TRUE(has_active_selection(c, nullptr));
  EXPECT_EQ(top_undo(c), kUndoLassoOutline);
  for (int16_t t : written().types) EXPECT_NE(t, kRecordQuickCurveData);
  undo_command(false);
  EXPECT_FALSE(has_active_selection(c, nullptr));
}

// The lasso tools reach the outline engine through their shape table; these
// are the functions the table is filled with. The quick-curve tool calls its
// capture directly.
void install_outline_members() {
  ToolShapeServices o;
  o.set_outline_combine_op = &set_outline_combine_op;
  o.begin_freehand_outline = &begin_freehand_outline;
  o.record_freehand_outline = &record_freehand_outline;
  o.finish_freehand_outline = &finish_freehand_outline;
  o.abandon_freehand_outline = &abandon_freehand_outline;
  bw::seams::install(o);
}

TEST_F(QuickCurve, ToolsDriveTheCaptureThroughTheirTable) {
  install_outline_members();
  post_path(loop(), 3);
  CShapesQuickCurveTool curve;
  curve.MouseDown(event(47, 24));
  EXPECT_EQ(shape_layers(c), 1);
  EXPECT_EQ(top_undo(c), kUndoQuickCurveNew);

  undo_command(false);
  post_path(loop(), 3);
  Quarn::Brushwerk::Tools::CLassoTool lasso;
  lasso.MouseDown(event(47, 24));
  const std::pair<int, int> end = loop().back();
  lasso.MouseUp(event(end.first, end.second));
  EXPECT_EQ(shape_layers(c), 0);
  EXPECT_TRUE(has_active_selection(c, nullptr));
  EXPECT_EQ(top_undo(c), kUndoLassoOutline);
}

}  // namespace
}  // namespace shape_quick_curve_test
