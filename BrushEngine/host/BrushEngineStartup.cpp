#include "BrushEngine/host/BrushEngineStartup.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <memory>
#include <new>

#include "BrushEngine/dabs/DabMethodTable.h"
#include "BrushEngine/dabs/DabStamp.h"
#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/dabs/PenTypes.h"
#include "BrushEngine/dabs/WetPaint.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/models/CBrush.h"
#include "BrushEngine/stroke/RakeStrokes.h"
#include "BrushEngine/stroke/VariantPredicates.h"
#include "platform/memory.h"
#include "platform/threads.h"
#include "rip/MemoryBlocks.h"
#include "rip/Random.h"

namespace {

struct StartupState {
  RIPGlobals* raster_globals = nullptr;
  uint32_t missing = 0;
  engine_context* context = nullptr;
  brush_table* table = nullptr;
  engine_scratch scratch;
};

StartupState& S() {
  static StartupState state;
  return state;
}

brush_variant* CurrentVariant() {
  brush_variant** slot = engine_state().globals.current_variant;
  return slot ? *slot : nullptr;
}

EnginePixel HostCurrentColour() {
  EnginePixel* c = engine_state().globals.current_colour;
  return c ? *c : 0;
}

void DestroyTable() {
  StartupState& s = S();
  if (s.table) {
    if (s.table->entries != nullptr) {
      for (int32_t code = 0; code < s.table->count; ++code) delete s.table->entries[code];
      dispose_offset_ptr(s.table->entries);
    }
    dispose_offset_ptr(s.table);
    s.table = nullptr;
  }
  if (s.context) {
    delete s.context->random;
    delete s.context;
    s.context = nullptr;
  }
  engine_state().globals.engine_context_holder = nullptr;
  engine_state().globals.brush_table_holder = nullptr;
}

uint8_t* NewBlock(int64_t bytes, bool* complete) {
  if (bytes < 0 || bytes > INT32_MAX) {
    *complete = false;
    return nullptr;
  }
  auto* p = reinterpret_cast<uint8_t*>(new_ptr_with_reserve(int32_t(bytes)));
  if (p == nullptr) *complete = false;
  return p;
}

void FreeBlock(uint8_t*& p) {
  if (p) bw::platform::DisposePtr(reinterpret_cast<bw::platform::Ptr>(p));
  p = nullptr;
}

void FreeThreadSet(uint8_t**& set, int32_t filled) {
  if (set == nullptr) return;
  for (int32_t i = 0; i < filled; ++i) FreeBlock(set[i]);
  delete[] set;
  set = nullptr;
}

// The blocks of the slots past the default team: the platform's allocator
// is main-thread only, so a thread filling its own slot inside a region
// takes ordinary memory, one array per set.
using LateBlocks = std::array<std::unique_ptr<uint8_t[]>, bw::platform::kMaxTeamThreads>;
std::array<LateBlocks, 3> g_late_blocks;

uint8_t** NewThreadSet(int32_t slots, int32_t filled, int64_t bytes, bool* complete) {
  auto** set = new (std::nothrow) uint8_t*[size_t(slots)]();
  if (set == nullptr) {
    *complete = false;
    return nullptr;
  }
  for (int32_t i = 0; i < filled; ++i) set[i] = NewBlock(bytes, complete);
  return set;
}

void FillLateSlot(uint8_t** set, LateBlocks& late, int32_t thread, int64_t bytes) {
  if (set == nullptr || set[thread] != nullptr || bytes < 0 || bytes > INT32_MAX) return;
  late[size_t(thread)].reset(new (std::nothrow) uint8_t[size_t(bytes > 0 ? bytes : 1)]());
  set[thread] = late[size_t(thread)].get();
}

void FreeScratch(engine_scratch& sc) {
  FreeBlock(sc.pen_pixels);
  FreeBlock(sc.rect_a);
  FreeBlock(sc.rect_b);
  FreeBlock(sc.rect_c);
  FreeBlock(sc.rect_d);
  FreeBlock(sc.bordered_mask);
  FreeBlock(sc.pen_mask);
  FreeThreadSet(sc.thread_pen_pixels, sc.thread_filled);
  FreeThreadSet(sc.thread_row_buffers, sc.thread_filled);
  FreeThreadSet(sc.thread_grain_rows, sc.thread_filled);
  for (LateBlocks& late : g_late_blocks)
    for (auto& block : late) block.reset();
  sc = engine_scratch{};
}

bool ClassicPenVariant(const brush_variant* v) {
  return v != nullptr && v->dab_type < 5 && v->stroke_type != kStrokeImageHose;
}

}  // namespace

