// What the tool base and the tool manager need of areas above them, in
// tables those owners install with one bw::seams::install(...) from their
// install_<area>_services(). A member left null means the service is not in
// this process; each caller says what it does then. Main thread only.
#pragma once

#include <cstdint>

#include "platform/seams.h"
#include "rip/GeometryTypes.h"

// The document views' edit area (owner: views).
struct ToolViewServices {
  // Asks the edit area to run its next update soon (after a tool change).
  // Null: the update comes with the next ordinary event.
  void (*schedule_update)(void* edit_area) = nullptr;
  // Queues a redraw of a picture rectangle (canvas pixels) painted by a
  // stroke. Null: the views redraw with their next ordinary update.
  void (*add_view_update_rect)(const QDRect* rect) = nullptr;
};
BW_SEAM_TABLE(ToolViewServices, schedule_update, add_view_update_rect)
inline const ToolViewServices& tool_view_services() {
  return bw::seams::current<ToolViewServices>();
}

// The brush-tracking settings (owner: fximage). The stroke input's pressure
// curve follows them.
struct ToolTrackingServices {
  // The pressure scale and power, 16.16. Null: 1.0 and 2.0, the values the
  // settings hold before they are read.
  void (*pressure_curve)(int32_t* scale, int32_t* power) = nullptr;
};
BW_SEAM_TABLE(ToolTrackingServices, pressure_curve)
inline const ToolTrackingServices& tool_tracking_services() {
  return bw::seams::current<ToolTrackingServices>();
}
