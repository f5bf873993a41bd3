// Auto-painting runs through the real stack below the area: a document in
// a tile store, a round pen of the brush engine painting the played
// strokes, the tools' playback loop, the document's undo and its flattened
// copy; only the document window of the flattened copy is stood in for.

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "BrushEngine/brushengine_wiring.h"
#include "BrushEngine/dabs/DabStamp.h"
#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/dabs/RowProcs.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/host/PenTypes.h"
#include "BrushEngine/merge/MergeProcs.h"
#include "BrushEngine/pen_fixture.h"
#include "app/autopaint/AutoPainting.h"
#include "app/autopaint/AutoPaintingControls.h"
#include "app/autopaint/DocumentSettings.h"
#include "app/autopaint/SmartStrokes.h"
#include "app/autopaint/StyleFiles.h"
#include "app/autopaint/StyleSelection.h"
#include "app/autopaint/Underpainting.h"
#include "app/autopaint/autopaint_wiring.h"
#include "app/brushes/BrushControls.h"
#include "app/brushes/CurrentBrush.h"
#include "app/document/model/CanvasBinding.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/EmbeddedSource.h"
#include "app/document/seams/ClassicEffectSeams.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/seams/WindowSeams.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/StringTables.h"
#include "app/tools/CapturedStroke.h"
#include "app/tools/StrokeLibrary.h"
#include "app/tools/StrokeModes.h"
#include "app/tools/ToolChoice.h"
#include "app/tools/tool_fixture.h"
#include "foundation/VXFlippers.h"
#include "foundation/VXResourceFiles.h"
#include "foundation/VXToolbox.h"
#include "platform/os/clock.h"
#include "platform/os/endian.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/tablet.h"
#include "rip/Random.h"
#include "support/feature_rule.h"
#include "support/raw_resource_file.h"
#include "support/test_env.h"

namespace {

using namespace bw::autopaint;
namespace Tools = Quarn::Brushwerk::Tools;

constexpr uint32_t kRed = 0x00FF0000;

// Paints the dab's colour wherever the pen covers.
void PaintCovered(merge_run* run, dab_state* state) {
  auto* pixels = reinterpret_cast<uint32_t*>(run->destination);
  for (int i = 0; i < run->count; ++i)
    if (run->coverage[i] != 0)
      pixels[i] = (pixels[i] & 0xFF000000u) | (state->dab_colour & 0xFFFFFFu);
}

bool& clone_features() {
  static bool on = true;
  return on;
}

class AutoPaintRun : public tooltest::ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    bw::platform::SetVirtualTickCount(1000);
    clone_features() = true;
    bwtest::UseFeatureRule([](const char* key) {
      return std::string(key) == "AutoPaintingPresets" && clone_features();
    });
    install_document_services();
    install_brushengine_services();
    install_tools_services();
    install_autopaint_services();
    // The classic effects' fill: the canvas cleared to its paper.
    DocumentClassicEffectServices effects;
    effects.fill_with_paper = [](canvas* c) {
      std::vector<uint32_t> row(static_cast<size_t>(c->width), c->paper_colour | 0xFF000000u);
      for (int y = 0; y < c->height; ++y)
        WritePictureRow(c->colour_plane.GetPicture(), y, 0, c->width, row.data());
    };
    bw::seams::install(effects);
    DocumentWindowServices windows;
    windows.open_copy_window = [](canvas*) { return true; };
    bw::seams::install(windows);
    SetUpEngine();
    ASSERT_TRUE(Tools::alloc_point_list());
    // A short horizontal stroke, centred, as a recorded stroke loads.
    for (int i = 0; i < 6; ++i) {
      stroke_point p;
      p.x = (2 * i) * 65536;
      p.time = i;
      p.pressure = 65536;
      Tools::append_point_list(p);
    }
    Tools::centre_point_list();
  }
  // A round pen painting the dab's colour; a run's end activates the
  // restored variant, which rebuilds the engine's pens from the variant, so
  // each run starts from this again.
  void SetUpEngine() {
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
    take_dab_build_snapshot();
  }
  void TearDown() override {
    reset_autopaint_for_tests();
    Tools::reset_captured_stroke_for_tests();
    reset_dab_stamp_for_tests();
    reset_brushengine_for_tests();
    bw::platform::ClearVirtualTickCount();
    ToolFixture::TearDown();
  }

  // A document whose left half is blue and right half green.
  canvas* Photo(int width, int height) {
    canvas* d = Document(width, height);
    std::vector<uint32_t> row(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) row[size_t(x)] = x < width / 2 ? 0xFF0000FFu : 0xFF00FF00u;
    for (int y = 0; y < height; ++y)
      WritePictureRow(d->colour_plane.GetPicture(), y, 0, width, row.data());
    return d;
  }
  static std::vector<uint32_t> Pixels(picture* p) {
    std::vector<uint32_t> out(size_t(p->width) * size_t(p->height));
    for (int y = 0; y < p->height; ++y)
      GetPictureRow(p->colour_plane.GetPicture(), int16_t(y), 0, p->width,
                    out.data() + size_t(y) * size_t(p->width));
    return out;
  }
  // The style table's one style, chosen. A run applies the chosen style
  // again as it starts, so a test gives a run its settings here; stroke
  // mode 0 leaves the stroke switches as the test sets them.
  static AutoPaintingStyle& RunStyle() {
    StyleTable& t = GetStyleTable();
    if (t.count == 0) {
      t.records[0] = fallback_style();
      t.records[0].strokeMode = 0;
      t.records[0].shape = 1;
      t.count = 1;
    }
    mark_styles_loaded();
    auto_painting_sources().style.SetValue(1);
    return t.records[0];
  }
  static bool GroupHolds(canvas* d, int16_t command) {
    auto* group = dynamic_cast<group_undo_stack_entry*>(GetCurrentUndoRecord(d));
    if (group == nullptr) return false;
    for (ListLinks* l = group->members.next; l != &group->members; l = l->next) {
      auto* e = dynamic_cast<undo_stack_entry*>(queue_of(l));
      if (e != nullptr && e->command_id == command) return true;
    }
    return false;
  }

  enginetest::OneRoundPenTable pens_;
};

