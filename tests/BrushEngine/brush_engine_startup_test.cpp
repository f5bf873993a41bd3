#include "BrushEngine/BrushEngineStartup.h"

#include <gtest/gtest.h>

#include <omp.h>
#include "platform/os/threads.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BrushEngine/brushengine_wiring.h"
#include "BrushEngine/dabs/DabStamp.h"
#include "BrushEngine/dabs/RowProcs.h"
#include "BrushEngine/engine_host_fixture.h"
#include "BrushEngine/models/BrushModelRegistry.h"
#include "BrushEngine/stroke/CBrush.h"
#include "BrushEngine/stroke/RakeStrokes.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXFlippers.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/seams.h"
#include "rip/Random.h"
#include "support/shipped_resources.h"
#include "support/test_env.h"

namespace {

using enginetest::FakeHost;

void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v >> 8);
  b[at + 1] = uint8_t(v);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

// A data-fork resource file holding one resource (big-endian on disk).
std::vector<uint8_t> ResourceFile(uint32_t type, int16_t id, const std::vector<uint8_t>& data) {
  const uint32_t data_offset = 256, data_length = uint32_t(data.size()) + 4;
  const uint32_t map_offset = data_offset + data_length, map_length = 16 + 14 + 2 + 8 + 12;
  std::vector<uint8_t> f(map_offset + map_length, 0);
  Put32(f, 0, data_offset);
  Put32(f, 4, map_offset);
  Put32(f, 8, data_length);
  Put32(f, 12, map_length);
  Put32(f, data_offset, uint32_t(data.size()));
  std::copy(data.begin(), data.end(), f.begin() + data_offset + 4);
  const size_t m = map_offset;
  for (int i = 0; i < 16; ++i) f[m + size_t(i)] = f[size_t(i)];
  Put16(f, m + 24, 28);          // type list offset
  Put16(f, m + 26, map_length);  // name list offset (no names)
  Put16(f, m + 28, 0);           // types - 1
  Put32(f, m + 30, type);
  Put16(f, m + 34, 0);   // resources - 1
  Put16(f, m + 36, 10);  // reference list, from the type list
  Put16(f, m + 38, uint32_t(uint16_t(id)));
  Put16(f, m + 40, 0xFFFF);  // no name
  Put32(f, m + 42, 0);       // attributes and data offset 0
  return f;
}

std::vector<uint8_t> BristlePatternData() {
  std::vector<uint8_t> d(2 + 2 * 12, 0);
  Put16(d, 0, 2);
  const uint32_t w[6] = {0x40000000u, 0x40000000u, 0x10000000u,
                         0xC0000000u, 0x80000000u, 0x04000000u};
  for (int i = 0; i < 6; ++i) Put32(d, 2 + size_t(i) * 4, w[i]);
  return d;
}

// Brush models that record how the engine drove them.
struct Calls {
  int resets = 0, attaches = 0, begins = 0, firsts = 0, nexts = 0, reports = 0;
  IntRect last_report{};
};
Calls g_calls;

class RecordingBrush : public CBrush {
 public:
  RecordingBrush(int8_t code, engine_context* c, int k) : CBrush(code, c), kind(k) {}
  void Reset() override { ++g_calls.resets; }
  void Attach(PaintTarget* t, PaintTarget* s, stroke_settings* st) override {
    ++g_calls.attaches;
    StoreAttachment(t, s, st);
  }
  void PaintSegment(const stroke_point* from, const stroke_point* to, uint8_t first, uint8_t c,
                    uint8_t d) override {
    PaintSegmentInOrder(from, to, first, c, d, false, nullptr, [](const IntRect* r, bool) {
      ++g_calls.reports;
      g_calls.last_report = *r;
    });
  }
  void EndStroke(IntRect* r) override { *r = empty_brush_rect(); }
  EnginePixel GetPaintColor() override { return context()->colour; }
  void ReloadColor() override {}
  void BeginSegment(const stroke_point*, const stroke_point*, uint8_t) override {
    ++g_calls.begins;
  }
  void PaintFirstPoint(const stroke_point*, const stroke_point*) override { ++g_calls.firsts; }
  void PaintNextPoint(const stroke_point*, const stroke_point*, uint8_t, IntRect*) override {
    ++g_calls.nexts;
  }
  int kind;  // the registered model that made it
};

