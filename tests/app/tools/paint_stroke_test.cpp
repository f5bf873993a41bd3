#include "app/tools/PaintStroke.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "BrushEngine/brushengine_wiring.h"
#include "BrushEngine/dabs/DabMethodTable.h"
#include "BrushEngine/dabs/DabStamp.h"
#include "BrushEngine/dabs/Nozzles.h"
#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/dabs/RowProcs.h"
#include "BrushEngine/dabs/WetPaint.h"
#include "BrushEngine/host/EngineAlerts.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/host/PenTypes.h"
#include "BrushEngine/merge/ColourMerges.h"
#include "BrushEngine/merge/MergeProcs.h"
#include "BrushEngine/pen_fixture.h"
#include "app/brushes/BrushControls.h"
#include "app/document/compositing/WetDepthRows.h"
#include "app/document/document_wiring.h"
#include "app/document/layers/LayerSwitches.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Floater.h"
#include "app/document/model/LayerThumbnailCache.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/FrisketGeometry.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/ServiceSeams.h"
#include "app/tools/BrushToolSeams.h"
#include "app/tools/CapturedStroke.h"
#include "app/tools/StrokeLibrary.h"
#include "app/tools/StrokeModes.h"
#include "app/tools/StrokePlayback.h"
#include "app/tools/StrokeScriptRecords.h"
#include "app/tools/StrokeSelection.h"
#include "app/tools/ToolAlerts.h"
#include "app/tools/ToolHostSeams.h"
#include "app/tools/ToolMaterialSeams.h"
#include "app/wetmedia/ImpastoMap.h"
#include "app/wetmedia/WaterColorDisplay.h"
#include "app/wetmedia/WaterColorLayer.h"
#include "platform/os/clock.h"
#include "platform/os/endian.h"
#include "platform/toolbox/events.h"
#include "rip/PackedDensity.h"
#include "rip/PicDB.h"
#include "rip/Random.h"
#include "tool_fixture.h"

using namespace bw::scriptcore;

namespace {

using namespace Quarn::Brushwerk::Tools;

std::vector<uint32_t>& refresh_ticks() {
  static std::vector<uint32_t> ticks;
  return ticks;
}
QDRect& last_refresh_rect() {
  static QDRect r;
  return r;
}
void note_refresh(const QDRect* r) {
  refresh_ticks().push_back(bw::platform::TickCount());
  if (r != nullptr) last_refresh_rect() = *r;
}
int& cancel_queries() {
  static int n = 0;
  return n;
}

class PaintStrokeTest : public tooltest::ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    reset_paint_stroke_for_tests();
    refresh_ticks().clear();
    cancel_queries() = 0;
    stroke_rect_painted.connect(&note_refresh);
    bw::platform::SetVirtualTickCount(0);
  }
  void TearDown() override {
    bw::platform::ClearVirtualTickCount();
    reset_paint_stroke_for_tests();
    ToolFixture::TearDown();
  }
};

TEST_F(PaintStrokeTest, RefreshesOnlyAfterMoreThanOneTick) {
  PaintStrokeState& s = paint_stroke_state();
  s.live_display = true;
  s.last_refresh = 0;
  const QDRect dab{10, 10, 20, 20};
  for (uint32_t tick : {1u, 1u, 2u, 2u, 3u, 4u}) {
    bw::platform::SetVirtualTickCount(tick);
    stroke_dab_plotted(dab, false);
  }
  EXPECT_EQ(refresh_ticks(), (std::vector<uint32_t>{2, 4}));
  // A forced report refreshes at once; the stroke rectangle holds every dab.
  stroke_dab_plotted(QDRect{30, 5, 40, 12}, true);
  EXPECT_EQ(refresh_ticks().size(), 3u);
  EXPECT_EQ(s.stroke.top, 10);
  EXPECT_EQ(s.stroke.left, 5);
  EXPECT_EQ(s.stroke.bottom, 40);
  EXPECT_EQ(s.stroke.right, 20);
}

// Paint the rule held back is shown by the next dab the rule allows to
// refresh, or, when none comes, by the event loop's timer a tick after the
// rule allows it; never after the stroke.
TEST_F(PaintStrokeTest, PaintHeldBackIsShownByTheNextDabOrATickLater) {
  PaintStrokeState& s = paint_stroke_state();
  s.live_display = s.in_progress = true;
  s.last_refresh = 0;
  const size_t timers = bw::platform::pending_event_loop_timer_count();
  bw::platform::SetVirtualTickCount(1);
  stroke_dab_plotted(QDRect{10, 10, 20, 20}, false);
  EXPECT_TRUE(refresh_ticks().empty());
  EXPECT_EQ(bw::platform::ticks_until_next_event_loop_timer(), 2u) << "due at tick 3";
  bw::platform::SetVirtualTickCount(2);
  bw::platform::fire_due_event_loop_timers();
  EXPECT_TRUE(refresh_ticks().empty());
  // The next dab the rule allows refreshes at once, with what was held
  // back, and leaves the timer nothing to show.
  stroke_dab_plotted(QDRect{30, 10, 40, 20}, false);
  EXPECT_EQ(refresh_ticks(), (std::vector<uint32_t>{2}));
  bw::platform::SetVirtualTickCount(3);
  bw::platform::fire_due_event_loop_timers();
  EXPECT_EQ(refresh_ticks(), (std::vector<uint32_t>{2}));
  // A pen that stopped: its paint shows by the timer.
  stroke_dab_plotted(QDRect{10, 10, 20, 20}, false);
  bw::platform::SetVirtualTickCount(4);
  bw::platform::fire_due_event_loop_timers();
  EXPECT_EQ(refresh_ticks(), (std::vector<uint32_t>{2}));
  bw::platform::SetVirtualTickCount(5);
  bw::platform::fire_due_event_loop_timers();
  EXPECT_EQ(refresh_ticks(), (std::vector<uint32_t>{2, 5}));
  // A stroke that ends first shows its paint at its end, not again later.
  bw::platform::SetVirtualTickCount(6);
  stroke_dab_plotted(QDRect{10, 10, 20, 20}, false);
  s.in_progress = false;
  bw::platform::SetVirtualTickCount(8);
  bw::platform::fire_due_event_loop_timers();
  EXPECT_EQ(refresh_ticks().size(), 2u);
  EXPECT_EQ(bw::platform::pending_event_loop_timer_count(), timers);
}

