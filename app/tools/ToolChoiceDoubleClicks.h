// The toolbox's double-click actions: a double click on a tool's button
// runs that tool's action (drop or make the selection, zoom to 1:1, fit the
// picture, straighten the view, the paint bucket's options, the brush
// selector). The toolbox names a button by its tool number (tool id - 1) or
// by the simplified interface's tool name.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/seams.h"
#include "platform/signals.h"

class canvas;

namespace Quarn::Brushwerk::Tools {

// What the actions need of the document views (owner: views). Null
// members: there is no front view and the view actions do nothing.
struct ToolDoubleClickViewServices {
  // The front view's scale (16.16), and a new one.
  int32_t (*view_scale)() = nullptr;
  void (*set_view_scale)(int32_t scale) = nullptr;
  void (*center_picture)() = nullptr;
  void (*zoom_to_fit)() = nullptr;
  // The current edit area's rotation (16.16 radians); setting it back to 0
  // makes its matrix the identity, updates the view transform, redraws and
  // reports the rotation.
  int32_t (*view_rotation)() = nullptr;
  void (*reset_view_rotation)() = nullptr;
  // The edit area uses the compact toolbox; it has a brush panel of its own.
  bool (*compact_toolbox)() = nullptr;
  bool (*has_own_brush_panel)() = nullptr;
};
BW_SEAM_TABLE(ToolDoubleClickViewServices, view_scale, set_view_scale, center_picture, zoom_to_fit,
              view_rotation, reset_view_rotation, compact_toolbox, has_own_brush_panel)
inline const ToolDoubleClickViewServices& tool_double_click_view_services() {
  return bw::seams::current<ToolDoubleClickViewServices>();
}

// The brush tool's double click asks for the brush selector (legacy palette
// 2): its palette shows itself.
inline bw::signals::Signal<> brush_selector_wanted{"brush_selector_wanted"};

// The six actions, by their event names.
void onSelectionDoubleClick();
void onMagnifyDoubleClick();
void onPanDoubleClick();
void onRotateDoubleClick();
void onBucketDoubleClick();
void onBrushDoubleClick();

// The toolbox's dispatch: tool number n (tool id - 1); in the compact
// toolbox n is 0-6 and stands for the compact table's tools. Numbers
// without an action do nothing.
void tool_double_click(int16_t number);
// The same by the tool-name table; a name it does not hold does nothing.
void tool_double_click_by_name(const std::string& name);

}  // namespace Quarn::Brushwerk::Tools
