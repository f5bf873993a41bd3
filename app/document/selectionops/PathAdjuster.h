// The path adjuster's work on friskets: finding the outline nearest a click
// (within two view pixels) or the frontmost frisket holding it, picking
// with or without Shift, picking by a rubber band, duplicating the active
// friskets, moving them, and the scale, rotate and skew transforms of their
// bounding box, each undoable and recorded as a "frisket_selection".
//
// Undo names: move 240, rotate 248, scale 249, skew 250. Main thread only.
#pragma once

#include <cstdint>

#include "app/document/selection/Frisket.h"
#include "rip/GeometryTypes.h"

class canvas;
struct EditArea;

inline constexpr int16_t kUndoMoveFriskets = 240;
inline constexpr int16_t kUndoRotateFriskets = 248;
inline constexpr int16_t kUndoScaleFriskets = 249;
inline constexpr int16_t kUndoSkewFriskets = 250;

// The nearest outline of the list's friskets (children searched too) within
// `tolerance` pixels of the 16.16 point: the frisket whose edge it is, the
// vertex or edge index, the fraction along the edge (16.16; 0 at a
// vertex) and the distance found, which becomes the new tolerance. Null
// when nothing is that close.
struct EdgeHit {
  frisket* path = nullptr;
  int32_t index = 0;
  bool vertex = false;
  int32_t fraction = 0;
  double distance = 0;
};
EdgeHit find_nearest_frisket_edge(ListLinks* list, LongPoint point, double tolerance);
// The frontmost frisket (paths list order, open groups entered) whose bounds
// and outline hold the point, holes taken out; null when none.
frisket* find_frisket_at(canvas* document, LongPoint point);

// The frisket a click picks: the nearest outline within two view pixels
// (`zoom_unit`, 16.16 picture pixels per view pixel), else the one holding
// the point; shown as the top-level frisket or the member of an open group.
frisket* frisket_under_click(canvas* document, LongPoint point, int32_t zoom_unit);
// A click's picking: without `extend` every other frisket becomes inactive
// first; with it a picked active frisket becomes inactive. False when
// nothing was hit.
bool pick_friskets_at(canvas* document, LongPoint point, int32_t zoom_unit, bool extend);
// A rubber band in whole pixels: less than 3 pixels on both sides changes
// nothing; otherwise every top-level frisket (and member of an open group)
// whose bounds overlap it is picked. False when it changed nothing.
bool pick_friskets_in_rect(canvas* document, const QDRect& band, bool extend);

// Copies every active frisket right before it (in its group for a member),
// the copy active and the original not. Copies that cannot be made skip
// their frisket.
void duplicate_active_friskets(ListLinks* list);

// Moves the active friskets by a 16.16 offset; with `commit` an undo entry
// (240) is made around the move and the selection recorded. A zero offset
// changes and records nothing.
bool move_active_friskets(canvas* document, LongPoint offset, bool commit);

// The box of the active friskets (16.16 left, top, right, bottom); false
// without one.
bool active_frisket_box(canvas* document, int32_t box[4]);
// The transforms of a handle gesture from the press point to the pointer,
// applied to the active friskets (undo entry under the gesture's name,
// orientation set to 0 afterwards, the selection recorded). Handles run
// 0 top-left, 1 left, 2 bottom-left, 3 bottom, 4 bottom-right, 5 right,
// 6 top-right, 7 top. False when nothing changed.
bool scale_active_friskets(canvas* document, int16_t handle, LongPoint start, LongPoint pointer,
                           bool uniform);
bool skew_active_friskets(canvas* document, int16_t handle, LongPoint start, LongPoint pointer);
bool rotate_active_friskets(canvas* document, LongPoint start, LongPoint pointer);

// The handle of an active frisket under a 16.16 picture point: the active
// friskets are tried from the list's tail (open groups entered, a closed
// group as one box), handles 0 to 7 in order; the hit box of a handle is
// the drawn 5 x 5 square, from 2 view pixels before it to 3 after. -1 when
// none is there.
int16_t hit_frisket_handle(EditArea* view, LongPoint point);

// The Clear command for friskets: every active frisket is unlinked and
// freed (groups left empty with it), the selection recorded and, when a
// selected one went, the mask rendered again. Not undoable.
void delete_active_friskets(canvas* document);

// Every top-level frisket of the document (the view's when null) becomes
// active; the handles are hidden and shown again around it when the
// document is current and the path adjuster is the current tool.
void activate_all_friskets(EditArea* view, canvas* document);