// A stroke loop that holds the refresh over the samples it takes at once
// shows every dab of them in the one refresh the rule allows, at its
// release, not the first dab now and the others two ticks later.
TEST_F(PaintStrokeTest, AHeldRefreshShowsEveryDabOfTheSamplesAtItsRelease) {
  PaintStrokeState& s = paint_stroke_state();
  s.live_display = s.in_progress = true;
  s.last_refresh = 0;
  bw::platform::SetVirtualTickCount(2);
  hold_stroke_refresh();
  stroke_dab_plotted(QDRect{10, 10, 20, 20}, false);
  stroke_dab_plotted(QDRect{10, 30, 20, 40}, false);
  EXPECT_TRUE(refresh_ticks().empty());
  release_stroke_refresh();
  ASSERT_EQ(refresh_ticks(), (std::vector<uint32_t>{2}));
  EXPECT_EQ(last_refresh_rect().left, 10);
  EXPECT_EQ(last_refresh_rect().right, 40) << "the second dab was left for later";
  // Held again within the rule's two ticks: nothing falls due, and the
  // release shows nothing.
  hold_stroke_refresh();
  stroke_dab_plotted(QDRect{50, 10, 60, 20}, false);
  release_stroke_refresh();
  EXPECT_EQ(refresh_ticks().size(), 1u);
  // A forced report is never held.
  hold_stroke_refresh();
  stroke_dab_plotted(QDRect{50, 10, 60, 20}, true);
  EXPECT_EQ(refresh_ticks().size(), 2u);
  release_stroke_refresh();
  EXPECT_EQ(refresh_ticks().size(), 2u);
}

TEST_F(PaintStrokeTest, CancelIsAskedAtMostEvery15Ticks) {
  bw::seams::install(ServicesShellServices{[] {
    ++cancel_queries();
    return false;
  }});
  for (uint32_t tick = 0; tick < 150; ++tick) {
    bw::platform::SetVirtualTickCount(tick);
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(stroke_cancelled());
  }
  EXPECT_EQ(cancel_queries(), 10);
  // A clock that went back asks again.
  bw::platform::SetVirtualTickCount(3);
  stroke_cancelled();
  EXPECT_EQ(cancel_queries(), 11);
}

TEST_F(PaintStrokeTest, TargetIsTheCanvasTheLayerOrNothing) {
  EXPECT_FALSE(resolve_stroke_target());  // no document
  EXPECT_TRUE(paint_target_locked());
  canvas* document = Document(64, 48);
  ASSERT_NE(document, nullptr);
  EXPECT_TRUE(resolve_stroke_target());
  EXPECT_EQ(paint_stroke_state().target, document);
  EXPECT_EQ(engine_host_store().stroke_canvas, document);
  EXPECT_EQ(current_paint_target(), document);
  EXPECT_FALSE(paint_target_locked());

  // A locked layer stays the target, but the stroke may not start.
  layer* l = new layer();
  document->current_floater = l;
  l->flags |= kFloaterLocked;
  EXPECT_FALSE(resolve_stroke_target());
  EXPECT_EQ(paint_stroke_state().target, l);
  EXPECT_TRUE(paint_target_locked());
  l->flags &= ~kFloaterLocked;
  EXPECT_TRUE(resolve_stroke_target());
  EXPECT_EQ(engine_host_store().stroke_layer, l);
  EXPECT_EQ(current_paint_target(), l);
  document->current_floater = nullptr;
  release_picture(l);
}

// A stroke painted end to end: the first point, further points and the
// finish through the engine's classic stroke, dab placing and stamping, onto
// the document's canvas, with its undo entry.
constexpr EnginePixel kRed = 0x00FF0000;

void PaintCovered(merge_run* run, dab_state* state) {
  auto* pixels = reinterpret_cast<uint32_t*>(run->destination);
  for (int i = 0; i < run->count; ++i)
    if (run->coverage[i] != 0)
      pixels[i] = (pixels[i] & 0xFF000000u) | (state->dab_colour & 0xFFFFFFu);
}

class PaintedStrokeTest : public PaintStrokeTest {
 protected:
  void SetUp() override {
    PaintStrokeTest::SetUp();
    install_document_services();
    install_brushengine_services();
    // The engine's tables were installed afresh: the tools' callbacks again.
    install_tools_services();
    stroke_rect_painted.connect(&note_refresh);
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
    h.current_colour = kRed;
    h.dab.dab_colour = kRed;
    h.dab.z_drawing_mask = 1;
    h.dab_proc = stamp_dab_on_layer;
    h.stroke_plane_flag = 1;
    pens_.InstallIn(h);
    ASSERT_TRUE(alloc_dab_thread_state());
    engine_state().row_proc = row_proc_plain;
    engine_state().merge_proc = PaintCovered;
    // The brush is built: a played stroke start goes straight to the stroke.
    take_dab_build_snapshot();
  }
  void TearDown() override {
    reset_dab_stamp_for_tests();
    reset_brushengine_for_tests();
    PaintStrokeTest::TearDown();
  }
  static stroke_point At(double x, double y, int32_t time) {
    stroke_point p;
    p.x = int32_t(x * 65536);
    p.y = int32_t(y * 65536);
    p.time = time;
    p.pressure = 65536;
    return p;
  }

  enginetest::OneRoundPenTable pens_;
};

TEST_F(PaintedStrokeTest, StrokePaintsTheCanvasAlongItsPoints) {
  canvas* document = Document(80, 40);
  ASSERT_NE(document, nullptr);
  auto pixel = [document](int x, int y) {
    return GetPicturePixel(document->colour_plane.GetPicture(), int16_t(y), int16_t(x)) & 0xFFFFFFu;
  };
  ASSERT_EQ(pixel(30, 20), 0xFFFFFFu);

  ASSERT_TRUE(play_first_point(At(10, 20, 0)));
  for (int i = 1; i <= 5; ++i) {
    bw::platform::SetVirtualTickCount(uint32_t(i));
    play_next_point(At(10 + 10 * i, 20, i));
  }
  finish_paint_stroke();

  for (int x = 10; x <= 60; x += 5) EXPECT_EQ(pixel(x, 20), kRed) << x;
  EXPECT_EQ(pixel(30, 30), 0xFFFFFFu);
  EXPECT_EQ(pixel(70, 20), 0xFFFFFFu);
  EXPECT_TRUE(paint_stroke_state().undo_pushed);
  EXPECT_FALSE(paint_stroke_state().stroke_empty);
  // Refreshed while painting at most every second tick, and at the finish.
  ASSERT_FALSE(refresh_ticks().empty());
  EXPECT_LE(refresh_ticks().size(), 4u);
}

