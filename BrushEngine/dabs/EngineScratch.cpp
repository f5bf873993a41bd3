#include "BrushEngine/dabs/EngineScratch.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <memory>
#include <new>

#include "BrushEngine/dabs/DabStamp.h"
#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/host/BrushVariant.h"
#include "platform/os/memory.h"
#include "platform/os/threads.h"
#include "rip/MemoryBlocks.h"

namespace {

engine_scratch& Scratch() {
  static engine_scratch scratch;
  return scratch;
}

brush_variant* CurrentVariant() {
  brush_variant** slot = engine_state().globals.current_variant;
  return slot ? *slot : nullptr;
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
  return v != nullptr && is_classic_dab_type(v->dab_type) && v->stroke_type != kStrokeImageHose;
}

}  // namespace

void alloc_engine_scratch() {
  if (pen_build_in_progress()) return;
  engine_scratch& sc = Scratch();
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
  return Scratch();
}

engine_thread_buffers get_thread_scratch(int32_t thread) {
  engine_scratch& sc = Scratch();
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
  const engine_scratch& sc = Scratch();
  if (needs_thread_pen_buffers() && sc.thread_pen_pixels == nullptr) return false;
  if (needs_shared_pen_buffer() && sc.pen_pixels == nullptr) return false;
  // The rectangle buffers and masks are used by the colour well, the nozzles
  // and the depth fetch of every classic stroke: a block that could not be
  // had stops the stroke rather than crash it.
  if (sc.allocated && !sc.complete && ClassicPenVariant(CurrentVariant())) return false;
  return true;
}

void free_brush_engine_buffers() {
  FreeScratch(Scratch());
}