// Stroke mode 1 copies the clone source into the canvas as one undoable
// step inside the run's group, paints no stroke, and leaves the state idle
// and the paper as it was.
TEST_F(AutoPaintRun, ModeOneCopiesTheSourceAsOneUndoableStep) {
  canvas* d = Photo(40, 30);
  d->paper_colour = 0xFF123456u;
  const std::vector<uint32_t> before = Pixels(d);
  AutoPainting* b = GetAutoPaintingBehavior();
  ASSERT_NE(dynamic_cast<AutoPaintingCloneBehavior*>(b), nullptr);
  RunStyle().strokeMode = kStrokeModeCopySource;
  const int32_t entries = list_count(&d->undo_list);

  RunAutoPainting();

  ASSERT_NE(picture_globals().clone_source, nullptr);
  EXPECT_EQ(Pixels(d), Pixels(picture_globals().clone_source));
  EXPECT_EQ(list_count(&d->undo_list), entries + 1);
  EXPECT_TRUE(GroupHolds(d, bw::scriptcore::kUndoCopyCloneSource));
  EXPECT_FALSE(GroupHolds(d, bw::scriptcore::kRecordAutoPlayback));
  EXPECT_FALSE(auto_painting_sources().playing.GetValue());
  EXPECT_FALSE(auto_painting_state_flag());
  EXPECT_EQ(d->paper_colour, 0xFF123456u);

  undo_command(false);
  EXPECT_EQ(Pixels(d), before);
}

// What the palette's controls bound to a source were last given.
struct SourceProbe : palette_obj_ref {
  void SetFixedValue(int32_t v, int32_t) override { fixed = v; }
  void SetShortValue(int16_t v, int32_t) override { value = v; }
  int32_t fixed = INT32_MIN;
  int16_t value = INT16_MIN;
};

class SourceProbes {
 public:
  explicit SourceProbes(std::vector<int16_t> ids) : ids_(std::move(ids)), probes_(ids_.size()) {
    for (size_t i = 0; i < ids_.size(); ++i)
      register_data_source_listener(true, ids_[i], &probes_[i]);
  }
  ~SourceProbes() {
    for (size_t i = 0; i < ids_.size(); ++i)
      register_data_source_listener(false, ids_[i], &probes_[i]);
  }
  SourceProbes(const SourceProbes&) = delete;
  SourceProbes& operator=(const SourceProbes&) = delete;
  const SourceProbe& operator[](int16_t id) const {
    return probes_[size_t(std::find(ids_.begin(), ids_.end(), id) - ids_.begin())];
  }

 private:
  std::vector<int16_t> ids_;
  std::vector<SourceProbe> probes_;
};

// Every Play underpaints the source as the style says: the rebuild that
// made the first run's clone source committed the underpainting and put
// its settings back to their defaults, and the next run applies the style
// again. Colour scheme slot 1 (item 15) paints the copy flat.
TEST_F(AutoPaintRun, EveryPlayUnderpaintsTheSourceAsTheStyleSays) {
  canvas* d = Photo(40, 30);
  const std::vector<uint32_t> photo = Pixels(d);
  AutoPaintingStyle& style = RunStyle();
  style.strokeMode = kStrokeModeCopySource;
  style.colorScheme = 14;
  ApplyAutoPaintingStyle(false);  // as start-up does
  for (int play = 1; play <= 2; ++play) {
    SCOPED_TRACE(play);
    for (int y = 0; y < d->height; ++y)
      WritePictureRow(d->colour_plane.GetPicture(), int16_t(y), 0, d->width,
                      photo.data() + size_t(y) * size_t(d->width));
    RunAutoPainting();
    // The underpainted source copied in, flat at the photo's mean: about
    // half blue and half green (neither half's colour, nor the paper).
    const std::vector<uint32_t> painted = Pixels(d);
    EXPECT_EQ(std::count(painted.begin(), painted.end(), painted[0]), std::ssize(painted));
    EXPECT_NEAR(double(painted[0] & 0xFFu), 128.0, 8.0);
    EXPECT_NEAR(double((painted[0] >> 8) & 0xFFu), 128.0, 8.0);
    EXPECT_LT((painted[0] >> 16) & 0xFFu, 8u);
    EXPECT_EQ(GetUnderpaintingBehavior()->colorScheme, 0);
    EXPECT_FALSE(auto_painting_state_flag());
    Tools::choose_tool(kBrushToolId);
  }
}

