// The captured stroke: the point list (StrokeLibrary.h) filled by a stroke
// painted while record-next-stroke is on, centred on its bounding box, and
// replayed at a position through the painting state of PaintStroke.h.
//
// Replayed points are relative to the replay position, which the engine
// adds to every point it receives. A replay with a duration (ticks) skips
// points with a growing step once it runs late.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/tools/StrokeInput.h"
#include "rip/GeometryTypes.h"

namespace Quarn::Brushwerk::Tools {

// Where the centred list sits (16.16): its centre, its bounds relative to
// the centre, and the offset from the centre to the first point (the
// negated first point).
struct CapturedListGeometry {
  int32_t centre_x = 0;
  int32_t centre_y = 0;
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t first_x = 0;
  int32_t first_y = 0;
};
CapturedListGeometry& captured_list_geometry();

// Empties the list.
void clear_point_list();
// Appends a point; a full list (or one never allocated) keeps what it has.
void append_point_list(const StrokePoint& point);
// Moves the points so that the centre of their bounding box is the origin.
void centre_point_list();
// Adds (forward) or takes away the offset from the centre to the first
// point, to every point and to the bounds.
void offset_point_list(bool forward);
// The whole-pixel rectangle around the bounds, one pixel wider each side.
QDRect point_list_bounds();

// Replays the list at (x, y) (16.16, the target's coordinates) with a
// strand displacement and colour: begins the stroke with the first point,
// steps through the points with a step of `initial_step` (grown when a
// `duration` in ticks is given and the replay runs late) and ends with the
// last point. False when cancelled, when a cloning variant has no clone
// source, or when a late replay stopped before a tenth of the list.
// With `first` and `end` only the points first .. end - 1 (end -1: to the
// last) are replayed, as one stroke.
bool replay_point_list(int32_t x, int32_t y, int32_t dx, int32_t dy, uint32_t colour,
                       bool check_cancel, int16_t initial_step, int32_t duration, int32_t first = 0,
                       int32_t end = -1);
// The displacement of one strand of a Multi stroke (16.16): a random
// direction, and a random distance up to `jitter_fixed` (16.16 pixels),
// short distances more likely. Draws four values from the program's random
// sequence.
struct MultiStrand {
  int32_t dx = 0;
  int32_t dy = 0;
};
MultiStrand multi_strand_offset(int32_t jitter_fixed);
// The Multi stroke: one paint undo entry, then the list replayed `njitter`
// times at (x, y) (16.16, the target's coordinates), each strand displaced
// and coloured on its own (the clone colour under the point when the
// variant samples its colour), without live display; one refresh at the
// end. False when a strand failed (a cancel stops the rest).
bool replay_multi_stroke(int32_t x, int32_t y, bool show_busy_cursor);
// Replays the list at a canvas point (16.16): its centre there when
// `centred`, else its first point; a Multi variant replays its strands
// there. Alert 606 and false when the target cannot take paint; false when
// a Multi variant samples its colour from a clone source and has none.
bool replay_stroke_at(LongPoint point, bool centred, bool check_cancel, int16_t initial_step,
                      int32_t duration);

// The captured points first .. end - 1 replayed as one stroke where the
// stroke was captured (the list's centre), into the current document's
// paint target. False when there is no such point, the target cannot take
// paint or the replay was cancelled.
bool replay_captured_range(int32_t first, int32_t end);

// A planned stroke (16.16 canvas coordinates, as a planner traced it over
// the whole canvas) played into the current paint target: its first point,
// every point k (1 <= k <= count - 2) divisible by `interval` (held to at
// least 1, so a short stroke still plays), then its last point. Alert 606
// and false when the target cannot take paint; false, painting nothing,
// when a sampling variant has no clone source; false when cancelled (the
// last point is then left out). The operation around it holds the undo
// entry when one is open (run_undo_open).
bool play_planned_stroke(const stroke_point* points, int32_t count, int32_t interval);

void reset_captured_stroke_for_tests();

}  // namespace Quarn::Brushwerk::Tools