// A point whose dabs take many ticks (a fast pen, a small spacing) shows
// its paint while it paints, at the rule's rate, not only at the next
// point: the clock that judges its rectangles is read again every few.
TEST_F(PaintedStrokeTest, ALongPointShowsItsPaintWhileItPaints) {
  ASSERT_NE(Document(200, 40), nullptr);
  static uint32_t tick;
  static int rects;
  static void (*plotted)(const QDRect*, bool, bool);
  tick = 0;
  rects = 0;
  engine_host_callbacks& cb = engine_state().callbacks;
  plotted = cb.accumulate_stroke_rect;
  ASSERT_NE(plotted, nullptr);
  ASSERT_TRUE(play_first_point(At(10, 20, 0)));
  // Each rectangle takes a tick to paint.
  cb.accumulate_stroke_rect = [](const QDRect* r, bool flag, bool final_rect) {
    ++rects;
    bw::platform::SetVirtualTickCount(++tick);
    plotted(r, flag, final_rect);
  };
  refresh_ticks().clear();
  play_next_point(At(190, 20, 1));
  cb.accumulate_stroke_rect = plotted;
  ASSERT_GE(rects, 30);
  // At most a tick or two more apart than a fresh reading of each would
  // allow (a refresh every second tick).
  ASSERT_GE(refresh_ticks().size(), size_t(rects / 6));
  for (size_t i = 1; i < refresh_ticks().size(); ++i)
    EXPECT_LE(refresh_ticks()[i] - refresh_ticks()[i - 1], 6u) << i;
  finish_paint_stroke();
}

// A stroke on a layer of a document already marked changed (the layer's
// making marked it) drops the thumbnail the lists made of the layer before:
// the dabs tell a document of its change only once.
TEST_F(PaintedStrokeTest, AStrokeOnALayerDropsItsThumbnail) {
  canvas* document = Document(80, 40);
  ASSERT_NE(document, nullptr);
  LayerThumbnailCache* cache = thumbnail_cache_of(document);
  ASSERT_NE(cache, nullptr);
  layer* l = new_layer(40, 80, 0xFF000000u);
  ASSERT_NE(l, nullptr);
  l->bounds = {0, 0, 40, 80};
  append_child(document, l);
  l->selected = 1;
  document->current_floater = l;
  MarkDocumentChanged(document, true);
  ASSERT_NE(cache->GetThumbnail(l, 32), nullptr);
  ASSERT_FALSE(cache->IsMissing(l, 32));

  ASSERT_TRUE(resolve_stroke_target());
  ASSERT_TRUE(play_first_point(At(10, 20, 0)));
  for (int i = 1; i <= 3; ++i) play_next_point(At(10 + 10 * i, 20, i));
  finish_paint_stroke();
  EXPECT_TRUE(cache->IsMissing(l, 32));
  EXPECT_TRUE(DocumentIsChanged(document));
  document->current_floater = nullptr;
}

// The engine reports a failure at every dab it cannot paint as asked; the
// stroke tells it once, as it ends, and the next stroke again.
TEST_F(PaintedStrokeTest, AFailureAtEveryDabIsToldOncePerStroke) {
  ASSERT_NE(Document(80, 40), nullptr);
  static int dabs = 0;
  dabs = 0;
  engine_host_store().dab_proc = [](const pen_image* pen, uint32_t position, const QDRect* clip,
                                    PaintTarget* target, dab_state* state) {
    ++dabs;
    if (auto show = engine_state().callbacks.show_alert) show(kAlertSourceRectTooLarge);
    stamp_dab_on_layer(pen, position, clip, target, state);
  };
  for (size_t stroke = 1; stroke <= 2; ++stroke) {
    SCOPED_TRACE(stroke);
    ASSERT_TRUE(play_first_point(At(10, 20, 0)));
    for (int i = 1; i <= 5; ++i) play_next_point(At(10 + 10 * i, 20, i));
    EXPECT_EQ(record().alerts.size(), stroke - 1);  // nothing while it paints
    finish_paint_stroke();
    EXPECT_EQ(record().alerts, std::vector<int16_t>(stroke, kAlertSourceRectTooLarge));
  }
  EXPECT_GT(dabs, 4);
}

TEST_F(PaintedStrokeTest, PlayedRecordsPaintTheStroke) {
  canvas* document = Document(80, 40);
  ASSERT_NE(document, nullptr);
  std::vector<stroke_point> points;
  for (int i = 0; i <= 25; ++i) points.push_back(At(10 + 2 * i, 12, i));
  auto header_only = [](int16_t type) {
    std::vector<uint8_t> r(8, 0);
    bw::platform::StoreBE16(r.data(), uint16_t(type));
    bw::platform::StoreBE32(r.data() + 4, 8);
    return r;
  };
  const std::vector<uint8_t> start = header_only(kRecordStrokeStart);
  const std::vector<uint8_t> first = encode_stroke_points(points.data(), 20);
  const std::vector<uint8_t> rest = encode_stroke_points(points.data() + 20, 6);
  const std::vector<uint8_t> end = header_only(kRecordStrokeEnd);
  StrokePlaybackContext context;
  for (const auto* r : {&start, &first, &rest, &end})
    ASSERT_TRUE(play_stroke_record(r->data(), r->size(), &context));
  EXPECT_FALSE(context.stroke_open);
  for (int x = 10; x <= 60; x += 10)
    EXPECT_EQ(GetPicturePixel(document->colour_plane.GetPicture(), 12, int16_t(x)) & 0xFFFFFFu,
              kRed)
        << x;

  // A locked layer refuses the stroke with its alert.
  layer* l = new layer();
  l->flags |= kFloaterLocked;
  document->current_floater = l;
  EXPECT_FALSE(play_stroke_record(start.data(), start.size(), &context));
  EXPECT_EQ(record().alerts, (std::vector<int16_t>{kAlertPaintTargetLocked}));
  EXPECT_FALSE(context.stroke_open);
  document->current_floater = nullptr;
  release_picture(l);
}

TEST_F(PaintedStrokeTest, RecordNextStrokeCapturesPaintsAndEnds) {
  canvas* document = Document(80, 40);
  ASSERT_NE(document, nullptr);
  ASSERT_TRUE(alloc_point_list());
  stroke_mode_state().record_next_stroke = true;
  ASSERT_TRUE(play_first_point(At(10, 10, 0)));
  for (int i = 1; i <= 4; ++i) play_next_point(At(10 + 10 * i, 20, i));
  finish_paint_stroke();
  EXPECT_EQ(GetPicturePixel(document->colour_plane.GetPicture(), 20, 30) & 0xFFFFFFu, kRed);
  EXPECT_FALSE(record_next_stroke_on());
  const CapturedPointList& list = captured_point_list();
  ASSERT_EQ(list.count, 5);
  // Centred on the bounding box (10..50, 10..20): the centre (30, 15).
  const CapturedListGeometry& g = captured_list_geometry();
  EXPECT_EQ(g.centre_x, 30 * 65536);
  EXPECT_EQ(g.centre_y, 15 * 65536);
  EXPECT_EQ(list.points[0].x, -20 * 65536);
  EXPECT_EQ(list.points[0].y, -5 * 65536);
  EXPECT_EQ(g.first_x, 20 * 65536);
  const QDRect bounds = point_list_bounds();
  EXPECT_EQ(bounds.left, -21);
  EXPECT_EQ(bounds.right, 21);
  EXPECT_EQ(bounds.top, -6);
  EXPECT_EQ(bounds.bottom, 6);
  // The next stroke is not captured.
  ASSERT_TRUE(play_first_point(At(5, 5, 0)));
  finish_paint_stroke();
  EXPECT_EQ(list.count, 5);
  reset_captured_stroke_for_tests();
}