// With the custom style active a run paints with it and it stays active,
// the palette's style still on its item; without it the run takes the
// chosen style. Either way the palette's sliders show, after Play, the
// values the run painted with, not those set before it (speed 1.0).
TEST_F(AutoPaintRun, APlayPaintsWithTheAppliedStyleAndKeepsTheCustomStyle) {
  canvas* d = Photo(40, 30);
  AutoPaintingStyle& chosen = RunStyle();
  chosen.strokeMode = kStrokeModeCopySource;
  chosen.randomness = 1000;
  AutoPainting* b = GetAutoPaintingBehavior();
  ActivateCustomStyle(true);
  custom_style().randomness = 3000;
  custom_style().length = 4000;
  ASSERT_EQ(auto_painting_sources().style.GetValue(), 1);

  SourceProbes sliders({int16_t(kSourceRandomness), int16_t(kSourceLength), int16_t(kSourceSpeed)});
  for (bool custom : {true, false}) {
    SCOPED_TRACE(custom);
    b->settings.randomness = 7;
    b->settings.speed = 0;
    RunAutoPainting();
    EXPECT_EQ(IsCustomStyleActive(), custom);
    const int32_t randomness = custom ? 3000 : 1000;
    EXPECT_EQ(b->settings.randomness, randomness);
    EXPECT_EQ(sliders[int16_t(kSourceRandomness)].fixed, randomness);
    EXPECT_EQ(sliders[int16_t(kSourceLength)].fixed, custom ? 4000 : chosen.length);
    EXPECT_EQ(b->settings.speed, kFixedOne);
    EXPECT_EQ(sliders[int16_t(kSourceSpeed)].fixed, kFixedOne);
    EXPECT_EQ(Pixels(d), Pixels(picture_globals().clone_source));
    if (custom) {
      EXPECT_EQ(custom_style().randomness, 3000);
      EXPECT_EQ(auto_painting_sources().style.GetValue(), 1);
      // Choosing a style drops the custom one; the custom item goes, so
      // the table's style 1 is chosen again.
      auto_painting_sources().style.SetValue(2);
      ApplyAutoPaintingStyle(false);
      ASSERT_EQ(auto_painting_sources().style.GetValue(), 1);
    }
    Tools::choose_tool(kBrushToolId);
  }
}

// Turning a document into a painting of its own picture, from the menus as
// well as in a run, applies the style: the custom style while it is active.
TEST_F(AutoPaintRun, MakingTheSourceImageAppliesTheStyle) {
  canvas* d = Photo(40, 30);
  AutoPaintingStyle& chosen = RunStyle();
  chosen.randomness = 1000;
  AutoPainting* b = GetAutoPaintingBehavior();
  b->settings.randomness = 7;
  ASSERT_TRUE(quick_clone_canvas(d));
  EXPECT_EQ(b->settings.randomness, 1000);

  ActivateCustomStyle(true);
  custom_style().randomness = 3000;
  ASSERT_TRUE(quick_clone_canvas(d));
  EXPECT_EQ(b->settings.randomness, 3000);
  EXPECT_TRUE(IsCustomStyleActive());
}

