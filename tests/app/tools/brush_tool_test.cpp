// The brush tool end to end: clicks and drags through the views' click
// order, painted by the real engine into the fixture's document, with the
// stroke recorded through the document's script-recording seam into a
// session whose records are printed as the script text shows them.
#include "app/tools/BrushTool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "BrushEngine/brushengine_wiring.h"
#include "BrushEngine/dabs/DabStamp.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/host/PenTypes.h"
#include "BrushEngine/pen_fixture.h"
#include "app/brushes/BrushControls.h"
#include "app/document/document_wiring.h"
#include "app/document/model/Floater.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/Rulers.h"
#include "app/document/view/ViewOverlays.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/tools/BrushToolSeams.h"
#include "app/tools/CapturedStroke.h"
#include "app/tools/ModifierClicks.h"
#include "app/tools/PaintStroke.h"
#include "app/tools/PathAlignment.h"
#include "app/tools/StrokeInput.h"
#include "app/tools/StrokeLibrary.h"
#include "app/tools/StrokeModes.h"
#include "app/tools/StrokePointFilter.h"
#include "app/tools/StrokeScriptRecords.h"
#include "app/tools/ToolAlerts.h"
#include "app/tools/ToolScriptCommands.h"
#include "app/tools/ToolShapeSeams.h"
#include "platform/os/endian.h"
#include "platform/toolbox/overlay.h"
#include "support/feature_rule.h"
#include "support/script_lines.h"
#include "tool_fixture.h"

using namespace bw::scriptcore;

namespace brushtooltest {

using namespace Quarn::Brushwerk::Tools;

// The recorded session: records as the session stores them (big-endian).
std::vector<uint8_t>& session() {
  static std::vector<uint8_t> bytes;
  return bytes;
}

void AppendField(const void* data, int32_t size, int16_t kind) {
  const auto* in = static_cast<const uint8_t*>(data);
  std::vector<uint8_t>& out = session();
  if (kind == 6) {  // a record header: type, flags, length
    int16_t type, flags;
    int32_t length;
    std::memcpy(&type, in, 2);
    std::memcpy(&flags, in + 2, 2);
    std::memcpy(&length, in + 4, 4);
    uint8_t be[8];
    bw::platform::StoreBE16(be, uint16_t(type));
    bw::platform::StoreBE16(be + 2, uint16_t(flags));
    bw::platform::StoreBE32(be + 4, uint32_t(length));
    out.insert(out.end(), be, be + 8);
    return;
  }
  const int width = kind == 3 ? 4 : kind == 1 ? 2 : 1;
  for (int32_t i = 0; i + width <= size; i += width) {
    uint32_t v = 0;
    std::memcpy(&v, in + i, size_t(width));
    for (int b = width - 1; b >= 0; --b) out.push_back(uint8_t(v >> (8 * b)));
  }
}

struct SessionRecord {
  int16_t type;
  std::vector<uint8_t> bytes;
};

std::vector<SessionRecord> Records() {
  std::vector<SessionRecord> records;
  const std::vector<uint8_t>& s = session();
  size_t at = 0;
  while (at + 8 <= s.size()) {
    const uint32_t length = bw::platform::LoadBE32(s.data() + at + 4);
    if (length < 8 || at + length > s.size()) break;
    records.push_back({int16_t(bw::platform::LoadBE16(s.data() + at)),
                       std::vector<uint8_t>(s.begin() + long(at), s.begin() + long(at + length))});
    at += length;
  }
  return records;
}

// The session as script text, one line per record or point.
std::vector<std::string> SessionText() {
  std::vector<std::string> lines;
  for (const SessionRecord& r : Records()) {
    // A brush built at the click records its "build" parameter first.
    if (r.type == kRecordParameter) continue;
    if (r.type == kRecordStrokeStart) {
      lines.push_back("stroke_start");
    } else if (r.type == kRecordStrokeEnd) {
      lines.push_back("stroke_end");
    } else if (!bwtest::PrintScriptRecords(r.bytes, &lines)) {
      lines.push_back("?");
    }
  }
  return lines;
}

std::vector<stroke_point> SessionPoints() {
  std::vector<stroke_point> points;
  for (const SessionRecord& r : Records())
    decode_stroke_points(r.bytes.data(), r.bytes.size(), &points);
  return points;
}

// A tablet that hands out queued samples.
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
  std::deque<TVXTabletSample> queue;
};

