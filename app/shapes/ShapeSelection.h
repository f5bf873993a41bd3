// Which anchors, segments and shape layers are selected, and how a click of
// the direct selection tool changes that: the tolerances (anchors within 5
// view pixels, segments within 2), toggle mode, the segment marks and the
// redraw of marked shapes, select and deselect all, the layer selection
// derived from the points ("control_point_scan", record 255) and the
// queries the other shape commands ask (is a point tool current).
//
// Every walk over a shape's points holds its update lock. Main thread only.
#pragma once

#include <cstdint>

#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/shapes/ShapePoints.h"
#include "rip/GeometryTypes.h"

class canvas;
struct DocEventContext;
struct EditArea;
enum class TextCurveClick : uint8_t;  // app/document/model/FloaterKinds.h

inline constexpr int32_t kAnchorTolerancePixels = 5;
inline constexpr int32_t kSegmentTolerancePixels = 2;
using bw::scriptcore::kRecordControlPointScan;

// The tolerances in 16.16 picture units for the view's zoom.
int32_t anchor_tolerance(const EditArea* view);
int32_t segment_tolerance(const EditArea* view);

// --- The two levels of the direct selection tool ---------------------------------
// Both offer a press to the handles of the selected shapes' bounds first
// (ShapeHandleTransform.h), which scale, rotate or slant them.
// Tool 34 (command alone): whole paths. The anchor's shape, else the filled
// shape under the click, is selected whole (toggled with shift); a click on
// nothing deselects every point unless shift is held and drags a rubber
// band selecting whole shapes (ShapeRubberBand.h). When the clicked path
// ends up wholly selected, the press drags the selected points
// (ShapePointMove.h).
void group_selection_click(const DocEventContext* event);
// Tool 16 and the path tools' command click: the anchor under the click is
// selected (toggled with shift), else a filled shape under the click whole,
// else the points are deselected unless shift is held and a rubber band
// selects points. A press that leaves the clicked anchor selected, or the
// clicked shape wholly selected, drags the selected points.
void direct_selection_click(const DocEventContext* event);
// A curved text as the current layer takes a shape tool's press on its
// baseline as its own (the text kind's curve click); true when it did.
bool curved_text_took_click(const DocEventContext* event, TextCurveClick what);

// The first visible, unlocked, filled shape of the document whose interior
// (by its fill rule, compound members cutting holes) holds the point,
// searched from the top of the layer list; null when none.
shape* find_filled_shape_at(canvas* document, LongPoint point);

// --- Toggle mode and the marks ---------------------------------------------------
// Toggle mode := shift; unless shift or keep, every point of the document
// is deselected; then every segment mark is cleared.
void begin_point_selection(bool shift, bool keep, canvas* document);
bool point_toggle_mode();
// Selects the anchor (toggle mode: a selected one is deselected) and marks
// it; toggle_segment does the same with the shown handles.
void toggle_point(ShapeOutlinePoint& point);
void toggle_segment(ShapeOutlinePoint& point);
// toggle_point on every point of the shape and of its compound members.
void toggle_shape_points(shape* s);
bool all_shape_points_selected(shape* s);
bool shape_has_selected_point(shape* s);

// --- Redrawing and selecting all -------------------------------------------------
// The area of every shape of the current document with a marked point
// (outline and painted-area bounds, grown by 4 pixels) is drawn again.
void redraw_marked_points();
// The area of every shape with a selected point is drawn again, then every
// point of the current document is deselected (closing copies included).
void deselect_all_shape_points();
// Every point of every shape of the current document, hidden and locked
// ones included, is selected and its layer marked selected.
void select_all_points_in_document();
// The same for one layer (a group member by member), its area drawn again.
void select_all_shape_points(cruiser* layer);
void deselect_shape_points(cruiser* layer);

// --- The layer selection from the points ------------------------------------------
// A shape layer is selected when one of its points (or its members') is
// selected or shows its handles; a group when a shape inside it is. When a
// layer's flag changed, the first selected layer becomes current and the
// layer list, channels and commands follow. Always records
// "control_point_scan".
void sync_layer_selection_from_points();
void record_control_point_scan();

// --- Queries ---------------------------------------------------------------------
// Tool 16 or 34; with any_path_tool also the lasso, pen, quick-curve,
// rectangle, oval, scissors, add, remove and corner point tools.
bool is_shape_point_tool(int16_t tool_id, bool any_path_tool);
bool is_shape_point_tool_active(bool any_path_tool);

// Registers "control_point_scan" with the script engine.
void register_shape_selection_commands();

void reset_shape_selection_for_tests();