TEST_F(PaintedStrokeTest, ScriptAutoPlaybackReplaysAndStopsOnCancel) {
  canvas* document = Document(80, 60);
  ASSERT_NE(document, nullptr);
  ASSERT_TRUE(alloc_point_list());
  std::vector<int32_t> recorded;
  static std::vector<int32_t>* counts = nullptr;
  counts = &recorded;
  DocumentScriptServices scripts;
  scripts.write_script_field = [](const void* data, int32_t size, int16_t) {
    if (size != 4) return;
    int32_t v = 0;
    std::memcpy(&v, data, 4);
    counts->push_back(v);
  };
  bw::seams::install(scripts);
  for (int i = 0; i < 4; ++i) append_point_list(At(2 * i, 0, i));
  centre_point_list();
  const uint64_t before = PixelHash(document);

  EXPECT_EQ(RunAutoPlayback(true, 3), 3);
  EXPECT_NE(PixelHash(document), before);
  EXPECT_FALSE(playback_mode_on());
  EXPECT_FALSE(paint_stroke_state().run_undo_open);

  // A cancel ends a script's run, however many replays it asks for.
  bw::seams::install(ServicesShellServices{[] { return true; }});
  reset_paint_stroke_for_tests();
  EXPECT_EQ(RunAutoPlayback(true, 2000000000), 0);
  EXPECT_EQ(recorded, (std::vector<int32_t>{3, 0}));
  bw::seams::install(DocumentScriptServices{});
  reset_captured_stroke_for_tests();
}

TEST_F(PaintedStrokeTest, TimedReplayAdaptsItsStepWhileItRuns) {
  canvas* document = Document(120, 60);
  ASSERT_NE(document, nullptr);
  ASSERT_TRUE(alloc_point_list());
  for (int i = 0; i < 100; ++i) append_point_list(At(i, 10, i % 7));
  // Every step polls for a cancel; the first takes 100 ticks, the others 15:
  // the whole replay fits in 2000 ticks, but it is far behind its plan after
  // the first step.
  static uint32_t now = 0;
  static int32_t polls = 0;
  struct Run {
    bool ok;
    int32_t polls;
  };
  auto run = [](int32_t duration) {
    now = 1000;
    polls = 0;
    bw::platform::SetVirtualTickCount(now);
    reset_paint_stroke_for_tests();
    const bool ok = replay_point_list(0, 0, 0, 0, 0, true, 1, duration);
    return Run{ok, polls};
  };
  bw::seams::install(ServicesShellServices{[] {
    ++polls;
    now += polls == 1 ? 100 : 15;
    bw::platform::SetVirtualTickCount(now);
    return false;
  }});
  const Run untimed = run(0);
  EXPECT_TRUE(untimed.ok);
  EXPECT_EQ(untimed.polls, 99);  // every point with a constant step
  // The lateness is seen at once (not only once the whole duration has
  // passed): the step grows past a third of the list and the replay stops
  // with less than a tenth painted, reporting failure.
  const Run timed = run(2000);
  EXPECT_FALSE(timed.ok);
  EXPECT_LT(timed.polls, 5);
  bw::platform::ClearVirtualTickCount();
  bw::seams::install(ServicesShellServices{});
  reset_captured_stroke_for_tests();
}

// An image-hose stroke is handed the nozzle the art materials hold, at its
// start and at every point after it; without one it is handed none.
TEST_F(PaintedStrokeTest, AnImageHoseStrokeIsHandedTheCurrentNozzle) {
  canvas* document = Document(60, 60);
  ASSERT_NE(document, nullptr);
  brush_variant& v = engine_host_store().variant;
  v.stroke_type = kStrokeImageHose;
  static nozzle_record nozzle;
  nozzle = nozzle_record{};
  layer* sheet = new_layer(8, 32, 0xFF00C000u);
  sheet->bounds = {0, 0, 8, 32};
  nozzle.sheet = sheet;
  nozzle.columns = 4;
  nozzle.element_width = 8;
  nozzle.element_height = 8;
  nozzle.rank_counts[0] = 4;
  nozzle.rank_counts[1] = nozzle.rank_counts[2] = 1;
  static int asked = 0;
  asked = 0;
  const auto stroke = [&] {
    ASSERT_TRUE(resolve_stroke_target());
    begin_stroke_playback(At(20, 20, 0));
    for (int i = 1; i < 4; ++i) play_next_point(At(20 + 6 * i, 20, i));
    finish_paint_stroke();
  };
  stroke();
  ToolMaterialServices materials;
  materials.current_nozzle = [] {
    ++asked;
    return &nozzle;
  };
  bw::seams::install(materials);
  stroke();
  EXPECT_EQ(asked, 4);
  bw::seams::install(ToolMaterialServices{});
  nozzle = nozzle_record{};
  release_cruiser(sheet);
  v = brush_variant{};
}

TEST_F(PaintedStrokeTest, MultiStrokeReplaysItsStrandsUnderOneUndoEntry) {
  canvas* document = Document(120, 80);
  ASSERT_NE(document, nullptr);
  ASSERT_TRUE(alloc_point_list());
  for (int i = 0; i < 6; ++i) append_point_list(At(4 * i, 0, i));
  centre_point_list();
  brush_variant& v = engine_host_store().variant;
  v.stroke_type = 1;
  v.njitter = 0;
  v.jitter = 4.0f;
  const uint64_t blank = PixelHash(document);
  // No strands: the undo entry is pushed and nothing is painted.
  EXPECT_TRUE(replay_stroke_at(LongPoint{60 << 16, 40 << 16}, true, true, 1, 0));
  EXPECT_TRUE(paint_stroke_state().undo_pushed);
  EXPECT_EQ(PixelHash(document), blank);
  EXPECT_TRUE(paint_stroke_state().live_display);

  // Strands land within the jitter of the list, each displaced on its own.
  random_seed();
  v.njitter = 3;
  EXPECT_TRUE(replay_stroke_at(LongPoint{60 << 16, 40 << 16}, true, true, 1, 0));
  EXPECT_NE(PixelHash(document), blank);
  for (int k = 0; k < 200; ++k) {
    const MultiStrand strand = multi_strand_offset(4 << 16);
    EXPECT_LE(std::hypot(double(strand.dx), double(strand.dy)), 4.0 * 65536 + 4) << k;
  }
  // A Multi variant that samples its colour needs a clone source.
  v.clone_sample = 1;
  EXPECT_FALSE(replay_stroke_at(LongPoint{60 << 16, 40 << 16}, true, true, 1, 0));
  v = brush_variant{};
  reset_captured_stroke_for_tests();
}