class BrushToolTest : public tooltest::ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    session().clear();
    install_document_services();
    install_brushengine_services();
    install_tools_services();
    register_tool_script_commands();
    DocumentScriptServices script;
    script.write_script_field = &AppendField;
    script.record_simple_command = [](int16_t type) {
      uint8_t header[8] = {};
      bw::platform::StoreBE16(header, uint16_t(type));
      bw::platform::StoreBE32(header + 4, 8);
      session().insert(session().end(), header, header + 8);
    };
    bw::seams::install(script);
    // Activated first: publishing the variant's controls sets some of its
    // values.
    GetToolManager().SelectTool(kBrushTool);
    engine_host_variables& h = engine_host_store();
    brush_variant& v = h.variant;
    v.pen_type = kPenOpacity;
    v.opacity = 1.0f;
    v.grain = 1.0f;
    v.max_grain = 1.0f;
    v.resat = 1.0f;
    v.thinness = 1.0f;
    v.radius = 3.0f;
    v.min_radius_fraction = 1.0f;
    v.advance = 0.1f;
    v.boost = 1.0f;
    h.current_colour = 0x00FF0000;
    h.dab.dab_colour = 0x00FF0000;
    h.dab.z_drawing_mask = 1;
    h.stroke_plane_flag = 1;
    pens_.InstallIn(h);
    ASSERT_TRUE(alloc_dab_thread_state());
    // The brush is built: the click goes straight to the stroke.
    take_dab_build_snapshot();
  }
  void TearDown() override {
    set_stroke_input_tablet(nullptr);
    reset_tool_manager_for_tests();
    reset_dab_stamp_for_tests();
    reset_brushengine_for_tests();
    ToolFixture::TearDown();
  }
  static brush_variant& Variant() { return engine_host_store().variant; }

  // A document shown at 100 % with its top left corner at the view's.
  canvas* Document(int width, int height) {
    canvas* c = ToolFixture::Document(width, height);
    if (c == nullptr) return nullptr;
    c->view_scale = 65536;
    c->view_matrix[0] = c->view_matrix[3] = 65536;
    c->view_matrix[1] = c->view_matrix[2] = 0;
    c->picture_centre = LongPoint{0, 0};
    c->view_origin = LongPoint{0, 0};
    set_canvas_view_transform(c);
    return c;
  }

  // A drag of `moves` one-pixel steps to the right from (v, h).
  std::vector<DocEventPosition> Drag(int32_t v, int32_t h, int moves, int32_t dv = 0,
                                     int32_t dh = 1) {
    std::vector<DocEventPosition> points{{v, h}};
    for (int i = 1; i <= moves; ++i) points.push_back({v + dv * i, h + dh * i});
    return points;
  }

  enginetest::OneRoundPenTable pens_;
};

TEST_F(BrushToolTest, LiveStrokeIsPaintedAndRecorded) {
  canvas* document = Document(96, 48);
  ASSERT_NE(document, nullptr);
  const uint64_t blank = PixelHash(document);
  Click(document, Drag(20, 20, 45));

  const std::vector<std::string> text = SessionText();
  ASSERT_GE(text.size(), 3u);
  EXPECT_EQ(text.front(), "stroke_start");
  EXPECT_EQ(text.back(), "stroke_end");
  for (size_t i = 1; i + 1 < text.size(); ++i) EXPECT_EQ(text[i].rfind("pnt", 0), 0u) << text[i];
  // The points run from the click to the last sample, left to right.
  const std::vector<stroke_point> points = SessionPoints();
  ASSERT_EQ(points.size(), text.size() - 2);
  EXPECT_EQ(points.front().x, 20 * 65536);
  EXPECT_EQ(points.back().x, 65 * 65536);
  for (const stroke_point& p : points) EXPECT_EQ(p.y, 20 * 65536);
  EXPECT_NE(PixelHash(document), blank);
  EXPECT_TRUE(paint_stroke_state().finished);
  EXPECT_TRUE(paint_stroke_state().undo_pushed);
  EXPECT_FALSE(brush_stroke_state().stroke_running);
}

