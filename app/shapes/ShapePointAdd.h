// Adding an anchor to a path: splitting a segment at a parameter so that
// the two halves follow the same curve, the segment under a click, and the
// add-point tool with its script command "control_point_add" (record and
// undo 198, the click position).
//
// Main thread only; never inside an OpenMP region (the segment hit
// flattens through the shared work buffers).
#pragma once

#include <cstdint>

#include "app/shapes/ShapePoints.h"
#include "rip/GeometryTypes.h"

class canvas;
struct DocEventContext;
struct EditArea;

inline constexpr int16_t kRecordControlPointAdd = 198;
inline constexpr int16_t kUndoAddPoint = kRecordControlPointAdd;

// A new anchor i + 1 on segment i at t (16.16, 0 to 65536) of the path, the
// block grown by one record, the count raised and the closing copy
// rewritten. A straight segment gets its anchor at P0 + t (P3 - P0), the
// old point's second handle half way to it and the new point's handles
// half way on and on P3; a curve is split by de Casteljau in 16.16 (each
// step rounded to nearest). False, the path unchanged, for a segment that
// does not exist or when memory runs out.
bool split_shape_segment(shape* s, int16_t segment, int32_t t);

// The segment under a picture point: the top-level shape layer, the path
// hit (it or one of its compound members), the segment index and the
// parameter along it (16.16).
struct SegmentHit {
  shape* layer = nullptr;
  shape* path = nullptr;
  int16_t segment = 0;
  int32_t t = 0;
};
// The first shape of the document (layer list order, groups entered) whose
// outline bounds grown by a pixel hold the point and whose flattened path
// passes within `tolerance` (16.16) of it: a piece 2 pixels long or more
// by the perpendicular through the piece, a shorter one (or the ends of a
// long one) by lying strictly within 5 view pixels of its end. Layers that
// are hidden from hit tests (flags 0x40, 0x40000) are skipped.
bool find_segment_hit(canvas* document, LongPoint point, int32_t tolerance, SegmentHit* out);

// The add-point click at a picture point: a beep when an anchor lies within
// 5 view pixels or no segment within 2; otherwise the segment is split
// there (undo 198), the new anchor selected with its handles shown, the
// point before it showing its handles, and "control_point_add" recorded.
void add_point_at(EditArea* view, LongPoint point);
// The add-point tool's press: with command, the point selection's click;
// otherwise add_point_at the pointer.
void add_point_click(const DocEventContext* event);

void record_control_point_add(LongPoint point);
// Registers "control_point_add".
void register_point_add_command();
