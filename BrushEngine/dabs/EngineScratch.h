// The engine's pen-sized scratch buffers.
//
// They are sized from the current pen (host slots 33-35) and replaced after
// every new pen; the per-thread sets have one slot per OpenMP thread (the
// start-up maximum) and a thread finds its slot by its thread number.
// Everything here runs outside parallel regions unless said otherwise.
#pragma once

#include <cstdint>

#include "BrushEngine/host/EngineState.h"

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

// At quit: frees the engine's global scratch buffers (the pen, rectangle
// and mask blocks and the per-thread sets); the next stroke's set-up
// allocates them again.
void free_brush_engine_buffers();