TEST_F(BrushToolTest, StillClickEndsWithItsEndPoint) {
  canvas* document = Document(64, 48);
  Click(document, {{10, 30}});
  const std::vector<std::string> text = SessionText();
  ASSERT_EQ(text.size(), 4u);
  EXPECT_EQ(text.front(), "stroke_start");
  EXPECT_EQ(text.back(), "stroke_end");
  const std::vector<stroke_point> points = SessionPoints();
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[1].x, points[0].x);
  EXPECT_EQ(points[1].y, points[0].y);
}

TEST_F(BrushToolTest, RefusedEndPointStillFinishesTheStroke) {
  canvas* document = Document(64, 48);
  // Align to path (shift+option) along a straight path under the drag, which
  // answers every point of the stroke but the last (it is gone by the time
  // the pen is lifted): the points are counted on a first stroke, and the
  // last is refused on a second.
  static int answers = 0, limit = 0;
  answers = 0;
  limit = 1 << 30;
  ToolShapeServices paths;
  paths.path_under_point = [](const LongPoint&) -> const void* { return &answers; };
  paths.path_in_document = [](const void*) { return true; };
  paths.path_hit = [](const void*, const LongPoint&) { return true; };
  paths.path_anchors = [](const void*, AlignmentPath* out) {
    if (++answers > limit) return false;
    const LongPoint from{0, 20 << 16}, to{64 << 16, 20 << 16};
    out->anchors = {PathAnchor{from, from, from}, PathAnchor{to, to, to}};
    out->open = true;
    return true;
  };
  paths.snap_tolerance = [] { return int32_t(8 << 16); };
  bw::seams::install(paths);
  Click(document, Drag(20, 10, 12), kModifierShift | kModifierOption);
  ASSERT_GT(answers, 2);
  limit = answers - 1;
  answers = 0;
  session().clear();
  Click(document, Drag(20, 10, 12), kModifierShift | kModifierOption);
  EXPECT_EQ(answers, limit + 1);
  bw::seams::install(ToolShapeServices{});
  const std::vector<std::string> text = SessionText();
  ASSERT_GE(text.size(), 3u);
  EXPECT_EQ(text.front(), "stroke_start");
  EXPECT_EQ(text.back(), "stroke_end");
  EXPECT_TRUE(paint_stroke_state().finished);
  EXPECT_TRUE(paint_stroke_state().undo_pushed);
  EXPECT_FALSE(point_filter_state().started);
}

TEST_F(BrushToolTest, ShiftConstrainsToTheSnappedLine) {
  canvas* document = Document(96, 96);
  // Inside 10 view pixels nothing is emitted but the end point (the start).
  Click(document, Drag(50, 50, 3, -2, 2), kModifierShift);
  std::vector<stroke_point> points = SessionPoints();
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[1].x, 50 * 65536);
  EXPECT_EQ(points[1].y, 50 * 65536);

  // (+30, -10): horizontal; every point keeps the start's y.
  session().clear();
  Click(document, Drag(50, 20, 10, -1, 3), kModifierShift);
  points = SessionPoints();
  ASSERT_GE(points.size(), 3u);
  for (const stroke_point& p : points) EXPECT_EQ(p.y, 50 * 65536);
  EXPECT_GT(points.back().x, 40 * 65536);

  // (+10, -30): vertical; every point keeps the start's x.
  session().clear();
  Click(document, Drag(80, 30, 10, -3, 1), kModifierShift);
  points = SessionPoints();
  ASSERT_GE(points.size(), 3u);
  for (const stroke_point& p : points) EXPECT_EQ(p.x, 30 * 65536);
  EXPECT_LT(points.back().y, 60 * 65536);
}