// The clone behaviour hands a style's underpainting values to the panel and
// publishes them; the default behaviour leaves both alone. The clone
// behaviour's style reload gives the underpainting the chosen style's.
TEST_F(AutoPaintRun, TheCloneBehaviourGivesTheUnderpaintingTheStylesValues) {
  AutoPaintingStyle style = base_style();
  style.colorScheme = 14;  // item 15: colour scheme slot 1
  style.edgeEffect = kEdgeOval;
  style.smartBlur = 0x8000;
  SourceProbes published(
      {int16_t(kSourceSmartBlur), int16_t(kSourceEdgeEffect), int16_t(kSourceColour)});
  UnderpaintingBehavior* u = GetUnderpaintingBehavior();

  AutoPaintingDefaultBehavior plain;
  plain.ApplyUnderpaintingValues(style);
  EXPECT_EQ(u->colorScheme, 0);
  EXPECT_EQ(u->edgeType, kEdgeNone);
  EXPECT_EQ(published[int16_t(kSourceSmartBlur)].fixed, INT32_MIN);

  AutoPainting* b = GetAutoPaintingBehavior();
  ASSERT_NE(dynamic_cast<AutoPaintingCloneBehavior*>(b), nullptr);
  b->ApplyUnderpaintingValues(style);
  EXPECT_EQ(u->colorScheme, 1);
  EXPECT_EQ(u->edgeType, kEdgeOval);
  EXPECT_EQ(GetUnderpaintingUI()->edgeType, kEdgeOval);
  EXPECT_EQ(published[int16_t(kSourceSmartBlur)].fixed, 0x8000);
  EXPECT_EQ(published[int16_t(kSourceEdgeEffect)].value, kEdgeOval);
  EXPECT_EQ(published[int16_t(kSourceColour)].value, 14);

  reset_underpainting_for_tests();
  u = GetUnderpaintingBehavior();
  AutoPaintingStyle& chosen = RunStyle();
  chosen.colorScheme = 15;  // slot 2
  chosen.edgeEffect = kEdgeRectangular;
  chosen.smartBlur = 0x4000;
  b->ReloadStyles();
  EXPECT_EQ(u->colorScheme, 2);
  EXPECT_EQ(u->edgeType, kEdgeRectangular);
  EXPECT_EQ(last_smart_blur(), 0x4000);
}

// Random strokes: one undo entry for the series (kind 72), strokes painted
// from the clone source, the brush and the stroke list given back, and the
// same picture at one and at four threads.
TEST_F(AutoPaintRun, RandomStrokesPaintOneUndoEntryTheSameAtAnyThreadCount) {
  std::vector<std::vector<uint32_t>> results;
  for (int threads : {4, 1}) {
    omp_set_num_threads(threads);
    bw::platform::SetVirtualTickCount(5000);
    canvas* d = Photo(40, 30);
    AutoPainting* b = GetAutoPaintingBehavior();
    b->settings.smartStrokes = false;
    RunStyle().strokeCount = 2184;  // 0.0333...: 50000 x 1200 / 10^6 x 0.0333 = 1.9995
    const float radius = current_brush_variant().radius;
    const int16_t points = Tools::captured_point_list().count;
    const std::vector<uint32_t> before = Pixels(d);
    static std::vector<int32_t> counts;
    counts.clear();
    DocumentScriptServices scripts;
    scripts.write_script_field = [](const void* data, int32_t size, int16_t) {
      int32_t v = 0;
      if (size == 4) std::memcpy(&v, data, 4);
      counts.push_back(v);
    };
    bw::seams::install(scripts);

    RunAutoPainting();

    // 1200 pixels x 50000 / 10^6 x the factor: 2 strokes (1.99..., so two).
    EXPECT_EQ(std::count(counts.begin(), counts.end(), 2), 1);
    EXPECT_EQ(std::count(counts.begin(), counts.end(), 1), 0);
    // The canvas went to paper; the strokes painted the source's colours
    // back into it.
    const std::vector<uint32_t> painted = Pixels(d);
    EXPECT_NE(painted, before);
    EXPECT_NE(std::count(painted.begin(), painted.end(), 0xFF0000FFu) +
                  std::count(painted.begin(), painted.end(), 0xFF00FF00u),
              0);

    EXPECT_TRUE(GroupHolds(d, bw::scriptcore::kRecordAutoPlayback));
    EXPECT_EQ(current_brush_variant().radius, radius);
    EXPECT_EQ(current_brush_variant().clone_sample, 0);
    EXPECT_EQ(Tools::captured_point_list().count, points);
    EXPECT_FALSE(auto_painting_state_flag());
    results.push_back(Pixels(d));
    // The run ends on the Cloner; the restored brush's activation rebuilt
    // the engine's pens, which the stand-in round pen replaces again.
    EXPECT_EQ(get_current_tool_id(), kClonerToolId);
    undo_command(false);
    Tools::choose_tool(kBrushToolId);
    reset_autopaint_for_tests();
    install_autopaint_services();
    SetUpEngine();
  }
  omp_set_num_threads(4);
  EXPECT_EQ(results[0], results[1]);
}

// A series paints at least one stroke, even from a source too small for
// one, and a stop asked while a stroke paints ends it after that stroke:
// what was painted stays, one entry of the run's undo step (kind 72) with
// its stroke count recorded.
void PaintCoveredThenStop(merge_run* run, dab_state* state) {
  PaintCovered(run, state);
  GetAutoPaintingBehavior()->RequestStop();
}

