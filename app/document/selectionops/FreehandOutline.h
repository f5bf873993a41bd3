// The freehand outline: one frisket for the application that collects the
// points of a freehand drag for the path tools, with one 32-bit sample and
// one flag byte per point (what they mean is the driving tool's). The
// points are 16.16 picture coordinates; while the drag lasts the outline
// holds the points written so far, not yet closed (point_count of them).
// Each new point is shown as one exclusive-or pixel in the view.
//
// The outline is made at start-up (create_freehand_outline) and lives until
// the process ends. Main thread only.
#pragma once

#include <cstdint>

#include "rip/GeometryTypes.h"

struct EditArea;
struct frisket;

inline constexpr int32_t kFreehandMostPoints = 5000;

// Makes the outline and its sample and flag blocks and resets it; false when
// memory is short (the outline is then absent and the calls below do
// nothing).
bool create_freehand_outline();
// No points, no flags, no control points, empty child lists and a new
// default name (the counter shared with the other outlines).
void reset_freehand_outline();
// Starts an outline at a 16.16 view point of the view.
void begin_freehand_outline(EditArea* view, LongPoint view_point, int32_t sample);
// Appends a point once the outline has begun; points beyond
// kFreehandMostPoints are ignored.
void add_freehand_point(EditArea* view, LongPoint view_point, int32_t sample, uint8_t flag);
// Marks the slot of the next point and the last two points as corners
// (flag 1).
void mark_freehand_corner();

// The outline (null before create_freehand_outline), its samples and flag
// bytes (one per point written).
frisket* freehand_outline();
const int32_t* freehand_samples();
const uint8_t* freehand_flags();

void reset_freehand_outline_for_tests();
