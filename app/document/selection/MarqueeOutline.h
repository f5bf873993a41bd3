// The marquee's outline: the border between selected and unselected pixels
// of the canvas's selection mask, as short line segments in 16.16 picture
// coordinates (pixel (i, j) covers [i, i+1) x [j, j+1)), in the order the
// scan made them.
//
// Memory: segments come from blocks of kMarqueeBlockSegments that the
// canvas owns (canvas::marquee_blocks); unused segments wait on the canvas's
// free list (marquee_free), those of the outline on marquee_outline. A block
// is freed as soon as none of its segments is in use, and every block when
// the canvas goes (free_marquee_outline). A list whose two links are null was
// never initialised and is initialised on first use. No allocation is made
// per segment, and consecutive horizontal pieces of one line are merged, so
// a straight border costs one segment.
//
// The mask is the top byte of every canvas pixel: 0 fully selected, 255 not
// selected. The outline counts a pixel as inside when its byte is below 128;
// the bounds count every byte other than 255.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/services/Status.h"
#include "rip/GeometryTypes.h"
#include "rip/Lists.h"

class canvas;
struct marquee_segment_block;

inline constexpr int32_t kMarqueeBlockSegments = 1000;

struct marquee_segment : ListLinks {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // 16.16
  marquee_segment_block* block = nullptr;
};

struct marquee_segment_block : ListLinks {
  int16_t in_use = 0;
  marquee_segment segments[kMarqueeBlockSegments];
};

inline marquee_segment* marquee_segment_of(ListLinks* l) {
  return static_cast<marquee_segment*>(l);
}

// Makes the canvas's block and free lists empty (a new canvas, document
// set-up); the outline list too.
void init_marquee_lists(canvas* c);
// Frees every segment block of the canvas; all three lists are left never
// initialised. Null-safe.
void free_marquee_outline(canvas* c);
// Returns every segment of the outline to the canvas's free pool, freeing
// the blocks left with none in use; initialises the list when it never was.
void release_marquee_outline(canvas* c);

// Appends the outline of the mask inside `r` (clipped to the canvas) to the
// canvas's marquee_outline and answers the bounds of the mask bytes other
// than 255 in it; {0, 0, 0, 0} when there are none, when the canvas has no
// colour plane, or when memory runs out (*failure, when given, is then
// alert kAlertOutOfMemory for the caller to tell; every block of the canvas
// is freed and its lists are left empty).
QDRect compute_marquee_outline(canvas* c, const QDRect& r, Status* failure);

// Moves the outline by (dx, dy) whole pixels, as when the selection moves
// with the canvas it lies on, and marks the marquee to be drawn again (the
// views' cached picture too). Nothing changes when the canvas has no
// outline. A coordinate pushed past the 16.16 range stays at its end.
// No built effect moves the selection yet; the tests hold the arithmetic.
void offset_marquee_outline(canvas* c, int32_t dx, int32_t dy);

// The number of segments of the outline and of blocks the canvas holds.
int32_t marquee_segment_count(const canvas* c);
int32_t marquee_block_count(const canvas* c);

// The views' cached picture of the outline is out of date (the outline was
// recomputed); the next animation frame builds it again.
void invalidate_view_marquee();
bool view_marquee_built();
void set_view_marquee_built(bool built);

// At most `blocks` further blocks can be had (negative: no limit), to show
// what running out of memory does.
void set_marquee_block_limit_for_tests(int32_t blocks);
void reset_marquee_outline_for_tests();