TEST_F(AutoPaintRun, ASeriesPaintsAtLeastOneStrokeAndKeepsWhatAStopLeaves) {
  static std::vector<int32_t> counts;
  DocumentScriptServices scripts;
  scripts.write_script_field = [](const void* data, int32_t size, int16_t) {
    int32_t v = 0;
    if (size == 4) std::memcpy(&v, data, 4);
    if (v != 0) counts.push_back(v);
  };
  const struct {
    int16_t side;
    int32_t strokeCount;
    bool stop;
  } cases[] = {
      {10, 655, false},   // 0.01 x 50000 x 100 / 10^6: 0.05 of a stroke
      {40, 65536, true},  // 80 strokes, stopped in the first
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.side);
    bw::platform::SetVirtualTickCount(5000);
    canvas* d = Photo(c.side, c.side);
    GetAutoPaintingBehavior()->settings.smartStrokes = false;
    RunStyle().strokeCount = c.strokeCount;
    counts.clear();
    bw::seams::install(scripts);
    if (c.stop) engine_state().merge_proc = PaintCoveredThenStop;

    RunAutoPainting();

    EXPECT_EQ(counts, std::vector<int32_t>{1});
    EXPECT_TRUE(GroupHolds(d, bw::scriptcore::kRecordAutoPlayback));
    const std::vector<uint32_t> painted = Pixels(d);
    EXPECT_NE(std::count(painted.begin(), painted.end(), 0xFF0000FFu) +
                  std::count(painted.begin(), painted.end(), 0xFF00FF00u),
              0);
    EXPECT_FALSE(auto_painting_state_flag());
    undo_command(false);
    Tools::choose_tool(kBrushToolId);
    reset_autopaint_for_tests();
    install_autopaint_services();
    SetUpEngine();
  }
}

// Smart strokes: a run with a one-pass style plans its strokes from the
// clone source and paints them under the series' undo entry (kind 72), the
// same at one and four threads, and gives the brush size back; a style
// with no pass paints nothing.
TEST_F(AutoPaintRun, SmartStrokesPaintThePlannedStrokesTheSameAtAnyThreadCount) {
  std::string seeds(2 + 12 * 6, '\0');
  auto* s = reinterpret_cast<uint8_t*>(seeds.data());
  bw::platform::StoreBE16(s, 6);
  for (int k = 0; k < 6; ++k) {
    bw::platform::StoreBE32(s + 2 + 12 * k, uint32_t(0x20000000u * uint32_t(k + 1)));
    bw::platform::StoreBE32(s + 6 + 12 * k, uint32_t(0x26000000u * uint32_t(k + 1)));
  }
  const std::string path = (bwtest::FreshDir("smart_seeds") / "app.rsrc").string();
  bwtest::MakeRawResourceFile(path, {{"PST2", 1, seeds}});
  InstallResourceFlippers();  // as start-up does: the seeds arrive in host order
  const ResFileRefNum ref = OpenResFileAtPath(TVXStringUTF8(path.c_str()), kResPermRead, true);
  ASSERT_GT(ref, 0);
  engine_host_store().app_resource_file = ref;
  SmartStrokePlan seeds_read;
  InitSmartStrokePlan(seeds_read);
  ASSERT_EQ(seeds_read.seedCount, 6);
  EXPECT_DOUBLE_EQ(seeds_read.seeds[0], 0.125);
  EXPECT_DOUBLE_EQ(seeds_read.seeds[1], double(0x26000000u) / 4294967296.0);
  FreeSmartStrokePlan(seeds_read);

  SmartStrokeStyle style;
  style.passCount = 1;
  style.smoothing[0] = 2 * 65536;
  style.avgLength[0] = 5 * 65536;
  style.minLength[0] = 2 * 65536;
  style.maxLength[0] = 8 * 65536;
  style.randLength[0] = 16384;
  style.sampling[0] = 16384;
  style.gradientThreshold[0] = 15 * 65536;
  style.detailsThreshold[0] = 65536;
  style.loops[0] = 65536;
  style.brushSize[0] = -65536;  // the current size: the stand-in pen stays

  static std::vector<int32_t> counts;
  DocumentScriptServices scripts;
  scripts.write_script_field = [](const void* data, int32_t size, int16_t) {
    int32_t v = 0;
    if (size == 4) std::memcpy(&v, data, 4);
    counts.push_back(v);
  };
  std::vector<std::vector<uint32_t>> results;
  for (int threads : {4, 1, 0}) {
    omp_set_num_threads(std::max(threads, 1));
    bw::platform::SetVirtualTickCount(5000);
    ResetRandomGenerators();
    canvas* d = Photo(60, 40);
    AutoPainting* b = GetAutoPaintingBehavior();
    b->settings.smartStrokes = true;
    b->settings.useSmartSettings = true;
    SmartStrokeStyleTable& smart = GetSmartStrokeStyleTable();
    smart.records[0] = style;
    if (threads == 0) smart.records[0].passCount = 0;
    smart.count = 1;
    RunStyle().smartStrokeStyle = 1;
    const float radius = current_brush_variant().radius;
    counts.clear();
    bw::seams::install(scripts);

    RunAutoPainting();

    // The other fields recorded on the way are zeros; the series' record
    // holds the strokes painted: one per seed.
    std::vector<int32_t> strokes;
    for (int32_t c : counts)
      if (c != 0) strokes.push_back(c);
    if (threads == 0) {
      EXPECT_TRUE(strokes.empty());
    } else {
      EXPECT_EQ(strokes, std::vector<int32_t>{6});
      EXPECT_TRUE(GroupHolds(d, bw::scriptcore::kRecordAutoPlayback));
      const std::vector<uint32_t> painted = Pixels(d);
      EXPECT_NE(std::count(painted.begin(), painted.end(), 0xFF0000FFu) +
                    std::count(painted.begin(), painted.end(), 0xFF00FF00u),
                0);
      results.push_back(painted);
    }
    EXPECT_EQ(current_brush_variant().radius, radius);
    EXPECT_FALSE(auto_painting_state_flag());
    undo_command(false);
    Tools::choose_tool(kBrushToolId);
    reset_autopaint_for_tests();
    install_autopaint_services();
    SetUpEngine();
  }
  engine_host_store().app_resource_file = 0;
  CloseResFile(ref);
  omp_set_num_threads(4);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0], results[1]);
}

