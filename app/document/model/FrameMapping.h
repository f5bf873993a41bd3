// Mapping coordinates from one frame into another with 16.16 scales: the
// played script's reference rectangle onto a selection, a recorded pattern
// onto a new size, and the like. The caller builds the mapping record; these
// keep no state.
//
// All arithmetic is in double precision; "trunc" converts toward zero and is
// held at the 32-bit limits, so a far-off coordinate never wraps round to the
// other side. 16-bit results are held to 0 ... 32767.
#pragma once

#include <cstdint>

#include "platform/toolbox/qd.h"
#include "rip/GeometryTypes.h"

struct frame_mapping {
  // Set and read by the code that builds the record; not used here.
  int32_t lead[2] = {0, 0};
  // 16.16 origins in the mapped coordinate space.
  int32_t source_x = 0;
  int32_t source_y = 0;
  // 16.16 factors (65536 = 1.0).
  int32_t scale_x = 0x10000;
  int32_t scale_y = 0x10000;
  int32_t dest_x = 0;
  int32_t dest_y = 0;
};

// x = trunc((x - source) * scale / 65536) + dest, y likewise.
void map_point_long(const frame_mapping& m, LongPoint* p);
void map_point_long(const frame_mapping& m, int32_t* x, int32_t* y);
// A whole-pixel point (v first): taken to 16.16, mapped like map_point_long
// and rounded to the nearest pixel; a negative result becomes 0. The values
// are signed: -1 is one pixel left of the origin, not 65535.
void map_point16(const frame_mapping& m, QDPoint* p);
// map_point16 on the top-left and on the bottom-right corner.
void map_rect16(const frame_mapping& m, QDRect* r);
// length = floor((trunc(length * scale) + 32768) / 65536), stored and answered.
int16_t scale_width16(const frame_mapping& m, int16_t* length);
int16_t scale_height16(const frame_mapping& m, int16_t* length);
// A point in pixels as doubles: rounded to 16.16, mapped, and back to pixels.
void map_real_point(const frame_mapping& m, double* x, double* y);