uint32_t engine_startup_missing() {
  return S().missing;
}

RIPGlobals* engine_raster_globals() {
  return S().raster_globals;
}

void init_engine_context(engine_context* context) {
  context->in_use = 1;
  context->colour = 0;
  context->current_brush = nullptr;
  context->random = nullptr;
  context->random = new CRandom();  // an exception passes on; the caller frees the context
}

void BuildBrushTable() {
  StartupState& s = S();
  DestroyTable();
  auto* context = new engine_context();
  try {
    init_engine_context(context);
  } catch (...) {
    delete context;
    throw;
  }
  s.context = context;
  engine_state().globals.engine_context_holder = context;

  const int32_t count = brush_type_code_count();
  void* block = new_counted_ptr(int32_t(sizeof(brush_table)));
  if (block == nullptr) return;
  auto* entries = static_cast<CBrush**>(new_counted_ptr_clear(int32_t(count * sizeof(CBrush*))));
  if (entries == nullptr) {
    dispose_offset_ptr(block);
    return;
  }
  s.table = new (block) brush_table{count, entries};
  engine_state().globals.brush_table_holder = s.table;
  for (int32_t code = 0; code < count; ++code) {
    const BrushModel* model = brush_model_for_type_code(code);
    s.table->entries[code] = model != nullptr ? model->factory(int8_t(code), context) : nullptr;
  }
}

engine_context* current_engine_context() {
  return S().context;
}
brush_table* current_brush_table() {
  return S().table;
}

bool InitBrushEngine(RIPGlobals* raster_globals) {
  StartupState& s = S();
  s.raster_globals = raster_globals;
  s.missing = 0;
  if (!alloc_rake_table()) return false;
  int16_t* app_file = engine_state().globals.app_resource_file;
  if (load_static_bristle_pattern(app_file ? *app_file : 0) == 0) return false;
  BuildBrushTable();

  if (brush_variant* v = CurrentVariant()) {
    v->version_number = 0;
    v->variant_name[0] = 0;
    v->dab_type = 0;
    v->dab_flags = 0;
    v->brush_source = 0;
    v->stroke_type = 0;
    v->pen_type = kPenNone;
    v->behavior_flags = 0;
    v->pen_control_flags = 0;
    v->radius_log = 1.01f;
    v->thinness = 1.0f;
    v->min_radius_fraction = 1.0f;
    v->radius = 4.0f;
  }
  SelectDabMethod();
  if (!alloc_dab_thread_state()) s.missing |= kStartupNoDabThreadState;
  return true;
}

void select_current_brush() {
  StartupState& s = S();
  brush_variant* v = CurrentVariant();
  if (v == nullptr || v->dab_type <= 4 || s.context == nullptr || s.table == nullptr) return;
  const int index = brush_table_index_for_dab_type(v->dab_type);
  if (index >= 0 && index < s.table->count) {
    s.context->current_brush = s.table->entries[index];
  } else if (s.context->current_brush == nullptr && s.table->count > 0) {
    s.context->current_brush = s.table->entries[0];
  }
  s.context->colour = HostCurrentColour();
  if (s.context->current_brush) s.context->current_brush->Reset();
}

// ---- Scratch -------------------------------------------------------------

void alloc_engine_scratch() {
  if (pen_build_in_progress()) return;
  engine_scratch& sc = S().scratch;
  const engine_host_globals& g = engine_state().globals;
  const int16_t w = g.pen_width ? *g.pen_width : 0;
  const int16_t h = g.pen_height ? *g.pen_height : 0;
  const QDRect r = g.pen_bounds ? *g.pen_bounds : QDRect{};
  FreeScratch(sc);
  sc.pen_width = w;
  sc.pen_height = h;
  sc.pen_bounds = r;
  const int64_t W = w > 0 ? w : 0, H = h > 0 ? h : 0;
  const int64_t rw = r.right > r.left ? r.right - r.left : 0;
  const int64_t rh = r.bottom > r.top ? r.bottom - r.top : 0;
  bool complete = true;
  sc.pen_pixels = NewBlock(W * H * 4, &complete);
  sc.rect_a = NewBlock(rw * rh * 4, &complete);
  sc.rect_b = NewBlock(rw * rh * 4, &complete);
  sc.rect_c = NewBlock(rw * rh * 4, &complete);
  sc.rect_d = NewBlock(rw * rh * 4, &complete);
  sc.bordered_mask = NewBlock((W + 2) * (H + 2), &complete);
  sc.pen_mask = NewBlock(W * H, &complete);
  // Every slot a team may have, so that a team larger than the default one
  // (a count raised after start-up) still gets scratch on every thread.
  const int32_t n = bw::platform::kMaxTeamThreads;
  const int32_t team = std::clamp(omp_get_max_threads(), 1, n);
  sc.thread_slots = n;
  sc.thread_filled = team;
  sc.thread_pen_bytes = W * H * 4;
  sc.thread_row_bytes = W * 16 + 8;
  sc.thread_grain_bytes = W;
  sc.thread_pen_pixels = NewThreadSet(n, team, sc.thread_pen_bytes, &complete);
  sc.thread_row_buffers = NewThreadSet(n, team, sc.thread_row_bytes, &complete);
  sc.thread_grain_rows = NewThreadSet(n, team, sc.thread_grain_bytes, &complete);
  sc.allocated = true;
  sc.complete = complete;
}