TEST_F(BrushToolTest, TabletPacketsAreSubsampledFourToASample) {
  canvas* document = Document(96, 48);
  QueueTablet tablet;
  set_stroke_input_tablet(&tablet);
  // A linear pressure curve: raw level 819 of 4095 is 0.2.
  get_stroke_input().pressure_scale = 65536;
  get_stroke_input().pressure_power = 65536;
  auto packet = [](int32_t x, int32_t raw_pressure, uint32_t ticks) {
    TVXTabletSample s;
    s.device = kTabletDeviceTablet;
    s.buttonDown = true;
    s.x = x;
    s.y = 20;
    s.eventTicks = ticks;
    s.pressureValid = true;
    s.pressure = uint16_t(raw_pressure);
    return s;
  };
  // Each pressure differs, so the point filter merges nothing.
  const int32_t levels[] = {0, 819, 1638, 2457};
  for (int i = 0; i < 4; ++i) tablet.queue.push_back(packet(10 + 10 * i, levels[i], 100 + i));
  DocEventContext down = Event(document, 20, 10);
  CTool* tool = get_current_tool_object();
  tool->MouseDown(down);
  ASSERT_EQ(tool->tracking, 1);
  // The first packet was the stroke's first sample; three more fill the
  // ring and give the span between the second and third.
  tool->MouseDrag(Event(document, 20, 40));
  // A stationary packet adds nothing.
  tablet.queue.push_back(packet(40, 2457, 104));
  tool->MouseDrag(Event(document, 20, 40));
  tool->MouseUp(Event(document, 20, 40));
  EXPECT_EQ(SessionText().back(), "stroke_end");
  // The first sample, four points on the span, and the end point.
  const std::vector<stroke_point> points = SessionPoints();
  ASSERT_EQ(points.size(), 6u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(points[1 + i].x, int32_t((20 + 2.5 * i) * 65536)) << i;
    EXPECT_EQ(points[1 + i].time, 101 + (i >= 2 ? 1 : 0)) << i;
  }
  // 13107 (0.2), kept to a byte by the packed record.
  EXPECT_EQ(points[1].pressure >> 8, 13107 >> 8);
  EXPECT_EQ(points[5].x, 40 * 65536);
}

TEST_F(BrushToolTest, RefusalsShowTheirAlerts) {
  canvas* document = Document(64, 48);
  layer* l = new layer();
  document->current_floater = l;
  l->flags |= kFloaterLocked;
  Click(document, {{10, 10}, {10, 20}});
  l->flags &= ~kFloaterLocked;
  l->kind = kFloaterGroup;
  Click(document, {{10, 10}, {10, 20}});
  document->current_floater = nullptr;
  Variant().clone_sample = 1;
  Click(document, {{10, 10}, {10, 20}});
  EXPECT_EQ(record().alerts, (std::vector<int16_t>{kAlertPaintTargetLocked, kAlertPaintOnGroup,
                                                   kAlertNoCloneSource}));
  EXPECT_TRUE(SessionText().empty());
  release_picture(l);
}

TEST_F(BrushToolTest, EraserOnLiquidInkPaintsWithTheLiquidInkEraser) {
  canvas* document = Document(64, 48);
  layer* l = new layer();
  l->kind = kFloaterLiquidInk;
  document->current_floater = l;
  Variant().dab_type = 4;  // the eraser
  CTool* tool = get_current_tool_object();
  tool->MouseDown(Event(document, 10, 10));
  EXPECT_EQ(Variant().dab_type, 14);
  tool->MouseUp(Event(document, 10, 10));
  EXPECT_EQ(Variant().dab_type, 4);
  document->current_floater = nullptr;
  release_picture(l);
}

TEST_F(BrushToolTest, CommandClickPaintsNothing) {
  canvas* document = Document(64, 48);
  // The layer adjuster picks the layer under a Command click.
  layer* l = new_layer_for_rect(document, QDRect{0, 0, 30, 30}, 0);
  l->bounds = QDRect{0, 0, 30, 30};
  append_child(document, l);
  int adjuster_clicks = 0;
  Click(document, Drag(10, 10, 5), kModifierCommand);
  if (document->current_floater == l) ++adjuster_clicks;
  document->current_floater = nullptr;
  Click(document, Drag(10, 10, 5), kModifierCommand | kModifierOption);  // sizing
  if (document->current_floater != nullptr) ++adjuster_clicks;
  EXPECT_EQ(adjuster_clicks, 1);
  EXPECT_TRUE(SessionText().empty());
}

TEST_F(BrushToolTest, CommandOptionDragSizesTheBrushAndPaintsNothing) {
  canvas* document = Document(64, 48);
  ASSERT_NE(document, nullptr);
  const uint64_t before = PixelHash(document);
  // The size circle follows the pointer from the click at (10, 10) to a
  // release 10 pixels away: the brush takes that radius.
  for (uint32_t kind : {bw::platform::kMouseDragged, bw::platform::kMouseUp}) {
    bw::platform::PointerEvent e;
    e.kind = kind;
    e.hasLocation = true;
    e.h = 16;
    e.v = 18;
    bw::platform::PostPointerEvent(e);
  }
  Click(document, {{10, 10}}, kModifierCommand | kModifierOption);
  EXPECT_NEAR(Variant().radius, 10.0f, 0.001f);
  EXPECT_EQ(PixelHash(document), before);
  EXPECT_FALSE(paint_stroke_state().in_progress);
  bw::platform::reset_pointer_events_for_tests();
}

