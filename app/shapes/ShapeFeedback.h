// Where the outlines, handles and point markers of shapes are drawn: a
// target that takes lines and markers in whole view pixels. The default
// draws into the view's surface, the colour pen's pixels replaced and the
// inverting pen's flipped (drawing twice with it restores them); a test or
// another window system sets its own. Main thread only.
#pragma once

#include <cstdint>

#include "app/shapes/ShapePoints.h"
#include "platform/toolbox/qd.h"

struct EditArea;

enum : int16_t { kMarkerHandle = 1, kMarkerAnchor = 2, kMarkerSelectedAnchor = 3 };

class ShapeFeedbackTarget {
 public:
  virtual ~ShapeFeedbackTarget();
  // Both ends included.
  virtual void line(EditArea* view, QDPoint from, QDPoint to, uint32_t colour, bool invert) = 0;
  // The marker's box (half-open), its kind and colour.
  virtual void marker(EditArea* view, const QDRect& box, int16_t kind, uint32_t colour,
                      bool invert) = 0;
};

// Null puts the view's surface back.
void set_shape_feedback_target(ShapeFeedbackTarget* target);
ShapeFeedbackTarget& shape_feedback_target();

// The colours of the settings: handles and their lines, unselected anchors'
// frames and selected anchors.
uint32_t shape_handle_colour();
uint32_t shape_anchor_colour();
uint32_t shape_selected_anchor_colour();

// One marker around the 16.16 view position: a handle oval, an anchor frame
// or a selected anchor square (ShapePreferences.h flag 0x10 chooses the
// larger markers).
void draw_point_marker(EditArea* view, LongPoint view_position, int16_t kind, bool invert);
// The handle entering the anchor (the previous record's c2, when that
// record shows its handles) and the one leaving it (its own c1, when it
// shows them), each a line from the anchor with an oval at its end unless
// it lies on the anchor in the view, then the anchor's marker.
void draw_point_feedback(EditArea* view, const ShapeOutlinePoint& point,
                         const ShapeOutlinePoint* previous, bool invert);