template <int K>
CBrush* Make(int8_t code, engine_context* c) {
  return new RecordingBrush(code, c, K);
}

// The engine's models by the brush types they serve, each registered again
// with a factory of recording brushes: model k makes brushes of kind k.
void RegisterRecordingModels(const char* only = nullptr) {
  reset_brush_models_for_tests();
  register_engine_brush_models();
  const std::vector<BrushModel> engine(brush_models().begin(), brush_models().end());
  reset_brush_models_for_tests();
  static constexpr brush_factory_t kMake[] = {Make<0>, Make<1>, Make<2>, Make<3>,
                                              Make<4>, Make<5>, Make<6>, Make<7>};
  ASSERT_EQ(engine.size(), std::size(kMake));
  for (size_t k = 0; k < engine.size(); ++k) {
    if (only != nullptr && std::string(engine[k].name) != only) continue;
    BrushModel recording = engine[k];
    recording.factory = kMake[k];
    ASSERT_TRUE(register_brush_model(recording));
  }
}

// The index in brush_models() of the model serving a type code.
int ModelIndexOfTypeCode(int code) {
  const BrushModel* m = brush_model_for_type_code(code);
  return m != nullptr ? int(m - brush_models().data()) : -1;
}

class BrushEngineStartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    enginetest::ResetEngine();
    g_calls = Calls{};
    InstallResourceFlippers();
    const auto dir = bwtest::FreshDir("engine_resources");
    path_ = (dir / "App.rsrc").string();
    const auto bytes = ResourceFile(0x50535432, 1, BristlePatternData());
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    TVXStringUTF8 p;
    p.AssignUTF8(path_.c_str());
    host_.app_file = OpenResFileAtPath(p, kResPermRead, true);
    ASSERT_GT(host_.app_file, 0);
    host_.variant.dab_type = 9;
    host_.variant.pen_type = kPenDrop;
    host_.variant.radius = 33.0f;
    host_.variant.thinness = 0.5f;
    host_.Install();
  }
  void TearDown() override {
    enginetest::ResetEngine();
    reset_resource_files_for_tests();
    ResetResourceFlippers();
  }
  std::string path_;
  FakeHost host_;
};

TEST_F(BrushEngineStartupTest, StartUpBuildsTheTableAndResetsTheVariant) {
  RegisterRecordingModels();
  host_.dab_proc = stamp_clone_dab;  // the drop method's stamp, say
  reset_rake_for_tests();
  ASSERT_EQ(get_rake_bristles(), nullptr);
  ASSERT_TRUE(InitBrushEngine(nullptr));
  EXPECT_EQ(static_bristle_pattern().count, 2);
  engine_context* ctx = current_engine_context();
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ctx->in_use, 1);
  EXPECT_NE(ctx->random, nullptr);
  EXPECT_EQ(ctx->current_brush, nullptr);
  EXPECT_EQ(engine_state().globals.engine_context_holder, ctx);
  brush_table* table = current_brush_table();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(engine_state().globals.brush_table_holder, table);
  ASSERT_EQ(table->count, 22);
  for (int code = 0; code < table->count; ++code) {
    auto* b = dynamic_cast<RecordingBrush*>(table->entries[code]);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->type_code(), code);
    EXPECT_EQ(b->context(), ctx);
    EXPECT_EQ(b->kind, ModelIndexOfTypeCode(code));
  }
  EXPECT_STREQ(brush_model_for_type_code(6)->name, "knife");
  EXPECT_STREQ(brush_model_for_type_code(5)->name, "rendered");
  EXPECT_STREQ(brush_model_for_type_code(21)->name, "digital oil");
  const brush_variant& v = host_.variant;
  EXPECT_EQ(v.pen_type, 0);
  EXPECT_EQ(v.dab_type, 0);
  EXPECT_EQ(v.radius, 4.0f);
  EXPECT_EQ(v.min_radius_fraction, 1.0f);
  EXPECT_EQ(v.thinness, 1.0f);
  EXPECT_EQ(v.radius_log, 1.01f);
  // With only the host's tables installed the engine starts its own parts:
  // the bristle table, the neutral variant's procedures (the drop method of
  // the fixture's variant is gone) and the stamps' per-thread state.
  const rake_bristle* bristles = get_rake_bristles();
  ASSERT_NE(bristles, nullptr);
  EXPECT_TRUE(place_rake_bristles(kRakeBristleCount));
  EXPECT_EQ(bristles[kRakeBristleCount - 1].next, &bristles[0]);
  EXPECT_EQ(host_.dab_proc, nullptr);
  EXPECT_EQ(engine_state().row_proc, row_proc_none);
  EXPECT_EQ(engine_state().dab_thread_count, bw::platform::kMaxTeamThreads);
  EXPECT_EQ(engine_startup_missing(), 0u);
}

