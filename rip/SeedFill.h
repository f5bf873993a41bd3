// A scanline flood fill that knows nothing about pixels: from a seed point it
// finds the 4-connected region of points the caller's test accepts, one
// horizontal run at a time, and hands each run to the caller. It keeps runs
// still to be examined ("spans"), not points, so its memory grows with the
// number of run boundaries rather than with the area; nodes are recycled,
// and a span that spills back over the row it came from is cancelled
// against the work already pending so no area is examined twice.
//
// The paint bucket and the selection tools share it. One fill runs at a
// time, on the main thread; callbacks must not start another.
#pragma once

#include <cstddef>
#include <cstdint>

struct SeedFillCallbacks {
  // Nonzero when (x, y) belongs to the region and was not accepted before.
  // The fill tests points one beyond every run and tests points again
  // across spans, so the test must refuse points outside the picture and
  // points it already accepted (the usual way: mark the point here).
  int (*test)(void* context, int32_t x, int32_t y) = nullptr;
  // Called once for each maximal run x0..x1 (inclusive) of accepted points
  // on row y, right after it is found; may be null.
  void (*run)(void* context, int32_t x0, int32_t x1, int32_t y) = nullptr;
  void* context = nullptr;
};

// Fills from (x, y). 0 when the region has been filled (also when the seed
// itself is refused: nothing is reported), -1 when the fill was stopped by
// seed_fill_abort, ran out of memory, or another fill is running. Runs
// reported before a stop stay reported; no span is kept afterwards.
int32_t seed_fill(int32_t x, int32_t y, const SeedFillCallbacks& callbacks);

// Called from a callback: ends the running fill before its next span is
// examined, and makes seed_fill return -1. Does nothing outside a fill.
void seed_fill_abort();

// The largest number of spans one fill may hold at once; a fill that needs
// more stops as out of memory. 0 (the default) sets no limit beyond the
// allocator's.
void set_seed_fill_span_limit(size_t spans);

// Statistics of the last fill, for the benchmarks: the most spans held at
// once.
size_t seed_fill_peak_spans();

// Puts the limit and the statistics back as at start (tests only).
void reset_seed_fill_for_tests();