TEST_F(PaintedStrokeTest, StrokeSelectionPaintsTheSelectedPathsUnderItsUndoKind) {
  canvas* document = Document(80, 60);
  ASSERT_NE(document, nullptr);
  // The document's outline: selected paths (16.16 points, the last closing
  // the path).
  auto outline = [document](std::vector<LongPoint> points) {
    frisket* f = frisket_init();
    f->points = std::move(points);
    f->point_count = int16_t(f->points.empty() ? 0 : f->points.size() - 1);
    f->flags = kFrisketSelected;
    compute_frisket_bounds(f);
    append_frisket(&document->friskets, f);
  };
  const uint64_t blank = PixelHash(document);

  // An outline without a path to stroke: the undo entry, nothing painted.
  outline({});
  EXPECT_TRUE(stroke_selection_command());
  EXPECT_TRUE(is_top_undo_entry(kUndoPixels, kUndoStrokeSelection));
  EXPECT_EQ(PixelHash(document), blank);

  auto px = [](int x, int y) { return LongPoint{x << 16, y << 16}; };
  outline({px(10, 10), px(50, 10), px(50, 40), px(10, 40), px(10, 10)});
  EXPECT_TRUE(stroke_selection_command());
  EXPECT_TRUE(is_top_undo_entry(kUndoPixels, kUndoStrokeSelection));
  auto pixel = [document](int x, int y) {
    return GetPicturePixel(document->colour_plane.GetPicture(), int16_t(y), int16_t(x)) & 0xFFFFFFu;
  };
  EXPECT_EQ(pixel(30, 10), kRed);
  EXPECT_EQ(pixel(50, 25), kRed);
  EXPECT_EQ(pixel(30, 25), 0xFFFFFFu);  // inside is left alone

  // Without the selection's outline the command does nothing.
  free_frisket_list(&document->friskets);
  EXPECT_FALSE(stroke_selection_command());
  EXPECT_TRUE(run_stroke_mode_menu_command("MenuSelect|Stroke_Selection"));
}

// The selection drawing modes through strokes over a selection mask of
// three bands: fully selected (byte 0), half (128) and not selected (255).
// Mode 0 paints everywhere, mode 1 only outside (by m / 255), mode 2 only
// inside (by (255 - m) / 255); at any thread count alike. A stroke across
// the bands builds up to full colour wherever its weight is not 0; a single
// dab on the half band shows the weight.
TEST_F(PaintedStrokeTest, DrawingModesLimitTheStrokeToTheirSideOfTheSelection) {
  engine_state().merge_proc = paint_opacity;
  struct Case {
    int16_t mode;
    int selected, half, unselected;  // 0 untouched, 1 half painted, 2 painted
  };
  const Case cases[] = {{0, 2, 2, 2}, {1, 0, 1, 2}, {2, 2, 1, 0}};
  auto paint = [&](int16_t mode, int threads, bool one_dab) {
    canvas* document = Document(80, 40);
    std::vector<uint32_t> row(80);
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 80; ++x)
        row[size_t(x)] = (x < 30 ? 0x00u : x < 40 ? 0x80000000u : 0xFF000000u) | 0xFFFFFFu;
      WritePictureRow(document->colour_plane.GetPicture(), int16_t(y), 0, 80, row.data());
    }
    apply_frisket_draw_mode(document, mode);
    omp_set_num_threads(threads);
    EXPECT_TRUE(play_first_point(At(one_dab ? 35 : 10, 20, 0)));
    for (int i = 1; i <= 6 && !one_dab; ++i) {
      bw::platform::SetVirtualTickCount(uint32_t(i));
      play_next_point(At(10 + 10 * i, 20, i));
    }
    finish_paint_stroke();
    return document;
  };
  auto painted = [](canvas* document, int x) {
    const uint32_t p = GetPicturePixel(document->colour_plane.GetPicture(), 20, int16_t(x));
    const uint32_t green = (p >> 8) & 0xFF;
    EXPECT_EQ((p >> 16) & 0xFF, 0xFFu) << x;
    return green == 0xFF ? 0 : green == 0 ? 2 : (green > 0x60 && green < 0xA0) ? 1 : -1;
  };
  const int saved = omp_get_max_threads();
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << k.mode);
    canvas* one = paint(k.mode, 1, false);
    EXPECT_EQ(painted(one, 20), k.selected);
    EXPECT_EQ(painted(one, 60), k.unselected);
    EXPECT_EQ(PixelHash(paint(k.mode, 4, false)), PixelHash(one));
    EXPECT_EQ(painted(paint(k.mode, 1, true), 35), k.half);
  }
  omp_set_num_threads(saved);
}

}  // namespace

TEST_F(PaintStrokeTest, MaskEntriesTakeThePaintAndReachTheEngine) {
  canvas* document = Document(64, 48);
  ASSERT_NE(document, nullptr);
  layer* l = new_layer(48, 64, 0xFF000000u);
  ASSERT_NE(l, nullptr);
  l->bounds = QDRect{0, 0, 48, 64};
  append_child(document, l);
  document->current_floater = l;
  l->flags |= kFloaterLocked;
  // kind: the target, and whether the stroke may start on the locked layer.
  struct Case {
    int16_t kind;
    picture* target;
    bool ok;
  };
  for (const Case& c :
       {Case{2, document, true}, Case{3, l, true}, Case{4, l, true}, Case{0, l, false}}) {
    channel_entry* entry = SelectChannelKind(document, c.kind);
    ASSERT_NE(entry, nullptr) << c.kind;
    EXPECT_EQ(resolve_stroke_target(), c.ok) << c.kind;
    EXPECT_EQ(paint_stroke_state().target, c.target) << c.kind;
    EXPECT_EQ(current_paint_target(), c.target) << c.kind;
    EXPECT_EQ(paint_target_locked(), !c.ok) << c.kind;
    // The engine's stroke-channel slot holds the selected entry.
    EXPECT_EQ(engine_host_store().stroke_channel, static_cast<channel_object*>(entry)) << c.kind;
    EXPECT_EQ(channel_entry_kind(engine_host_store().stroke_channel), c.kind);
  }
  // A layer mask of a group is painted on the canvas that holds it.
  cruiser_group* group = new_layer_group();
  ASSERT_NE(group, nullptr);
  append_child(document, group);
  document->current_floater = group;
  ASSERT_NE(l->mask_entry, nullptr);  // made for kind 4 above
  channel_entry* group_mask =
      new_channel_entry(document, nullptr, kChannelLayerMask, TVXStringUTF8(), l->mask_entry);
  ASSERT_NE(group_mask, nullptr);
  select_channel(document, group_mask);
  EXPECT_TRUE(resolve_stroke_target());
  EXPECT_EQ(paint_stroke_state().target, document);
  clear_stroke_target();
  EXPECT_EQ(engine_host_store().stroke_channel, nullptr);
  document->current_floater = nullptr;
}

