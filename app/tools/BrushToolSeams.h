// What the brush tool needs of areas above it, in tables those owners
// install with one bw::seams::install(...) from their install_<area>_services().
// A member left null means the service is not in this process; each caller
// says what it does then. Main thread only.
#pragma once

#include <cstdint>

#include "app/document/seams/SeamTypes.h"
#include "platform/seams.h"
#include "rip/GeometryTypes.h"

struct DocEventContext;

// The document views' edit area (owner: views).
struct BrushToolViewServices {
  // An effect dialog takes the view's clicks. Null: never.
  bool (*has_event_delegate)(EditArea* area) = nullptr;
  // Shows the edit area's brush cursor. Null: the cursor is left alone.
  void (*set_brush_cursor)(EditArea* area) = nullptr;
  // Invalidates a rectangle of the view (view pixels). Null: the marker's
  // pixels are redrawn with the next ordinary update.
  void (*invalidate_view_rect)(EditArea* area, const QDRect* rect) = nullptr;
  // Marks the layers palette busy (true) or idle for the length of a click.
  // Null: nothing is marked.
  void (*set_layers_busy)(bool busy) = nullptr;
};
BW_SEAM_TABLE(BrushToolViewServices, has_event_delegate, set_brush_cursor, invalidate_view_rect,
              set_layers_busy)
inline const BrushToolViewServices& brush_tool_view_services() {
  return bw::seams::current<BrushToolViewServices>();
}

// Colour sampling under the pointer (owner: colour).
struct BrushToolColourServices {
  // Makes the colour under the event the current colour, read from the
  // clone source when `from_clone_source`. Null: no colour is sampled.
  void (*sample_colour_at_event)(const DocEventContext* event, bool from_clone_source) = nullptr;
};
BW_SEAM_TABLE(BrushToolColourServices, sample_colour_at_event)
inline const BrushToolColourServices& brush_tool_colour_services() {
  return bw::seams::current<BrushToolColourServices>();
}
