// Reshaping a path by hand: dragging a point of a segment so that the curve
// follows the pointer (a straight side moves bodily), the corner-point
// click that pulls symmetric handles out of an anchor or moves one handle
// alone while toggling its anchor between smooth and corner, and moving one
// handle ("wing") by an offset. Also the curve hit test the other path tools
// use.
//
// Each edit is both a drag of the path tools and a script record: with an
// event it tracks the pointer (TrackMouseLocation) until the release, and
// without one it applies the given start and end once (playback). Records:
// "curve_move" (193) and "corner_click" (194), four 16.16 picture words
// each; "control_point_wing_change" (191), an offset, two flag bytes and a
// point reference text. Each undoes as one entry of its own number.
//
// Coordinates are 16.16 picture units. Main thread only; the hit test uses
// the shared flattening buffers, so it must not run inside another walk.
#pragma once

#include <cstdint>
#include <string>

#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/shapes/ShapePoints.h"
#include "rip/GeometryTypes.h"

class canvas;
struct DocEventContext;

inline constexpr int16_t kUndoCurveMove = 193;
inline constexpr int16_t kUndoCornerClick = 194;
inline constexpr int16_t kUndoWingChange = 191;
using bw::scriptcore::kRecordCornerClick;
using bw::scriptcore::kRecordCurveMove;
using bw::scriptcore::kRecordWingChange;

// --- The curve hit test ------------------------------------------------------------
struct CurveHit {
  shape* layer = nullptr;  // the shape layer hit
  shape* path = nullptr;   // the path hit: the layer itself or a compound member
  int16_t segment = 0;
  int32_t t = 0;  // 16.16 along the segment, 0 to 65536
};
// The first shape of the document (groups entered, layers flagged out of
// hit tests skipped) whose outline, flattened to `tolerance` (0: the
// walker's own), passes within `reach` of the point (a piece 2 pixels long
// or more, by its perpendicular), or whose flattened samples lie within 5
// screen pixels of it. False when nothing is hit. The segment drag reaches
// 1.0; the add-point and scissors clicks reach their segment tolerance.
bool find_curve_hit(canvas* document, LongPoint point, int32_t tolerance, CurveHit* out,
                    int32_t reach = 0x10000);

// --- Fitting the handles -------------------------------------------------------------
// New control points for the cubic P0 c1 c2 P3 so that its point at t
// (16.16) moves by `offset`: a handle lying on its anchor stays and the
// other one is solved alone; nearly parallel handles change their lengths
// by |offset|; otherwise both keep their directions and are scaled. False
// when there is no solution.
bool fit_curve_handles(LongPoint p0, LongPoint c1, LongPoint c2, LongPoint p3, int32_t t,
                       LongPoint offset, LongPoint* c1_out, LongPoint* c2_out);
// The curve fixed_end, fixed_end, handle, handle_anchor with its point at w
// (0..1) moved by `offset`, through the handle alone; false when no new
// handle does it.
bool fit_single_handle(LongPoint fixed_end, LongPoint handle, LongPoint handle_anchor, double w,
                       LongPoint offset, LongPoint* handle_out);

// --- Dragging a segment ------------------------------------------------------------
// Reshapes the segment under *start (0 < t < 1 only) so that the point moves
// to *end: with an event *start is the press and *end comes back as the
// release. True when a segment was reshaped (recorded as "curve_move").
bool drag_curve_segment(const DocEventContext* event, LongPoint* start, LongPoint* end);
void track_curve_drag(const DocEventContext* event);

// --- The corner-point click ------------------------------------------------------------
// The convert action on the anchor or shown handle under *click, followed
// to *end (with an event: the release); recorded as "corner_click" when
// something was hit.
void convert_point_drag(const DocEventContext* event, LongPoint* click, LongPoint* end);
// The corner-point tool's press: with command held the point selection's
// click, else convert_point_drag.
void corner_point_click(const DocEventContext* event);

// --- Moving one handle ----------------------------------------------------------------
// Point `index` of the path, its c1 (kHitFirstHandle) or its c2
// (kHitSecondHandle) moved by `offset`; `corner` toggles the owning anchor's
// corner bit first; a smooth anchor turns its opposite handle with it,
// mirrored, or keeping its length with `preserve`. Undoable (191). False,
// nothing touched, for a point or kind that does not exist.
bool apply_wing_change(shape* path, int16_t index, int16_t kind, bool corner, bool preserve,
                       LongPoint offset);

// --- Records ------------------------------------------------------------------------
void record_curve_move(LongPoint start, LongPoint end);
void record_corner_click(LongPoint click, LongPoint end);
// The whole record 191 (header included) for a point reference text.
std::string wing_change_record(const std::string& reference, bool corner, bool preserve,
                               LongPoint offset);
void record_wing_change(const std::string& reference, bool corner, bool preserve, LongPoint offset);

// Registers "curve_move", "corner_click" and "control_point_wing_change".
void register_curve_edit_script_commands();
