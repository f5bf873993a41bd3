// Adding an anchor to a path: splitting a segment at a parameter so that
// the two halves follow the same curve, the segment under a click, and the
// add-point tool with its script command "control_point_add" (record and
// undo 198, the click position).
//
// Main thread only; never inside an OpenMP region (the segment hit
// flattens through the shared work buffers).
#pragma once

#include <cstdint>

#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/shapes/ShapePoints.h"
#include "rip/GeometryTypes.h"

class canvas;
struct DocEventContext;
struct EditArea;

using bw::scriptcore::kRecordControlPointAdd;
inline constexpr int16_t kUndoAddPoint = kRecordControlPointAdd;

// A new anchor i + 1 on segment i at t (16.16, 0 to 65536) of the path, the
// block grown by one record, the count raised and the closing copy
// rewritten. A straight segment gets its anchor at P0 + t (P3 - P0), the
// old point's second handle half way to it and the new point's handles
// half way on and on P3; a curve is split by de Casteljau in 16.16 (each
// step rounded to nearest). False, the path unchanged, for a segment that
// does not exist or when memory runs out.
bool split_shape_segment(shape* s, int16_t segment, int32_t t);

// The add-point click at a picture point: a beep when an anchor lies within
// 5 view pixels or no segment within 2; otherwise the segment is split
// there (undo 198), the new anchor selected with its handles shown, the
// point before it showing its handles, and "control_point_add" recorded.
void add_point_at(EditArea* view, LongPoint point);
// The add-point tool's press: with command, the point selection's click;
// otherwise add_point_at the pointer.
void add_point_click(const DocEventContext* event);

// Registers "control_point_add".
void register_point_add_command();