TEST_F(BrushEngineStartupTest, ShippedResourceFileHoldsThePattern) {
  const ResFileRefNum shipped = bwtest::OpenShippedResourceFile();
  ASSERT_GT(shipped, 0);
  ASSERT_EQ(load_static_bristle_pattern(shipped), 1);
  const BristlePattern& pattern = static_bristle_pattern();
  EXPECT_EQ(pattern.count, 256);
  EXPECT_EQ(pattern.count_root, 16.0);
  EXPECT_GT(pattern.mean_size, 0.03);
  EXPECT_LT(pattern.mean_size, 0.09);
  for (int i = 0; i < pattern.count; ++i) {
    ASSERT_GE(pattern.entries[size_t(i)].x, 0.0);
    ASSERT_LT(pattern.entries[size_t(i)].x, 1.0);
  }
}

TEST_F(BrushEngineStartupTest, StartUpFailsWithoutThePattern) {
  host_.app_file = 0;
  host_.Install();
  EXPECT_FALSE(InitBrushEngine(nullptr));
  EXPECT_EQ(current_brush_table(), nullptr);
  EXPECT_EQ(host_.variant.radius, 33.0f);  // not reset
}

TEST_F(BrushEngineStartupTest, MissingFactoryLeavesNullEntries) {
  RegisterRecordingModels("knife");
  ASSERT_TRUE(InitBrushEngine(nullptr));
  EXPECT_NE(current_brush_table()->entries[6], nullptr);
  EXPECT_EQ(current_brush_table()->entries[0], nullptr);
}

TEST_F(BrushEngineStartupTest, DabTypeSelectsItsBrush) {
  RegisterRecordingModels();
  ASSERT_TRUE(InitBrushEngine(nullptr));
  brush_table* t = current_brush_table();
  host_.current_colour = 0x123456;
  struct Case {
    int32_t dab_type;
    int entry;
  } cases[] = {{7, 6}, {13, 5}, {5, 0}, {12, 4}, {14, 9}, {26, 21}};
  for (const Case& c : cases) {
    host_.variant.dab_type = c.dab_type;
    select_current_brush();
    EXPECT_EQ(current_engine_context()->current_brush, t->entries[c.entry]) << c.dab_type;
  }
  EXPECT_EQ(current_engine_context()->colour, 0x123456u);
  const int resets = g_calls.resets;
  host_.variant.dab_type = 3;  // a classic dab keeps the brush
  select_current_brush();
  EXPECT_EQ(current_engine_context()->current_brush, t->entries[21]);
  EXPECT_EQ(g_calls.resets, resets);
  host_.variant.dab_type = 40;  // an unknown model keeps it too
  select_current_brush();
  EXPECT_EQ(current_engine_context()->current_brush, t->entries[21]);
  EXPECT_EQ(brush_table_index_for_dab_type(4), -1);
}