TEST_F(PaintStrokeTest, LayerSwitchesSetTheEnginesLayerFlags) {
  canvas* document = Document(64, 48);
  ASSERT_NE(document, nullptr);
  layer* l = new_layer(48, 64, 0xFF000000u);
  ASSERT_NE(l, nullptr);
  engine_host_variables& h = engine_host_store();
  layer_switches().preserve_transparency = 1;
  layer_switches().pick_up_underlying_color = 1;
  // The canvas neither keeps transparency nor picks up colour.
  ASSERT_TRUE(resolve_stroke_target());
  EXPECT_EQ(h.keep_mask_byte, 0);
  EXPECT_EQ(h.sample_below_pref, 0);
  document->current_floater = l;
  ASSERT_TRUE(resolve_stroke_target());
  EXPECT_EQ(h.keep_mask_byte, 1);
  EXPECT_EQ(h.sample_below_pref, 1);
  layer_switches().preserve_transparency = 0;
  ASSERT_TRUE(resolve_stroke_target());
  EXPECT_EQ(h.keep_mask_byte, 0);
  EXPECT_EQ(h.sample_below_pref, 1);
  reset_layer_switches_for_tests();
  document->current_floater = nullptr;
  release_picture(l);
}

TEST_F(PaintedStrokeTest, ADepthVariantGetsTheImpastoItPaintsInto) {
  canvas* document = Document(64, 48);
  ASSERT_NE(document, nullptr);
  layer* l = new_layer(48, 64, 0xFF000000u);
  ASSERT_NE(l, nullptr);
  document->current_floater = l;
  brush_variant& v = engine_host_store().variant;
  v.z_drawing_mask = 1;  // colour only: nothing is prepared
  ASSERT_TRUE(resolve_stroke_target());
  EXPECT_EQ(document->emap, nullptr);
  EXPECT_FALSE(l->depth_plane.IsValid());
  v.z_drawing_mask = 3;  // colour and depth
  ASSERT_TRUE(resolve_stroke_target());
  EXPECT_NE(document->emap, nullptr);
  EXPECT_TRUE(document->depth_plane.IsValid());
  EXPECT_TRUE(l->depth_plane.IsValid());
  EXPECT_EQ(document->impasto_shown, 1);
  EXPECT_EQ(l->depth_method, 1);
  document->current_floater = nullptr;
  release_picture(l);
  delete_impasto_map(document->emap);
  document->emap = nullptr;
}

TEST_F(PaintedStrokeTest, StrokeEndClosesItsUndoEntryAndReportsWhatWasNotSaved) {
  canvas* document = Document(80, 40);
  ASSERT_NE(document, nullptr);
  auto stroke = [this](int y, bool lose_tiles) {
    ASSERT_TRUE(play_first_point(At(10, y, 0)));
    if (lose_tiles) add_undo_failures(2);
    play_next_point(At(40, y, 1));
    finish_paint_stroke();
  };
  stroke(10, false);
  EXPECT_TRUE(record().alerts.empty());
  stroke(30, true);
  EXPECT_EQ(record().alerts, (std::vector<int16_t>{kAlertStrokeUndoIncomplete}));
  EXPECT_EQ(undo_failure_count(), 0);
  // The closed entries still take their strokes back.
  auto pixel = [document](int x, int y) {
    return GetPicturePixel(document->colour_plane.GetPicture(), int16_t(y), int16_t(x)) & 0xFFFFFFu;
  };
  ASSERT_EQ(pixel(25, 30), kRed);
  undo_command(false);
  EXPECT_EQ(pixel(25, 30), 0xFFFFFFu);
  EXPECT_EQ(pixel(25, 10), kRed);
  undo_command(false);
  EXPECT_EQ(pixel(25, 10), 0xFFFFFFu);
}

// A dab of the watercolour method on a clean layer lays the brush colour's
// densities into the pigment plane and water into the water plane, and the
// rebuilt display shows that colour again.
TEST_F(PaintedStrokeTest, AWatercolourDabShowsTheBrushColour) {
  canvas* document = Document(80, 40);
  ASSERT_NE(document, nullptr);
  water_color_layer* wl = new_watercolor_layer_object(document, nullptr);
  ASSERT_NE(wl, nullptr);
  ASSERT_TRUE(init_watercolor_buffers(wl));
  document->current_floater = wl;
  engine_host_variables& h = engine_host_store();
  brush_variant& v = h.variant;
  v.pen_type = kPenGrainWetSubtractive;
  v.wet = 1;
  v.delayed_diffuse = 1;
  v.wetness = 1.0f;
  // A flat mid-grey paper: every covered pixel takes the same share.
  std::vector<uint8_t> paper(16 * 16, 128);
  uint8_t* paper_pixels = paper.data();
  h.grain_pixels = &paper_pixels;
  h.grain_width = h.grain_height = h.grain_row_bytes = 16;
  constexpr uint32_t kNavy = 0x00283C8C;
  h.current_colour = kNavy;
  h.dab.dab_colour = kNavy;
  h.dab_proc = stamp_wet_dab;
  engine_state().row_proc = row_proc_wet;
  engine_state().merge_proc = paint_grain_wet_subtractive;
  ASSERT_TRUE(play_first_point(At(40, 20, 0)));
  finish_paint_stroke();
  // Plane coordinates: the layer object sits at the canvas origin.
  const uint32_t pigment = GetPicturePixel(watercolor_pigment_plane(wl), 20, 40);
  EXPECT_NE(pigment, 0u) << "no pigment in the pigment plane";
  EXPECT_GT(std::bit_cast<float>(GetPicturePixel(watercolor_water_plane(wl), 20, 40)), 0.0f)
      << "no water in the water plane";
  ASSERT_EQ(update_watercolor_rect(wl, nullptr, false), 1);
  const uint32_t shown = GetPicturePixel(colour_plane_of(wl), 20, 40);
  for (int shift : {16, 8, 0}) {
    const int want = int((kNavy >> shift) & 0xFF), got = int((shown >> shift) & 0xFF);
    EXPECT_NEAR(got, want, 6) << std::hex << "shown 0x" << shown << " channel at bit " << shift;
  }
  EXPECT_EQ(shown >> 24, 0u) << "pigment shows opaque";
  h.grain_pixels = nullptr;
  document->current_floater = nullptr;
  release_cruiser(wl);
}

