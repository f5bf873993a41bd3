// Moving the selected anchors of every shape of a document together, with
// the handles that belong to them: dragged with the pointer after a
// selection click, or by a given offset (the playback of
// "control_point_move", record 196, and nudging).
//
// A selected anchor moves with its own c1; the c2 of the segment ending at
// it moves too (for the first anchor of a closed path that is the last
// record's c2), and the closing copy follows record 0. `handles shown` plays
// no part. The segments touched carry `segment marked` from the move until
// the next selection change or edit clears it.
//
// The drag shows the marked segments with the inverting pen
// (ShapeFeedback.h: drawing twice erases) and renders the shapes once,
// after the release, through the invalidation of the old and the new
// bounds. A press counts as a drag once 30 ticks have passed or the pointer
// is 7 view pixels away in x or y (ShapePen.h's thresholds). Every walk
// covers every shape of the document (groups entered, compound members
// after their shape, hidden and locked ones included) under its update
// lock. Offsets and bounds are 16.16 picture units. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "app/shapes/ShapeFeedback.h"
#include "rip/GeometryTypes.h"

class canvas;
struct DocEventContext;
struct EditArea;

inline constexpr int16_t kUndoMoveSelectedPoints = 196;

// The interactive drag from the press of the event to the release. Opens
// undo 196 at the first move (a click that moves nothing leaves the undo
// and redo lists alone) and takes it off the list again when the pointer
// came back to the press point; records "control_point_move" with the
// total offset.
void drag_selected_points(const DocEventContext* event);
// Moves the selected anchors of the view's document by the offset
// (undoably, undo 196), records "control_point_move" and redraws. A zero
// offset changes nothing.
void move_selected_points(EditArea* view, LongPoint offset);

// `segment marked` set on every segment whose start or end anchor is
// selected and cleared on every other (the last anchor of an open path
// starts none).
void mark_moved_segments(canvas* document);
// The offset added as the move rules above say; closing copies rewritten.
void translate_selected_points(canvas* document, LongPoint offset);
// The outline of every path with a marked segment into the top undo entry.
void save_marked_shapes_for_undo(canvas* document);
// The outline bounds of every shape with a marked segment, and the bounds of
// every top-level group holding one.
void recompute_marked_bounds(canvas* document);
// Each marked segment drawn with the inverting pen.
void draw_marked_segments(EditArea* view, canvas* document);
// The union of the outline and painted-area bounds of the shapes with a
// marked segment ({INT_MAX, INT_MAX, INT_MIN, INT_MIN} for none).
IntRect marked_shapes_bounds(canvas* document);
// The view area of the 16.16 picture rectangle (grown by 4 view pixels) is
// drawn again, and the whole canvas pixels under it are handed to the
// dynamic layers.
void invalidate_moved_bounds(EditArea* view, const IntRect& bounds);

// The moves of one drag, as drag_selected_points makes them for each
// pointer position that moves the points: the feedback erased, the points
// moved, the marked segments drawn again. The lines drawn are kept and
// erasing replays them with the inverting pen, instead of flattening every
// marked segment a second time. The destructor erases what is shown.
class SelectedPointsDrag : public ShapeFeedbackTarget {
 public:
  SelectedPointsDrag(EditArea* view, canvas* document);
  ~SelectedPointsDrag() override;
  SelectedPointsDrag(const SelectedPointsDrag&) = delete;
  SelectedPointsDrag& operator=(const SelectedPointsDrag&) = delete;

  void move_by(LongPoint offset);
  // Erases the feedback shown.
  void end();

  void line(EditArea* view, QDPoint from, QDPoint to, uint32_t colour, bool invert) override;
  void marker(EditArea* view, const QDRect& box, int16_t kind, uint32_t colour,
              bool invert) override;

 private:
  struct Line {
    EditArea* view;
    QDPoint from, to;
    uint32_t colour;
    bool invert;
  };
  void erase();

  EditArea* view_;
  canvas* document_;
  // The target the feedback goes to (the view's surface unless one is set).
  ShapeFeedbackTarget& out_;
  std::vector<Line> lines_;
};

// Registers "control_point_move" with the script engine.
void register_point_move_commands();