// The clone underpainting waits for the flattened copy's rebuild: a change
// while the copy is clean leaves it alone; once it is marked for
// rebuilding, the rebuild runs the pipeline on the copy, commits it at once
// and the settings go back to their defaults.
TEST_F(AutoPaintRun, CloneUnderpaintingProcessesTheRebuiltCopyAndCommits) {
  canvas* d = Photo(40, 30);
  (void)quick_clone_canvas(d);
  rebuild_flattened_copy(d);
  picture* copy = picture_globals().clone_source;
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->flags & kFloaterCloneSource, 0u);
  const std::vector<uint32_t> before = Pixels(copy);
  UnderpaintingBehavior* u = GetUnderpaintingBehavior();
  ASSERT_NE(dynamic_cast<UnderpaintingCloneBehavior*>(u), nullptr);

  set_underpainting_brightness(0x6000);
  EXPECT_EQ(Pixels(copy), before);
  EXPECT_FALSE(u->hasSavedCopy);

  // The colour scheme of slot 1 flattens the copy to its mean colour.
  mark_flattened_copy_dirty(d);
  set_underpainting_color_scheme(1);
  EXPECT_EQ(get_current_picture(), d);
  const std::vector<uint32_t> after = Pixels(picture_globals().clone_source);
  EXPECT_NE(after, before);
  for (uint32_t p : after) ASSERT_EQ(p, after[0]);
  EXPECT_FALSE(u->hasSavedCopy);
  EXPECT_EQ(u->colorScheme, 0);
  EXPECT_DOUBLE_EQ(u->current.brightness, 50.0);
}

// The number of strokes follows the clone source's size and the factor,
// held to 0.01 .. 1; with no clone source there is nothing to paint.
TEST_F(AutoPaintRun, StrokeCountFollowsTheSourceAndTheFactor) {
  AutoPainting* b = GetAutoPaintingBehavior();
  EXPECT_EQ(b->RandomStrokeCount(), 0.0f);
  canvas* big = Document(1000, 1000);
  picture_globals().clone_source = big;
  struct Case {
    int32_t factor;
    float strokes;
  };
  for (const Case& c :
       {Case{65536, 50000.0f}, Case{0, 500.0f}, Case{655, 500.0f}, Case{131072, 50000.0f}}) {
    b->settings.strokeCount = c.factor;
    EXPECT_NEAR(b->RandomStrokeCount(), c.strokes, 0.5f) << c.factor;
  }
  canvas* small = Document(10, 10);
  picture_globals().clone_source = small;
  b->settings.strokeCount = 655;
  EXPECT_LT(b->RandomStrokeCount(), 1.0f);
  EXPECT_GT(b->RandomStrokeCount(), 0.0f);
  picture_globals().clone_source = nullptr;
}