// The digital-wet methods leave their paint in the canvas's wet plane, which
// every composite shows over the colour until the paint is dried into it;
// the markers' ink dries into the colour at the stroke's end. The remover
// lightens wet paint that is there.
TEST_F(PaintedStrokeTest, DigitalWetAndMarkerStrokesLeavePaintWhereItShows) {
  engine_host_variables& h = engine_host_store();
  brush_variant& v = h.variant;
  constexpr uint32_t kNavy = 0x00283C8C;
  h.current_colour = kNavy;
  h.dab.dab_colour = kNavy;
  h.dab.opacity_16 = 0xC000;
  h.dab.opacity_x257 = 0xC0;
  v.opacity = 0.75f;
  v.wet_fringe = 0.0f;  // as the shipped variants: the paint must show all the same
  // A flat mid-grey paper.
  std::vector<uint8_t> paper(16 * 16, 128);
  uint8_t* paper_pixels = paper.data();
  h.grain_pixels = &paper_pixels;
  h.grain_width = h.grain_height = h.grain_row_bytes = 16;
  auto use = [&](int16_t pen_type) {
    v.pen_type = pen_type;
    const DabMethod* m = find_dab_method(pen_type);
    ASSERT_NE(m, nullptr);
    h.dab_proc = m->layer.dab;
    engine_state().row_proc = m->layer.row;
    engine_state().merge_proc = m->layer.merge;
  };
  auto stroke = [&] {
    ASSERT_TRUE(play_first_point(At(20, 20, 0)));
    play_next_point(At(60, 20, 1));
    finish_paint_stroke();
  };
  auto colour_at = [](canvas* d, int x) {
    return GetPicturePixel(d->colour_plane.GetPicture(), 20, int16_t(x)) & 0xFFFFFFu;
  };
  auto shown_at = [](canvas* d, int x) {
    uint32_t row[1] = {};
    get_layer_row_wet(d, 20, int16_t(x), 1, row);
    return row[0] & 0xFFFFFFu;
  };
  auto darker = [](uint32_t a, uint32_t b) {  // a holds more paint than b
    int sa = 0, sb = 0;
    for (int shift : {16, 8, 0}) sa += int((a >> shift) & 0xFF), sb += int((b >> shift) & 0xFF);
    return sa + 30 < sb;
  };
  for (int16_t pen_type : {kPenGrainDigitalWetSubtractive, kPenDigitalWetDiffuseSubtractive}) {
    SCOPED_TRACE(pen_type);
    canvas* document = Document(80, 40);
    ASSERT_NE(document, nullptr);
    use(pen_type);
    stroke();
    ASSERT_NE(document->wet_paint_state, nullptr);
    ASSERT_TRUE(document->wet_paint_plane.IsValid());
    EXPECT_NE(GetPicturePixel(document->wet_paint_plane.GetPicture(), 20, 40), 0u);
    EXPECT_EQ(wet_paint_is_dry(document->wet_paint_state), 0) << "the record reads dry";
    EXPECT_EQ(colour_at(document, 40), 0xFFFFFFu) << "wet paint went into the colour";
    const uint32_t wet_shown = shown_at(document, 40);
    EXPECT_TRUE(darker(wet_shown, 0xFFFFFF)) << std::hex << wet_shown;
    EXPECT_EQ(shown_at(document, 75), 0xFFFFFFu);
    // Lightened by the remover, then dried into the colour as shown.
    use(kPenDigitalWetRemoveDensity);
    stroke();
    const uint32_t lightened = shown_at(document, 40);
    EXPECT_TRUE(darker(wet_shown, lightened)) << std::hex << wet_shown << " " << lightened;
    dry_wet_layer(document->wet_paint_state, document, 0);
    EXPECT_EQ(colour_at(document, 40), lightened);
    EXPECT_EQ(GetPicturePixel(document->wet_paint_plane.GetPicture(), 20, 40), 0u);
    undo_command(false);
    undo_command(false);
  }
  for (int16_t pen_type : {kPenGrainMarkerSubtractive, kPenGrainMarkerOpacity}) {
    SCOPED_TRACE(pen_type);
    canvas* document = Document(80, 40);
    ASSERT_NE(document, nullptr);
    use(pen_type);
    stroke();
    ASSERT_NE(document->wet_paint_state, nullptr);
    ASSERT_TRUE(document->wet_paint_plane_2.IsValid());
    EXPECT_EQ(GetPicturePixel(document->wet_paint_plane_2.GetPicture(), 20, 40), 0u)
        << "the ink stayed wet";
    EXPECT_TRUE(darker(colour_at(document, 40), 0xFFFFFF)) << std::hex << colour_at(document, 40);
    EXPECT_EQ(colour_at(document, 75), 0xFFFFFFu);
  }
  // On a transparent layer the paint covers: wet, as the layer is shown;
  // the marker's, dried into the layer.
  for (int16_t pen_type : {kPenGrainDigitalWetSubtractive, kPenGrainMarkerOpacity}) {
    SCOPED_TRACE(pen_type);
    canvas* document = Document(80, 40);
    ASSERT_NE(document, nullptr);
    layer* l = new_layer(40, 80, 0xFF000000u);
    ASSERT_NE(l, nullptr);
    l->bounds = {0, 0, 40, 80};
    append_child(document, l);
    l->selected = 1;
    document->current_floater = l;
    ASSERT_TRUE(resolve_stroke_target());
    use(pen_type);
    stroke();
    ASSERT_NE(l->wet_paint_state, nullptr);
    EXPECT_EQ(document->wet_paint_state, nullptr);
    uint32_t shown[2] = {};
    get_layer_row_wet(l, 20, 40, 1, &shown[0]);
    get_layer_row_wet(l, 20, 75, 1, &shown[1]);
    EXPECT_LT(shown[0] >> 24, 0xC0u) << std::hex << shown[0];
    EXPECT_EQ(shown[1] >> 24, 0xFFu) << std::hex << shown[1];
    const uint32_t colour = GetPicturePixel(l->colour_plane.GetPicture(), 20, 40);
    if (pen_type == kPenGrainMarkerOpacity)
      EXPECT_EQ(colour, shown[0]);
    else
      EXPECT_EQ(colour, 0xFF000000u) << std::hex << colour;
    document->current_floater = nullptr;
  }
  h.grain_pixels = nullptr;
}

