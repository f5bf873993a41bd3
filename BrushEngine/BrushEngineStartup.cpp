#include "BrushEngine/BrushEngineStartup.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <memory>
#include <new>

#include "BrushEngine/dabs/DabMethodTable.h"
#include "BrushEngine/dabs/DabStamp.h"
#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/dabs/WetPaint.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/PenTypes.h"
#include "BrushEngine/stroke/CBrush.h"
#include "BrushEngine/stroke/RakeStrokes.h"
#include "BrushEngine/stroke/VariantPredicates.h"
#include "platform/os/memory.h"
#include "platform/os/threads.h"
#include "rip/MemoryBlocks.h"
#include "rip/Random.h"

namespace {

struct StartupState {
  RIPGlobals* raster_globals = nullptr;
  uint32_t missing = 0;
  engine_context* context = nullptr;
  brush_table* table = nullptr;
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
  if (v == nullptr || is_classic_dab_type(v->dab_type) || s.context == nullptr ||
      s.table == nullptr)
    return;
  const int index = brush_table_index_for_dab_type(v->dab_type);
  if (index >= 0 && index < s.table->count) {
    s.context->current_brush = s.table->entries[index];
  } else if (s.context->current_brush == nullptr && s.table->count > 0) {
    s.context->current_brush = s.table->entries[0];
  }
  s.context->colour = HostCurrentColour();
  if (s.context->current_brush) s.context->current_brush->Reset();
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
  if (context == nullptr || context->random == nullptr) return;
  context->random->SetSeed(seed);
  if (context->current_brush != nullptr) context->current_brush->RestartRandom();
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

void reset_engine_startup_for_tests() {
  DestroyTable();
  free_brush_engine_buffers();
  S() = StartupState{};
}