// With no spread the factors are their fields whatever the generator
// gives; with full spread each lies in [0, 2F); pressure never exceeds 1.
TEST_F(AutoPaintRun, RandomStrokesAreShapedFromTheTemplate) {
  AutoPainting* b = GetAutoPaintingBehavior();
  Tools::CapturedPointList& list = Tools::captured_point_list();
  b->strokeTemplate.assign(list.points.begin(), list.points.begin() + list.count);
  b->settings.randomness = 0;
  std::vector<std::vector<stroke_point>> lists;
  for (int32_t seed : {11, 987654}) {
    random_state_a.state = seed;
    random_state_a.seeded = 1;
    b->PrepareRandomStroke();
    lists.emplace_back(list.points.begin(), list.points.begin() + list.count);
  }
  for (int i = 0; i < list.count; ++i) {
    const stroke_point& t = b->strokeTemplate[size_t(i)];
    const stroke_point& w = lists[0][size_t(i)];
    EXPECT_EQ(w.pressure, int32_t(std::trunc(65536.0 * (55706.0 / 65536.0))));
    const double angle = 205888.0 / 65536.0;
    EXPECT_EQ(w.x,
              int32_t(std::trunc(t.x * 0.75 * std::cos(angle) - t.y * 0.75 * std::sin(angle))));
    EXPECT_EQ(w.y,
              int32_t(std::trunc(t.x * 0.75 * std::sin(angle) + t.y * 0.75 * std::cos(angle))));
    EXPECT_EQ(w.x, lists[1][size_t(i)].x);
    EXPECT_EQ(w.pressure, lists[1][size_t(i)].pressure);
  }

  b->settings.randomness = 65536;
  b->settings.pressure = 65536;
  b->settings.rotation = 0;
  for (int32_t seed = 1; seed < 200; ++seed) {
    random_state_a.state = seed * 7919;
    random_state_a.seeded = 1;
    b->PrepareRandomStroke();
    const double length = std::hypot(double(list.points[0].x), double(list.points[0].y));
    const double template_length =
        std::hypot(double(b->strokeTemplate[0].x), double(b->strokeTemplate[0].y));
    EXPECT_LT(length, 2.0 * 0.75 * template_length + 1.0);
    for (int i = 0; i < list.count; ++i) EXPECT_LE(list.points[size_t(i)].pressure, 65536);
  }
}

// Pacing on the virtual clock: full speed never waits; speed 0 waits 30
// ticks, and a stop asked during the wait is answered at the next poll.
TEST_F(AutoPaintRun, PacingWaitsByTheSpeedAndAnswersAStop) {
  struct Counting : AutoPaintingDefaultBehavior {
    int polls = 0;
    int stop_at = -1;
    bool ShouldStop() override {
      if (++polls == stop_at) RequestStop();
      return AutoPaintingDefaultBehavior::ShouldStop();
    }
  } b;
  b.settings.speed = 65536;
  bw::platform::SetVirtualTickCount(100);
  EXPECT_TRUE(b.PaceStroke());
  EXPECT_EQ(TickCount(), 100u);
  EXPECT_EQ(b.polls, 0);

  b.settings.speed = 0;
  EXPECT_TRUE(b.PaceStroke());
  EXPECT_GE(TickCount(), 130u);
  const int full_wait = b.polls;
  EXPECT_GT(full_wait, 1);

  b.polls = 0;
  b.stop_at = 3;
  EXPECT_FALSE(b.PaceStroke());
  EXPECT_EQ(b.polls, 3);
}

// The default behaviour stops at any click while it is in front; the clone
// behaviour only at a press on its Stop button.
TEST_F(AutoPaintRun, AClickStopsOnlyTheDefaultBehaviour) {
  AutoPaintingDefaultBehavior plain;
  AutoPaintingCloneBehavior clone;
  EXPECT_FALSE(plain.ShouldStop());
  bw::platform::SetMouseButtonDown(true);
  EXPECT_TRUE(plain.ShouldStop());
  EXPECT_FALSE(clone.ShouldStop());
  set_other_process_in_front_for_tests(true);
  EXPECT_FALSE(plain.ShouldStop());
  set_other_process_in_front_for_tests(false);
  bw::platform::SetMouseButtonDown(false);
  clone.RequestStop();
  EXPECT_TRUE(clone.ShouldStop());
  // A click come and gone since the last poll (press and release waiting in
  // the input) stops the default behaviour's run too, and that run only.
  plain.playing = true;
  EXPECT_FALSE(plain.ShouldStop());
  bw::platform::PointerEvent click;
  click.kind = bw::platform::kMouseDown;
  bw::platform::PostPointerEvent(click);
  click.kind = bw::platform::kMouseUp;
  bw::platform::PostPointerEvent(click);
  EXPECT_TRUE(plain.ShouldStop());
  plain.playing = false;
  EXPECT_FALSE(plain.ShouldStop());
  plain.playing = true;
  plain.MarkPlaying();
  (void)plain.TakeRunEvent(0, 0);  // the release
  EXPECT_FALSE(plain.ShouldStop());
  plain.playing = false;
}

// The menu's Auto Playback with nothing to paint from leaves no undo step
// and no record.
TEST_F(AutoPaintRun, AnInteractivePlaybackWithoutSourcePaintsNothing) {
  canvas* d = Photo(40, 30);
  picture_globals().clone_source = nullptr;
  (void)GetAutoPaintingBehavior();
  const int32_t entries = list_count(&d->undo_list);
  EXPECT_EQ(Tools::RunAutoPlayback(false, 0), 0);
  EXPECT_EQ(list_count(&d->undo_list), entries);
}

}  // namespace

