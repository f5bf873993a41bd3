// The path operations no single shape tool owns: closing open paths,
// stepping the one selected anchor along its path, clearing point
// selections, deleting an end point, finding the anchor or handle under the
// pointer, drawing a segment (clipped and flattened) and the rectangle a
// shape change invalidates.
//
// Every routine that holds a pointer into a point block takes the update
// lock (ShapeGeometry.h). Main thread only.
#pragma once

#include <cstdint>

#include "app/shapes/ShapePoints.h"
#include "rip/GeometryTypes.h"

class canvas;
class picture;
struct EditArea;

// --- The selected point tally ------------------------------------------------
// The selected anchors of a document: how many (counting stops at 5) and
// the layer and index of the first four.
struct SelectedPointTally {
  int16_t count = 0;
  shape* layers[4] = {};
  int16_t indices[4] = {};
};
SelectedPointTally collect_selected_points(canvas* document);

// --- Closing ----------------------------------------------------------------------
// Closes an open shape of two or more points: the last anchor gets a
// straight side back to the first, the fill and stroke follow the shape
// settings for closed paths; undoable (188) and recorded. Anything else is
// left alone.
void close_open_shape(cruiser* layer);
// close_open_shape on every selected layer of the current document.
void close_selected_shapes();
// Closes an open path by a straight side from its last anchor back to its
// first (nothing for a closed or empty path); no undo, no settings.
void close_path_straight(shape* s);
// The fill and stroke a new or closed path takes: the default colour and
// the flag where the shape settings' fill or stroke bit is set, else the
// flag cleared; closing uses the bits for closed paths.
void apply_shape_preferences(shape* s, int32_t fill_bit, int32_t stroke_bit);
void apply_closed_shape_preferences(shape* s);

// --- Stepping the selected anchor -------------------------------------------------
// With exactly one selected anchor in the current document, the selection
// moves to the first, last, following or preceding anchor of its path
// (staying put at either end).
void select_first_point();
void select_last_point();
void select_following_point();
void select_preceding_point();

// Clears the selected and handles-shown bits of every record of every shape
// of the picture, groups and compound members included.
void deselect_picture_shape_points(picture* p);

// --- Deleting an end point -------------------------------------------------------
// Deletes the one selected anchor when it ends an open path (the shape
// itself when it was its only point), undoable (192) and recorded; true
// when something was deleted.
bool delete_end_point(EditArea* view);

// After the layer selection changed: the first selected layer (or none)
// becomes current, the layer list scrolls to it, the channel list is rebuilt
// and the layer commands and menus are brought up to date.
void refresh_current_layer_from_selection();
// The same after a shape was removed, and the layer selection left is
// recorded ("item_selection_path").
void refresh_after_shape_removal();

// --- The point under the pointer -------------------------------------------------
enum : int16_t { kHitAnchor = 1, kHitFirstHandle = 2, kHitSecondHandle = 3 };
struct PointerHitState {
  bool found = false;
  shape* layer = nullptr;
  int16_t index = 0;
  int16_t kind = 0;  // kHitAnchor, kHitFirstHandle, kHitSecondHandle
  // The test point, 16.16 picture units.
  LongPoint point{0, 0};
};
PointerHitState& pointer_hit_state();
// Shows the pointer's picture position (16.16) on the Info palette in whole
// pixels, when they changed since the last time.
void show_pointer_position(LongPoint point);

// Strictly within five screen pixels of the target in x and in y.
bool point_near(const EditArea* view, LongPoint point, LongPoint target);
// The layer walk's callback: the first anchor, else the first shown handle
// of the layer (then of its members) near the test point sets the hit
// state; false (stop) on a hit. Nothing without a current view.
bool find_point_under_pointer(cruiser* layer);
// Stores the point, clears the hit and walks the document's layers.
bool find_shape_point_at(canvas* document, LongPoint point);

// --- Drawing -------------------------------------------------------------------
// Draws the segment from P to Q in the view (ShapeFeedback.h's target):
// flattened to one view pixel and clipped to the view's drawing rectangle,
// in the settings' outline colour, or with the inverting pen to erase it.
void draw_segment(EditArea* view, const ShapeOutlinePoint& p, const ShapeOutlinePoint& q,
                  bool erase);
// The outlines of the document's selected and invisible shapes and the
// handles and markers of the selected ones, groups and compound members
// included: a closed path draws n segments, an open one n - 1.
void draw_picture_shape_outlines(EditArea* view);
// Every shape layer of the picture drawn again in the current view, and every
// selected group (nested ones too) over its whole bounds in the document's views.
void invalidate_picture_shapes(picture* p);

// --- The change rectangle -----------------------------------------------------
// The view rectangle a change of the shape invalidates (outline and handle
// bounds, grown by 4 pixels); true (nothing to do) for a shape without
// points or with empty bounds.
bool shape_change_rect(EditArea* view, shape* s, QDRect& out);

void reset_shape_paths_for_tests();