const engine_scratch& current_engine_scratch() {
  return S().scratch;
}

engine_thread_buffers get_thread_scratch(int32_t thread) {
  engine_scratch& sc = S().scratch;
  engine_thread_buffers b;
  if (thread < 0 || thread >= sc.thread_slots) return b;
  // Only the slot's own thread writes it while a team runs.
  if (!omp_in_parallel() || thread == bw::platform::team_slot()) {
    FillLateSlot(sc.thread_pen_pixels, g_late_blocks[0], thread, sc.thread_pen_bytes);
    FillLateSlot(sc.thread_row_buffers, g_late_blocks[1], thread, sc.thread_row_bytes);
    FillLateSlot(sc.thread_grain_rows, g_late_blocks[2], thread, sc.thread_grain_bytes);
  }
  if (sc.thread_pen_pixels) b.pen_pixels = sc.thread_pen_pixels[thread];
  if (sc.thread_row_buffers) b.row_buffer = sc.thread_row_buffers[thread];
  if (sc.thread_grain_rows) b.grain_row = sc.thread_grain_rows[thread];
  return b;
}

bool needs_thread_pen_buffers() {
  if (!ClassicPenVariant(CurrentVariant())) return false;
  const dab_proc_t p = installed_dab_proc();
  return p != nullptr &&
         (p == stamp_embossed_grain_dab || p == stamp_clone_dab || p == clone_depth_stamp);
}

bool needs_shared_pen_buffer() {
  if (!ClassicPenVariant(CurrentVariant())) return false;
  const dab_proc_t p = installed_dab_proc();
  const dab_state* d = engine_state().dab;
  return p != nullptr && p == stamp_embossed_grain_dab && d != nullptr && d->uses_mask_buffer != 0;
}

bool ensure_engine_buffers() {
  const engine_scratch& sc = S().scratch;
  if (needs_thread_pen_buffers() && sc.thread_pen_pixels == nullptr) return false;
  if (needs_shared_pen_buffer() && sc.pen_pixels == nullptr) return false;
  // The rectangle buffers and masks are used by the colour well, the nozzles
  // and the depth fetch of every classic stroke: a block that could not be
  // had stops the stroke rather than crash it.
  if (sc.allocated && !sc.complete && ClassicPenVariant(CurrentVariant())) return false;
  return true;
}

void engine_color_changed() {
  brush_variant* v = CurrentVariant();
  if (v != nullptr && dab_method_builds_colour_ramp(v->pen_type)) build_colour_ramp();
  engine_context* context = S().context;
  if (context) context->colour = HostCurrentColour();
  notify_brush_model_color_changed();
  if (auto clear = engine_state().callbacks.clear_mixer_brush_colours) clear();
}

int32_t get_engine_random_seed() {
  const engine_context* context = S().context;
  return context != nullptr && context->random != nullptr ? context->random->GetSeed() : 0;
}

void set_engine_random_seed(int32_t seed) {
  engine_context* context = S().context;
  if (context != nullptr && context->random != nullptr) context->random->SetSeed(seed);
}

void notify_brush_model_color_changed() {
  const brush_variant* v = CurrentVariant();
  engine_context* context = S().context;
  if (v == nullptr || !dab_type_uses_brush_model(*v) || context == nullptr ||
      context->current_brush == nullptr)
    return;
  context->current_brush->Reset();
}

void release_engine_thread_state() {
  free_dab_thread_state();
}

void free_brush_engine_buffers() {
  FreeScratch(S().scratch);
}

void reset_engine_startup_for_tests() {
  DestroyTable();
  FreeScratch(S().scratch);
  S() = StartupState{};
}