namespace {

// A document keeps the settings its file brought; the current document's
// save writes the current settings; a window switch hands them over.
TEST_F(AutoPaintRun, ADocumentKeepsItsSettingsAcrossSavesAndWindowSwitches) {
  clone_features() = false;  // the default behaviour gives documents a record
  canvas* first = Photo(20, 20);
  ASSERT_NE(first->auto_paint_object, nullptr);
  canvas* second = Document(20, 20);
  AutoPainting* b = GetAutoPaintingBehavior();

  AutoPaintingSettings stored;
  stored.speed = 1234;
  set_stroke_name(&stored, "Loop");
  std::vector<uint8_t> block(kAutoPaintSettingsBytes);
  encode_autopaint_settings(stored, block.data());
  EXPECT_FALSE(decode_document_settings(first, block.data(), block.size() - 1));
  EXPECT_NE(first->auto_paint_object->settings.speed, 1234);
  ASSERT_TRUE(decode_document_settings(first, block.data(), block.size()));
  EXPECT_EQ(first->auto_paint_object->settings.speed, 1234);

  // Not current: its own record is written; current: the current settings.
  set_current_picture(second);
  front_document_settings_changed(second);
  std::vector<uint8_t> out;
  ASSERT_TRUE(encode_document_settings(first, &out));
  EXPECT_EQ(out, block);
  b->settings.speed = 777;
  ASSERT_TRUE(encode_document_settings(second, &out));
  AutoPaintingSettings written;
  ASSERT_TRUE(decode_autopaint_settings(out.data(), out.size(), &written));
  EXPECT_EQ(written.speed, 777);

  front_document_settings_changed(first);
  EXPECT_EQ(b->settings.speed, 1234);
  EXPECT_EQ(second->auto_paint_object->settings.speed, 777);
  b->settings.speed = 55;
  front_document_settings_changed(second);
  EXPECT_EQ(b->settings.speed, 777);
  EXPECT_EQ(first->auto_paint_object->settings.speed, 55);
}

}  // namespace

namespace {

// The strokes the application ships in its settings file: each one the
// library lists loads within the point list, centred as a recorded stroke
// is stored, and a random-strokes run plays it; the first is the default
// stroke the strings name. (The content test runs these.)
class ShippedStrokes : public AutoPaintRun {
 protected:
  void SetUp() override {
    AutoPaintRun::SetUp();
    InstallResourceFlippers();  // as start-up does: the points arrive in host order
    const std::string path = (bwtest::SourceResources() / "Brushwerk Libraries").string();
    file_ = OpenResFileAtPath(TVXStringUTF8(path.c_str()), kResPermRead, true);
    ASSERT_GT(file_, 0) << path;
    set_stroke_settings_file(file_);
    Tools::rebuild_strokes_menu();
  }
  void TearDown() override {
    set_stroke_settings_file(0);
    if (file_ > 0) CloseResFile(file_);
    AutoPaintRun::TearDown();
  }
  ResFileRefNum file_ = 0;
};

TEST_F(ShippedStrokes, EveryStrokeLoadsAndPlays) {
  const std::vector<std::string> names = Tools::stroke_library_state().items;
  ASSERT_GE(names.size(), 2u);  // the shipped styles use shapes 1 and 2
  EXPECT_EQ(names[0], "Default Stroke");
  TVXStringUTF8 default_name;
  if (localized_string(1004, 9, &default_name)) {
    EXPECT_EQ(default_name.ToStdString(), names[0]);
  }

  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    ASSERT_TRUE(Tools::load_stroke_named(names[i]));
    const Tools::CapturedPointList& list = Tools::captured_point_list();
    ASSERT_GE(list.count, 2);
    int32_t min_x = INT32_MAX, max_x = INT32_MIN, min_y = INT32_MAX, max_y = INT32_MIN;
    for (int16_t k = 0; k < list.count; ++k) {
      const stroke_point& p = list.points[size_t(k)];
      EXPECT_GT(p.pressure, 0);
      EXPECT_LE(p.pressure, 65536);
      min_x = std::min(min_x, p.x);
      max_x = std::max(max_x, p.x);
      min_y = std::min(min_y, p.y);
      max_y = std::max(max_y, p.y);
    }
    EXPECT_LE(std::abs(int64_t(min_x) + max_x), 65536);
    EXPECT_LE(std::abs(int64_t(min_y) + max_y), 65536);

    bw::platform::SetVirtualTickCount(5000);
    canvas* d = Photo(120, 90);
    AutoPainting* b = GetAutoPaintingBehavior();
    ASSERT_EQ(bw::platform::CountMenuItems(b->strokeMenu), names.size());
    b->settings.smartStrokes = false;
    RunStyle().shape = int16_t(i + 1);
    RunStyle().strokeCount = 200;  // 120 x 90 x 0.05 x 0.003: one stroke
    RunAutoPainting();
    const std::vector<uint32_t> painted = Pixels(d);
    EXPECT_GT(std::count(painted.begin(), painted.end(), 0xFF0000FFu) +
                  std::count(painted.begin(), painted.end(), 0xFF00FF00u),
              0);
    undo_command(false);
    Tools::choose_tool(kBrushToolId);
    reset_autopaint_for_tests();
    install_autopaint_services();
    SetUpEngine();
  }
}

}  // namespace
