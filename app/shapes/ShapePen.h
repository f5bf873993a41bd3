// The pen tool: a path built one anchor per click, a drag before the release
// pulling out the new anchor's handles; clicking the first anchor closes the
// path, clicking the last one makes it a corner whose outgoing handle is
// dragged, and clicking an end of another open path continues that path.
// Also the drag of one anchor or shown handle with the pointer, and the
// cursor the pen and the quick curve show over paths.
//
// The drags read the pointer with TrackMouseLocation until the release (the
// headless driver releases when its scripted input runs out). Points are
// 16.16 picture units. Main thread only.
#pragma once

#include <cstdint>

#include "app/shapes/ShapePoints.h"
#include "rip/GeometryTypes.h"

struct DocEventContext;

inline constexpr int16_t kUndoPenNewShape = 189;
inline constexpr int16_t kUndoPenExtend = 190;
inline constexpr int16_t kUndoDragPoint = 191;

inline constexpr int16_t kCursorPenDrag = 143;
inline constexpr int16_t kCursorPen = 141;
inline constexpr int16_t kCursorPenOnEnd = 153;
inline constexpr int16_t kCursorPenOnOtherEnd = 152;
inline constexpr int16_t kCursorQuickCurve = 212;
inline constexpr int16_t kCursorQuickCurveOnPath = 151;

// A press counts as a drag once this many ticks have passed or the pointer
// is this many view pixels away in x or y.
inline constexpr uint32_t kPointDragTicks = 30;
inline constexpr int32_t kPointDragPixels = 7;

// The open shape the pen is extending, or null.
shape* pen_shape();
// Forgets the pen shape when it is `s` (the shape is going away).
void forget_pen_shape(const shape* s);

// One pen click with its drag. With an event the click point is the
// event's (snapped to the grid or the guides when they snap) and *anchor
// and *drag come back as the click and the release; without one the two
// points are taken as given, the drag applied once when they differ
// (playback). Records "pen_point" when it changed a path.
void pen_click(const DocEventContext* event, LongPoint* anchor, LongPoint* drag);
// The pen tool's press: with command held the drag of the point under the
// pointer, else pen_click.
void pen_tool_click(const DocEventContext* event);
// pen_click without an event in the current edit area.
void replay_pen_point(LongPoint anchor, LongPoint drag);

// Drags the anchor or shown handle under the pointer to the release
// (undo 191): an anchor moves with its two handles, a handle turns its
// opposite one with it unless the anchor is a corner (Shift mirrors it
// exactly, otherwise it keeps its length). False, nothing touched, when
// nothing is hit, Shift is down at the press, or the anchor is selected
// already (the selection code takes the click then).
bool drag_point_or_handle(const DocEventContext* event);

// The pen's or the quick curve's cursor for the event (a DocEventContext),
// set and returned.
int16_t shape_pen_cursor(const void* event);

void reset_shape_pen_for_tests();