TEST_F(BrushToolTest, StraightLinesPaintTwoPointSegments) {
  canvas* document = Document(160, 48);
  set_brush_draw_style(true);
  Click(document, {{10, 10}});
  EXPECT_TRUE(brush_stroke_state().anchor_set);
  EXPECT_TRUE(SessionText().empty());
  Click(document, {{10, 110}});
  const std::vector<stroke_point> points = SessionPoints();
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].time, 1000);
  EXPECT_EQ(points[0].pressure, 65536);
  EXPECT_EQ(points[0].x, 10 * 65536);
  EXPECT_EQ(points[1].time, 1101);
  EXPECT_EQ(points[1].x, 110 * 65536);
  EXPECT_EQ(SessionText().back(), "stroke_end");
  EXPECT_EQ(brush_stroke_state().anchor.x, 110 * 65536);

  // Escape does nothing; Return ends the polyline and its marker.
  static std::vector<QDRect> invalidated;
  invalidated.clear();
  view_invalidated.connect([](EditArea*, const QDRect* r, bool) { invalidated.push_back(*r); });
  CTool* tool = get_current_tool_object();
  EXPECT_FALSE(tool->HandleEscapeKey());
  EXPECT_TRUE(brush_stroke_state().anchor_set);
  EXPECT_TRUE(tool->HandleEnterKey());
  EXPECT_FALSE(brush_stroke_state().anchor_set);
  ASSERT_EQ(invalidated.size(), 1u);
  EXPECT_EQ(invalidated[0].top, 4);
  EXPECT_EQ(invalidated[0].left, 104);
  EXPECT_EQ(invalidated[0].bottom, 17);
  EXPECT_EQ(invalidated[0].right, 117);
  EXPECT_FALSE(tool->HandleEnterKey());

  // A shift rubber band with offset (40, -10) is horizontal.
  session().clear();
  Click(document, {{30, 20}});
  Click(document, {{30, 20}, {20, 60}}, kModifierShift);
  const std::vector<stroke_point> band = SessionPoints();
  ASSERT_EQ(band.size(), 2u);
  EXPECT_EQ(band[1].y, 30 * 65536);
  EXPECT_EQ(band[1].x, 60 * 65536);
}

// With the grid shown and snapping on, both ends of a straight line land on
// the grid (spacing 12: 10 -> 12, 110 -> 108).
TEST_F(BrushToolTest, StraightLinesSnapToTheGrid) {
  canvas* document = Document(160, 48);
  set_brush_draw_style(true);
  grid_settings().shown = 1;
  Click(document, {{10, 10}});
  EXPECT_EQ(brush_stroke_state().anchor.x, 12 * 65536);
  EXPECT_EQ(brush_stroke_state().anchor.y, 12 * 65536);
  Click(document, {{10, 110}});
  const std::vector<stroke_point> points = SessionPoints();
  grid_settings() = GridSettings{};
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].x, 12 * 65536);
  EXPECT_EQ(points[0].y, 12 * 65536);
  EXPECT_EQ(points[1].x, 108 * 65536);
  EXPECT_EQ(points[1].y, 12 * 65536);
  EXPECT_EQ(points[1].time, 1000 + 1 + 96);
}