TEST_F(BrushEngineStartupTest, ScratchHasOneSlotPerThread) {
  host_.pen_width = 10;
  host_.pen_height = 6;
  host_.pen_bounds = {-3, -5, 3, 5};
  alloc_engine_scratch();
  const engine_scratch& sc = current_engine_scratch();
  EXPECT_TRUE(sc.complete);
  EXPECT_EQ(sc.thread_slots, bw::platform::kMaxTeamThreads);
  EXPECT_EQ(sc.thread_filled, omp_get_max_threads());
  EXPECT_EQ(bw::platform::GetPtrSize(reinterpret_cast<bw::platform::Ptr>(sc.pen_pixels)), 240);
  EXPECT_EQ(bw::platform::GetPtrSize(reinterpret_cast<bw::platform::Ptr>(sc.rect_a)), 240);
  EXPECT_EQ(bw::platform::GetPtrSize(reinterpret_cast<bw::platform::Ptr>(sc.bordered_mask)), 96);
  for (int i = 0; i < sc.thread_filled; ++i) {
    engine_thread_buffers b = get_thread_scratch(i);
    ASSERT_NE(b.pen_pixels, nullptr);
    EXPECT_EQ(bw::platform::GetPtrSize(reinterpret_cast<bw::platform::Ptr>(b.pen_pixels)), 240);
    EXPECT_EQ(bw::platform::GetPtrSize(reinterpret_cast<bw::platform::Ptr>(b.row_buffer)), 168);
  }
  // A thread number outside the sets gets nothing rather than a stray slot.
  EXPECT_EQ(get_thread_scratch(sc.thread_slots).pen_pixels, nullptr);
  EXPECT_EQ(get_thread_scratch(-1).pen_pixels, nullptr);
  alloc_engine_scratch();  // reallocation frees the old sets
  EXPECT_TRUE(current_engine_scratch().complete);
}

// A team raised past the default after the scratch was made: every thread
// fills its own slot on first use and gets whole blocks.
TEST_F(BrushEngineStartupTest, TeamLargerThanTheDefaultGetsScratchOnEveryThread) {
  const int saved = omp_get_max_threads();
  omp_set_num_threads(2);
  host_.pen_width = 12;
  host_.pen_height = 5;
  host_.pen_bounds = {-2, -6, 3, 6};
  alloc_engine_scratch();
  EXPECT_EQ(current_engine_scratch().thread_filled, 2);
  constexpr int kTeam = 9;
  std::array<int, kTeam> whole{};
#pragma omp parallel num_threads(kTeam)
  {
    const int t = omp_get_thread_num();
    const engine_thread_buffers b = get_thread_scratch(t);
    if (b.pen_pixels != nullptr && b.row_buffer != nullptr && b.grain_row != nullptr) {
      std::memset(b.pen_pixels, t, 12 * 5 * 4);
      std::memset(b.row_buffer, t, 12 * 16 + 8);
      std::memset(b.grain_row, t, 12);
      whole[size_t(t)] = omp_get_num_threads() == kTeam ? 1 : -1;
    }
  }
  omp_set_num_threads(saved);
  for (int t = 0; t < kTeam; ++t) EXPECT_EQ(whole[size_t(t)], 1) << "thread " << t;
  // Each slot keeps its own block; the next allocation starts afresh.
  EXPECT_NE(get_thread_scratch(8).pen_pixels, get_thread_scratch(7).pen_pixels);
  EXPECT_EQ(get_thread_scratch(8).pen_pixels[0], 8);
  alloc_engine_scratch();
  EXPECT_TRUE(current_engine_scratch().complete);
}

TEST_F(BrushEngineStartupTest, BuffersCheckFollowsTheInstalledStamp) {
  host_.variant.dab_type = 0;
  host_.variant.stroke_type = 0;
  host_.dab_proc = stamp_clone_dab;
  EXPECT_TRUE(needs_thread_pen_buffers());
  EXPECT_FALSE(ensure_engine_buffers());  // nothing allocated yet
  host_.variant.stroke_type = 3;          // the image hose needs no pen buffer
  EXPECT_TRUE(ensure_engine_buffers());
  host_.variant.stroke_type = 0;
  host_.dab_proc = stamp_embossed_grain_dab;
  host_.dab.uses_mask_buffer = 1;
  EXPECT_TRUE(needs_shared_pen_buffer());
  host_.pen_width = host_.pen_height = 4;
  host_.pen_bounds = {-2, -2, 2, 2};
  alloc_engine_scratch();
  EXPECT_TRUE(ensure_engine_buffers());
  host_.dab_proc = nullptr;
  EXPECT_FALSE(needs_thread_pen_buffers());
}