TEST_F(PaintedStrokeTest, WatercolourLayerIsWettedAndShownAsTheStrokePaints) {
  canvas* document = Document(80, 40);
  ASSERT_NE(document, nullptr);
  water_color_layer* wl = new_watercolor_layer_object(document, nullptr);
  ASSERT_NE(wl, nullptr);
  const uint8_t stored_delayed_diffuse = wl->delayed_diffuse;
  document->current_floater = wl;
  brush_variant& v = engine_host_store().variant;
  v.wet = 1;
  v.delayed_diffuse = 1;
  PaintStrokeState& s = paint_stroke_state();
  ASSERT_TRUE(resolve_stroke_target());
  ASSERT_TRUE(push_paint_undo(1));
  s.live_display = true;
  s.last_refresh = 0;
  const uint32_t green = pack_10bit_triple(1023, 0, 1023);
  ASSERT_TRUE(WritePictureRow(watercolor_pigment_plane(wl), 12, 15, 1, &green));

  // A dry layer takes the first painted rectangle as its wet one; with
  // delayed diffusion a refresh notes the time and shows the pigment.
  bw::platform::SetVirtualTickCount(5);
  stroke_dab_plotted(QDRect{10, 10, 20, 20}, false);
  EXPECT_EQ(wl->dry, 0);
  EXPECT_EQ(wl->wet_rect.top, 10);
  EXPECT_EQ(wl->wet_rect.bottom, 20);
  EXPECT_EQ(wl->time_stamp, 5u);
  EXPECT_EQ(GetPicturePixel(colour_plane_of(wl), 12, 15), 0x0000FF00u);
  EXPECT_EQ(GetPicturePixel(colour_plane_of(wl), 12, 16), 0xFFFFFFFFu);
  // Later rectangles unite in, held to the layer's planes.
  stroke_dab_plotted(QDRect{30, -5, 35, 200}, true);
  EXPECT_EQ(wl->wet_rect.top, 10);
  EXPECT_EQ(wl->wet_rect.left, 0);
  EXPECT_EQ(wl->wet_rect.bottom, 35);
  EXPECT_EQ(wl->wet_rect.right, 80);
  // A variant that puts no water down leaves the rectangle as it is.
  v.wet = 0;
  stroke_dab_plotted(QDRect{0, 0, 5, 5}, true);
  EXPECT_EQ(wl->wet_rect.top, 10);
  // Without delayed diffusion a refresh runs a time step: no pixel holds
  // water, so the layer dries.
  v.wet = 1;
  v.delayed_diffuse = 0;
  stroke_dab_plotted(QDRect{0, 0, 5, 5}, true);
  EXPECT_EQ(wl->delayed_diffuse, stored_delayed_diffuse);
  EXPECT_EQ(wl->dry, 1);
  document->current_floater = nullptr;
  release_cruiser(wl);
}

// A watercolour stroke whose paint the layer did not take is told once, at
// its end: the layer stayed dry, or the stroke ran more than 10 pixels past
// the layer's water (the paint fell beside the layer's planes).
TEST_F(PaintedStrokeTest, AWatercolourLayerThatDidNotTakeThePaintIsToldAtTheStrokesEnd) {
  canvas* document = Document(80, 40);
  ASSERT_NE(document, nullptr);
  water_color_layer* wl = new_watercolor_layer_object(document, nullptr);
  ASSERT_NE(wl, nullptr);
  document->current_floater = wl;
  brush_variant& v = engine_host_store().variant;
  v.delayed_diffuse = 1;
  PaintStrokeState& s = paint_stroke_state();
  const struct {
    const char* name;
    uint8_t wet;
    int16_t pen_type;
    QDRect plotted;
    bool told;
  } cases[] = {
      {"inside the layer", 1, kPenOpacity, {10, 10, 20, 20}, false},
      {"10 pixels past its edge", 1, kPenOpacity, {10, 70, 20, 90}, false},
      {"beyond that", 1, kPenOpacity, {10, 60, 20, 95}, true},
      {"a mask method", 1, kPenFrisket, {10, 60, 20, 95}, false},
      {"a dry method", 0, kPenOpacity, {10, 60, 20, 95}, false},
  };
  for (const auto& c : cases) {
    record().alerts.clear();
    wl->dry = 1;
    v.wet = c.wet;
    v.pen_type = c.pen_type;
    ASSERT_TRUE(resolve_stroke_target());
    begin_stroke_playback(At(15, 15, 0));
    stroke_dab_plotted(c.plotted, false);
    finish_paint_stroke();
    EXPECT_EQ(record().alerts,
              c.told ? std::vector<int16_t>{kAlertWetPaintRefused} : std::vector<int16_t>{})
        << c.name;
  }
  // The layer that stays dry under a watercolour stroke refused its paint.
  record().alerts.clear();
  v.wet = 1;
  v.pen_type = kPenOpacity;
  begin_stroke_playback(At(15, 15, 0));
  ASSERT_FALSE(s.stroke_empty);
  wl->dry = 1;  // the first dab's water did not stay
  finish_paint_stroke();
  EXPECT_EQ(record().alerts, std::vector<int16_t>{kAlertWetPaintRefused});
  v.wet = 0;
  document->current_floater = nullptr;
  release_cruiser(wl);
}

std::vector<int16_t>& simple_records() {
  static std::vector<int16_t> records;
  return records;
}
bool g_script_playing = false;

// The layer's delayed-diffusion byte is the document's: a stroke goes by
// the variant's and leaves the byte alone. A played script brings its
// recorded time steps along: the stroke runs none of its own meanwhile.
TEST_F(PaintedStrokeTest, WatercolourStrokesLeaveTheLayersByteAndPlayedStepsAlone) {
  canvas* document = Document(80, 40);
  ASSERT_NE(document, nullptr);
  brush_variant& v = engine_host_store().variant;
  v.delayed_diffuse = 0;
  water_color_layer* wl = new_watercolor_layer_object(document, nullptr);
  ASSERT_NE(wl, nullptr);
  ASSERT_EQ(wl->delayed_diffuse, 0);
  document->current_floater = wl;
  DocumentScriptServices scripts;
  scripts.record_simple_command = [](int16_t type) { simple_records().push_back(type); };
  scripts.script_playing = [] { return g_script_playing; };
  bw::seams::install(scripts);
  simple_records().clear();
  v.wet = 1;
  v.delayed_diffuse = 1;
  PaintStrokeState& s = paint_stroke_state();
  ASSERT_TRUE(resolve_stroke_target());
  ASSERT_TRUE(push_paint_undo(1));
  s.live_display = true;
  bw::platform::SetVirtualTickCount(7);
  stroke_dab_plotted(QDRect{10, 10, 20, 20}, true);
  EXPECT_EQ(wl->time_stamp, 7u);
  EXPECT_EQ(wl->delayed_diffuse, 0) << "the stroke overwrote the layer's byte";

  // Played back: the refresh and the stroke's end run no step (the layer
  // holds no water, so a step would dry it and record itself).
  v.delayed_diffuse = 0;
  g_script_playing = true;
  stroke_dab_plotted(QDRect{10, 10, 20, 20}, true);
  finish_paint_stroke();
  EXPECT_EQ(wl->dry, 0);
  EXPECT_TRUE(simple_records().empty());
  // Painted live, the refresh steps and records the step.
  g_script_playing = false;
  ASSERT_TRUE(push_paint_undo(1));
  stroke_dab_plotted(QDRect{10, 10, 20, 20}, true);
  EXPECT_EQ(wl->dry, 1);
  EXPECT_EQ(simple_records(), std::vector<int16_t>{kRecordDiffuseWaterColorLayer});
  bw::seams::install(DocumentScriptServices{});
  document->current_floater = nullptr;
  release_cruiser(wl);
}
