// The running-sum box blur of a mask: the top byte of a 32-bit plane (the
// canvas's selection mask, a layer's transparency, a temporary mask plane)
// or the samples of the current mask channel, one row and one column at a
// time through the tile store. The colour bytes never change.
//
// A whole-pixel radius B (the floor of the 16.16 radius, taken in single
// precision) runs one cycle with pass radius r = B while B <= 2, and two
// cycles with r = floor(71 B / 100) from 3 on, so that two passes of the
// smaller box spread about as far as one of B. A cycle is a horizontal pass
// over the rows of R1 (the rectangle grown by B) and a vertical pass over
// the columns of R2 (R1 grown by r); the second cycle works on R2 and R3 (R2
// grown by r again). Each output is the window's exact sum looked up in a
// table of floor(s / d) (d = 2r + 1), so the cost per pixel does not grow
// with the radius and a uniform mask stays exactly uniform. Reads past the
// picture repeat its border pixels and writes are clipped to it, so the
// border blurs as if its pixels went on outward.
//
// The same passes serve Super Soften, which blurs the colour bytes with its
// own line reader (wrapping around) and writer (through the selection):
// run_soften_passes takes the lines and the filter from its caller.
//
// The kernels open no undo entry and record nothing: their callers do. A
// cancel (the progress's cancel test, user_cancelled()) stops the passes
// where they are; the caller takes the change back through its undo entry.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/services/Status.h"
#include "rip/GeometryTypes.h"

class canvas;
class picture;

// A rectangle that may reach past the 16-bit range while it grows.
struct SoftenRect32 {
  int32_t top = 0, left = 0, bottom = 0, right = 0;
  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
};

struct SoftenPasses {
  int32_t whole_radius = 0;  // B (Super Soften: its capped radius D)
  int32_t pass_radius = 0;   // r
  int32_t cycles = 1;
  int32_t diameter = 1;  // d = 2r + 1
  SoftenRect32 r1, r2, r3;
  // Lines of all passes: H1 + W2, and H2 + W3 with two cycles.
  int32_t total_lines() const;
};

// floor(radius / 65536) as the kernel takes it: the radius as a float times
// 1/65536, truncated to 16 bits, less one when the truncation went up.
int32_t soften_whole_radius(int32_t radius);

// The passes over `rect` for a whole-pixel radius (0 or more).
SoftenPasses plan_soften_passes(const QDRect& rect, int32_t whole_radius);

// Fills `table` (256 x d bytes) with floor(s / d).
void fill_soften_divide_table(uint8_t* table, int32_t diameter);

// Copies `count` pixels and sets byte 3 of each pixel p with h <= p <
// count - h (h = d / 2) to table[sum of byte 3 over source p - h .. p + h],
// with a running sum; a line of 2h pixels or fewer is only copied.
void soften_box_line(const uint32_t* source, uint32_t* destination, int32_t count, int32_t diameter,
                     const uint8_t* table);

// The lines a run reads and writes, and the filter between them. The
// readers fill `count` pixels of the line from `first` on (what lies past
// the plane the reader's own rule decides); the writers store what falls
// inside the plane. False from a reader or writer: the tile store could
// not serve the line (the run stops and fails).
struct SoftenLines {
  void* data = nullptr;
  bool (*read_row)(void* data, int32_t row, int32_t first, int32_t count, uint32_t* line) = nullptr;
  bool (*read_column)(void* data, int32_t column, int32_t first, int32_t count,
                      uint32_t* line) = nullptr;
  bool (*write_row)(void* data, int32_t row, int32_t first, int32_t count,
                    const uint32_t* line) = nullptr;
  bool (*write_column)(void* data, int32_t column, int32_t first, int32_t count,
                       const uint32_t* line) = nullptr;
  void (*filter)(const uint32_t* source, uint32_t* destination, int32_t count, int32_t diameter,
                 const uint8_t* table) = &soften_box_line;
};

// Faults for tests: the line buffers or the table cannot be had.
struct SoftenKernelFaults {
  bool fail_buffers = false;
};
SoftenKernelFaults& soften_kernel_faults();

// Runs the passes under progress with `progress_message` (the watch
// cursor, cancel allowed). Success; cancelled() when the user cancelled
// (the lines done so far stay done); alert 11 when the buffers, the table
// or a line could not be had (before any line: nothing changed).
Status run_soften_passes(const SoftenPasses& passes, const SoftenLines& lines,
                         const char* progress_message);

// Blurs the top byte of the picture's colour plane, or with `wet_plane` of
// the plane in its wet-plane slot, around `*rect` by the 16.16 radius
// (0 or more). With `update_bounds` the layer's bounds are recomputed from
// its pixels afterwards. On success and on a cancel `*rect` becomes R3
// clipped to the picture (a radius below one pixel: `*rect` clipped);
// on a failure it is left as it was and nothing changed.
Status soften_rect(QDRect* rect, int32_t radius, picture* p, bool wet_plane, bool update_bounds);

// The same on the samples of the document's current mask channel (entry
// kinds 2, 3, 4); any other current entry changes nothing, leaves `*rect`
// and answers success.
Status soften_channel_rect(canvas* document, QDRect* rect, int32_t radius);

void reset_soften_kernel_for_tests();
