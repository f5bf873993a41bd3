// What the tool base and the tool manager need of areas above them, in
// tables those owners install with one bw::seams::install(...) from their
// install_<area>_services(). A member left null means the service is not in
// this process; each caller says what it does then. Main thread only.
#pragma once

#include <cstdint>

#include "app/tools/DocEventContext.h"
#include "platform/os/seams.h"
#include "rip/GeometryTypes.h"

// What only the document views can do for the tools (owner: views): track a
// drag in the view, build an event record, show the brush cursor. The view's fields the tools
// change themselves (the canvas's view fields, with canvas_view_changed), and
// what they read of the view is its record (app/document/view/EditArea.h).
// Null members: that operation is not in this process and the tool does
// without it.
struct ToolViewServices {
  // The next pointer position of a modal drag (view coordinates); false
  // once the button is released.
  bool (*track_mouse_location)(DocEventPosition* where) = nullptr;
  // An event record for the current view at a window point; false when no
  // view is current.
  bool (*event_for_current_view)(DocEventPosition where, DocEventContext* out) = nullptr;
  // Shows the edit area's brush cursor. Null: the cursor is left alone.
  void (*set_brush_cursor)(EditArea* area) = nullptr;
  // While a transformation is pending, clicks in the other document windows
  // must not activate them: on false every document window but `kept`'s
  // answers the click-activation query with "ignore", on true all take
  // clicks again. Null: nothing to hold back.
  void (*set_other_windows_click_activation)(const EditArea* kept, bool on) = nullptr;
};
BW_SEAM_TABLE(ToolViewServices, track_mouse_location, event_for_current_view, set_brush_cursor,
              set_other_windows_click_activation)
inline const ToolViewServices& tool_view_services() {
  return bw::seams::current<ToolViewServices>();
}
