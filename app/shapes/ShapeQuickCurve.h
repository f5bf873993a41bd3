// The quick curve: a freehand drag captured through the stroke input, thinned
// and fitted with a chain of cubic segments, which becomes a new shape layer
// (or, played back, continues the open path whose end is selected). The
// lasso tools share the capture and the fit and turn the result into the
// selection (ShapeLassoOutline.h).
//
// The capture keeps the last four accepted samples in a ring: a sample is
// accepted once it is far enough from the last one for the time it took (a
// fast pointer must travel further), and each sample between two others is
// pulled onto their line when it lies close to it, which takes the jitter
// out of a hand-drawn line. The captured points go to the freehand outline
// (app/document/selectionops/FreehandOutline.h) as 16.16 picture points.
//
// The fit works on picture pixels in doubles: directions and tangents at
// every sample, the turn and straightness between neighbours, break points
// where the curve bends hard or has an extremum, and between two breaks one
// cubic whose handle lengths come from the sample that predicts the
// midpoint best; a piece that turns too far or fits badly is halved.
//
// Main thread only; nothing here runs inside a parallel region.
#pragma once

#include <cstdint>

#include "app/shapes/ShapePoints.h"
#include "app/tools/DocEventContext.h"
#include "app/tools/StrokeInput.h"
#include "platform/toolbox/events.h"
#include "rip/GeometryTypes.h"

class canvas;
struct EditArea;

inline constexpr int16_t kUndoQuickCurveJoin = 186;
inline constexpr int16_t kUndoQuickCurveNew = 187;
inline constexpr int16_t kUndoLassoOutline = 234;
inline constexpr int16_t kUndoPolygonOutline = 345;
inline constexpr int16_t kUndoQuickCurveDeselect = 30;

// An outline holds at most this many points.
inline constexpr int32_t kQuickCurveMostPoints = 4999;

// --- Capture ------------------------------------------------------------------
// Whether a sample `dt` ticks after the last accepted one and `d2` square
// view pixels from it is taken.
bool quick_curve_accepts(int32_t dt, int32_t d2, bool straight);
// The point emitted for the middle sample of three (16.16 view positions):
// pulled to (s0 + 2 s1 + s2) / 4 when it lies within 5 pixels of the line
// s0 s2 and not in straight mode; the pressure always smoothed that way.
Quarn::Brushwerk::Tools::StrokePoint smooth_capture_sample(
    const Quarn::Brushwerk::Tools::StrokePoint& s0, const Quarn::Brushwerk::Tools::StrokePoint& s1,
    const Quarn::Brushwerk::Tools::StrokePoint& s2, bool straight);

// The stages of one drag. Start prepares the document and takes the first
// sample; track captures until the button is released and answers the last
// accepted pointer position in view pixels (reading *straight afresh for
// every sample); end fits the outline and makes the shape, or the selection
// for a lasso drag; abort ends a drag without a result.
void quick_curve_start(const DocEventContext* event, bool lasso);
DocEventPosition quick_curve_track(const DocEventContext* event, const bool* straight);
void quick_curve_end(const DocEventContext* event, bool straight);
void quick_curve_abort();
// Accepted samples of the drag so far (1 after the start).
int32_t quick_curve_sample_count();

// The quick-curve tool's press: the whole drag, from the first sample to the
// new shape.
void quick_curve_begin(const DocEventContext* event);

// How a lasso result combines with the selection: 0 replace, 1 add,
// 2 subtract; other values are ignored.
void set_lasso_selection_mode(int16_t mode);
int16_t lasso_selection_mode();

// --- Thinning and fitting -------------------------------------------------------
// Removes, in place, points within 1/16 pixel of their successor (a corner
// passes to the successor) and the middle one of three collinear points
// (its corner goes with it); answers the new count.
int32_t thin_stroke_points(LongPoint* points, int32_t* values, uint8_t* corners, int32_t count);
// A new shape layer of `document` fitted to the outline (16.16 picture
// points, thinned in place), closed when not straight and its ends lie
// within 4 screen pixels of each other at the view's zoom (`inverse_zoom`
// 16.16); null when memory runs out or nothing is left.
shape* fit_quick_curve(canvas* document, int32_t inverse_zoom, LongPoint* points, int32_t* values,
                       uint8_t* corners, int32_t count, bool straight);

// Joins the new shape `s` to the open shape `join` when given and `s` starts
// near `join_point` (`from_start`: the join point is join's first anchor),
// else keeps it as a new layer; closes a joined path whose ends meet,
// applies the shape preferences, opens the undo entry (186 joined, 187 new)
// and answers the resulting shape. `lasso`: the result becomes the
// selection afterwards (the layer and the attributes are left alone).
shape* finish_quick_curve_shape(canvas* document, EditArea* view, shape* s, shape* join,
                                bool from_start, LongPoint join_point, bool lasso);

void reset_quick_curve_for_tests();