TEST_F(BrushEngineStartupTest, ColourChangeUpdatesTheContext) {
  RegisterRecordingModels();
  ASSERT_TRUE(InitBrushEngine(nullptr));
  host_.current_colour = 0xABCDEF;
  engine_color_changed();  // no brush-model variant: no reset
  EXPECT_EQ(current_engine_context()->colour, 0xABCDEFu);
  EXPECT_EQ(g_calls.resets, 0);
  EXPECT_EQ(host_.clear_mixer_calls, 1);

  host_.variant.dab_type = 7;
  select_current_brush();
  const int resets = g_calls.resets;
  engine_color_changed();
  EXPECT_EQ(g_calls.resets, resets + 1);

  host_.variant.dab_type = 0;
  host_.variant.pen_type = kPenGrainColorize;  // colourize: the ramp follows the colours
  host_.dab.dab_colour = 0xFF0000;
  host_.dab.dab_second_colour = 0x0000FF;
  engine_color_changed();
  ASSERT_NE(host_.dab.colour_ramp, nullptr);
  EXPECT_EQ(host_.dab.colour_ramp[0], 0x0000FFu);
  EXPECT_EQ(host_.dab.colour_ramp[255], 0xFF0000u);
}

// The model's colour-change call: only a brush-model variant (dab type
// above 4) with a current model is reset; nothing before start-up.
TEST_F(BrushEngineStartupTest, BrushModelColourChangeResetsOnlyACurrentModel) {
  notify_brush_model_color_changed();  // no context yet
  RegisterRecordingModels();
  ASSERT_TRUE(InitBrushEngine(nullptr));
  host_.variant.dab_type = 7;
  current_engine_context()->current_brush = nullptr;
  const int at_start = g_calls.resets;
  notify_brush_model_color_changed();
  EXPECT_EQ(g_calls.resets, at_start);
  select_current_brush();
  ASSERT_NE(current_engine_context()->current_brush, nullptr);
  struct Case {
    int32_t dab_type;
    int resets;
  } cases[] = {{4, 0}, {5, 1}, {26, 1}, {0, 0}};
  for (const Case& c : cases) {
    host_.variant.dab_type = c.dab_type;
    const int before = g_calls.resets;
    notify_brush_model_color_changed();
    EXPECT_EQ(g_calls.resets - before, c.resets) << c.dab_type;
  }
  EXPECT_EQ(host_.clear_mixer_calls, 0);  // only the model hears of it
}

TEST_F(BrushEngineStartupTest, EngineSeedIsReadWithoutAdvancingAndSetLikeSetSeed) {
  EXPECT_EQ(get_engine_random_seed(), 0);  // no context yet
  set_engine_random_seed(5);               // and nothing to set
  RegisterRecordingModels();
  ASSERT_TRUE(InitBrushEngine(nullptr));
  CRandom* random = current_engine_context()->random;
  ASSERT_NE(random, nullptr);
  const float table_entry = random->TableEntry(7);
  struct Case {
    int32_t seed;
    int32_t state;
  } cases[] = {{424242, 424242}, {1, 1}, {0, kRandomFallbackSeed}, {-9, kRandomFallbackSeed}};
  for (const Case& c : cases) {
    set_engine_random_seed(c.seed);
    EXPECT_EQ(get_engine_random_seed(), c.state) << c.seed;
    EXPECT_EQ(get_engine_random_seed(), c.state) << "a read advances nothing";
  }
  EXPECT_EQ(random->TableEntry(7), table_entry);  // the table is kept
  random->NextInt();
  EXPECT_EQ(get_engine_random_seed(), park_miller_step(kRandomFallbackSeed));
}

TEST_F(BrushEngineStartupTest, SegmentsCallFirstOrNextPointNeverBoth) {
  RegisterRecordingModels();
  ASSERT_TRUE(InitBrushEngine(nullptr));
  CBrush* b = current_brush_table()->entries[0];
  b->Attach(nullptr, nullptr, nullptr);
  b->PaintSegment(nullptr, nullptr, 1, 0, 0);
  EXPECT_EQ(g_calls.firsts, 1);
  EXPECT_EQ(g_calls.nexts, 0);
  b->PaintSegment(nullptr, nullptr, 0, 0, 0);
  b->PaintSegment(nullptr, nullptr, 0, 0, 0);
  EXPECT_EQ(g_calls.firsts, 1);
  EXPECT_EQ(g_calls.nexts, 2);
  EXPECT_EQ(g_calls.begins, 3);
  EXPECT_EQ(g_calls.reports, 3);  // empty rectangles are still reported
  EXPECT_GT(g_calls.last_report.left, g_calls.last_report.right);
  b->Reset();
  b->Reset();
}

}  // namespace
