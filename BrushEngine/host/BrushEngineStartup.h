// Brush-engine start-up, the engine context, the table of brush models and
// the engine's pen-sized scratch buffers.
//
// Start-up runs once on the main thread after install_engine_host_tables.
// The scratch buffers are sized from the current pen (host slots 33-35) and
// replaced after every new pen; the per-thread sets have one slot per OpenMP
// thread (the start-up maximum) and a thread finds its slot by its thread
// number. Everything here runs outside parallel regions.
#pragma once

#include <cstdint>

#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/models/BrushModelRegistry.h"

class CBrush;
class CRandom;
struct RIPGlobals;

// The context all brush objects share (host slot 53).
struct engine_context {
  uint8_t in_use = 0;
  EnginePixel colour = 0;     // the current paint colour as last copied from the host
  CRandom* random = nullptr;  // owned
  CBrush* current_brush = nullptr;
};

// The brush table (host slot 56): one model object per type code of the
// brush model registry (BrushModelRegistry.h), made by the factory of the
// model serving the code; null for a code no model serves or whose object
// could not be made. The entries are a counted block.
struct brush_table {
  int32_t count = 0;
  CBrush** entries = nullptr;
};

// Bits of the start-up steps that did not complete in the last
// InitBrushEngine: the per-thread state of the dab stamps could not be had
// (the row procedures then find no record and classic dabs paint nothing).
inline constexpr uint32_t kStartupNoDabThreadState = 4;
uint32_t engine_startup_missing();

// Starts the engine with its own parts: the rake strokes' bristle table,
// the static-bristle pattern, the brush table, the neutral variant and its
// plotting procedures (SelectDabMethod) and the dab stamps' per-thread state.
// The host's tables (install_engine_host_tables) and the registered brush
// models come first. False when the rake table or the
// static-bristle pattern cannot be had (the table is then not built).
bool InitBrushEngine(RIPGlobals* raster_globals);
RIPGlobals* engine_raster_globals();
// Makes the context and the brush table (an object for every type code of
// the registered models, in code order) and stores them in slots 53 and 56.
void BuildBrushTable();
void init_engine_context(engine_context* context);
engine_context* current_engine_context();
brush_table* current_brush_table();

// For a brush-model variant (dab-type above 4) makes the entry of its
// dab-type the current brush (another value keeps the current one, or takes
// entry 0 when there is none), copies the host's current colour into the
// context and resets the brush.
void select_current_brush();

// ---- Scratch -------------------------------------------------------------

struct engine_thread_buffers {
  uint8_t* pen_pixels = nullptr;  // W x H x 4 bytes
  uint8_t* row_buffer = nullptr;  // W x 16 + 8 bytes
  uint8_t* grain_row = nullptr;   // W bytes
};

struct engine_scratch {
  int16_t pen_width = 0, pen_height = 0;
  QDRect pen_bounds{};
  uint8_t* pen_pixels = nullptr;  // W x H x 4
  uint8_t* rect_a = nullptr;      // bounds area x 4 each
  uint8_t* rect_b = nullptr;
  uint8_t* rect_c = nullptr;
  uint8_t* rect_d = nullptr;
  uint8_t* bordered_mask = nullptr;  // (W + 2) x (H + 2)
  uint8_t* pen_mask = nullptr;       // W x H
  // The per-thread sets hold bw::platform::kMaxTeamThreads slots; start-up
  // fills the first thread_filled (the default team) from the tile-aware
  // allocator, and a thread of a larger team fills its own slot on first use.
  int32_t thread_slots = 0;   // slots of the per-thread sets
  int32_t thread_filled = 0;  // slots filled when the sets were made
  int64_t thread_pen_bytes = 0, thread_row_bytes = 0, thread_grain_bytes = 0;
  uint8_t** thread_pen_pixels = nullptr;
  uint8_t** thread_row_buffers = nullptr;
  uint8_t** thread_grain_rows = nullptr;
  bool allocated = false;  // alloc_engine_scratch has run
  bool complete = false;   // and every block it wanted was had
};

// (Re)allocates the scratch for the current pen. Does nothing while a pen
// table is being built (the build calls it again when it ends).
void alloc_engine_scratch();
const engine_scratch& current_engine_scratch();
// The buffers of thread `thread`; all null for a thread number outside the
// per-thread sets. An empty slot is filled here, on its own thread inside a
// parallel region (another thread's slot is only read) or on the main thread
// outside one; all null when memory is short.
engine_thread_buffers get_thread_scratch(int32_t thread);

bool needs_thread_pen_buffers();
bool needs_shared_pen_buffer();
// True when the scratch the installed dab-stamp procedure needs exists.
bool ensure_engine_buffers();

// After the host stored a new current colour.
void engine_color_changed();

// --- What the areas above reach of the context ---
// The state of the context's random generator, which a recorded script
// stores and its playback puts back so that the brushes draw the same
// numbers again; a plain read that advances nothing. 0 before the context
// is made.
int32_t get_engine_random_seed();
// Sets that generator's state (CRandom::SetSeed: a seed that is not positive
// becomes the fallback seed 0x1234567). Nothing before the context exists.
void set_engine_random_seed(int32_t seed);
// For a variant painted by a brush model (dab type above 4), resets the
// context's current brush model so that it takes up changed colour
// settings; nothing for other variants or without a current model.
void notify_brush_model_color_changed();
// At quit: the per-thread state of the dab-stamp procedures.
void release_engine_thread_state();
// At quit: frees the engine's global scratch buffers (the pen, rectangle
// and mask blocks and the per-thread sets); the next stroke's set-up
// allocates them again.
void free_brush_engine_buffers();

// Back to the state before start-up: frees the table, context and scratch
// (tests).
void reset_engine_startup_for_tests();