// With the guides shown and snapping on, both ends of a straight line land
// on a guide within 6 view pixels; the grid, while it snaps, comes first.
TEST_F(BrushToolTest, StraightLinesSnapToTheGuidesUnlessTheGridSnaps) {
  canvas* document = Document(160, 48);
  ASSERT_NE(document->guides, nullptr);
  set_brush_draw_style(true);
  document->guides->shown = 1;
  document->guides->snap = 1;
  ASSERT_NE(add_guide(document, 14 << 16, true), nullptr);
  ASSERT_NE(add_guide(document, int32_t(8.5 * 65536), false), nullptr);
  Click(document, {{10, 10}});
  EXPECT_EQ(brush_stroke_state().anchor.x, 14 * 65536);
  EXPECT_EQ(brush_stroke_state().anchor.y, int32_t(8.5 * 65536));
  Click(document, {{10, 110}});
  std::vector<stroke_point> points = SessionPoints();
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].x, 14 * 65536);
  EXPECT_EQ(points[1].x, 110 * 65536);  // no guide near
  EXPECT_EQ(points[1].y, int32_t(8.5 * 65536));

  // A new polyline with the grid shown too.
  ASSERT_TRUE(get_current_tool_object()->HandleEnterKey());
  session().clear();
  grid_settings().shown = 1;
  Click(document, {{10, 10}});
  Click(document, {{10, 110}});
  points = SessionPoints();
  grid_settings() = GridSettings{};
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].x, 12 * 65536);
  EXPECT_EQ(points[0].y, 12 * 65536);
  EXPECT_EQ(points[1].x, 108 * 65536);
}

TEST_F(BrushToolTest, ClonePointsArePickedAndDragged) {
  // The auto-painting presets (on in the shipped configuration) take the
  // clone-point clicks for painting.
  bwtest::SwitchEveryFeatureOff();
  canvas* document = Document(64, 48);
  Variant().clone_sample = 1;
  engine_host_variables& h = engine_host_store();
  h.clone_mode = 2;
  h.clone_active = 0;
  h.clone_source_points_h[0] = 10;
  h.clone_source_points_v[0] = 10;
  h.clone_source_points_h[1] = 30;
  h.clone_source_points_v[1] = 10;
  Click(document, {{12, 28}, {20, 40}}, kModifierOption);
  EXPECT_EQ(h.clone_source_points_h[1], 40);
  EXPECT_EQ(h.clone_source_points_v[1], 20);
  EXPECT_EQ(h.clone_source_points_h[0], 10);
  EXPECT_FALSE(brush_stroke_state().source_dragged);
  EXPECT_TRUE(SessionText().empty());

  // The view of the clone source shows its source points.
  struct Recorder : bw::platform::OutlineOverlay {
    void Show(void*, const bw::platform::OverlayRect&,
              const bw::platform::OverlayOutline& outline) override {
      shown.push_back(outline);
    }
    void Clear(void*) override {}
    std::vector<bw::platform::OverlayOutline> shown;
  } recorder;
  bw::platform::SetOutlineOverlay(&recorder);
  static canvas* source_document = nullptr;
  source_document = document;
  h.clone_source = document;
  EditArea area;
  area.window = &source_document;
  area.document = source_document;
  get_current_tool_object()->DrawOverlay(&area);
  bw::platform::SetOutlineOverlay(nullptr);
  h.clone_source = nullptr;
  ASSERT_EQ(recorder.shown.size(), 1u);
  EXPECT_EQ(recorder.shown[0].points,
            (std::vector<bw::platform::OverlayPoint>{{10, 10}, {40, 20}}));
}

TEST_F(BrushToolTest, RecordedStrokeIsPlayedBackWhereTheUserClicks) {
  canvas* document = Document(96, 64);
  ASSERT_NE(document, nullptr);
  ASSERT_TRUE(alloc_point_list());
  record_stroke_command();
  Click(document, Drag(10, 10, 20));
  EXPECT_FALSE(record_next_stroke_on());
  ASSERT_GT(captured_point_list().count, 2);

  toggle_playback_stroke_command();
  session().clear();
  auto red = [document](int v, int h) {
    return (GetPicturePixel(document->colour_plane.GetPicture(), int16_t(v), int16_t(h)) &
            0xFFFFFFu) == 0xFF0000u;
  };
  ASSERT_FALSE(red(40, 60));
  Click(document, {{40, 60}});
  // The 20-pixel stroke is painted again, centred on the click, and the
  // click is recorded instead of a stroke.
  EXPECT_TRUE(red(40, 55));
  EXPECT_TRUE(red(40, 65));
  EXPECT_FALSE(red(40, 80));
  EXPECT_FALSE(brush_stroke_state().stroke_running);
  const std::vector<std::string> text = SessionText();
  ASSERT_EQ(text.size(), 1u);
  EXPECT_EQ(text[0], "stroke_playback x   60.00000 y   40.00000 centered");
  reset_stroke_modes_for_tests();
  reset_captured_stroke_for_tests();
}

}  // namespace brushtooltest
