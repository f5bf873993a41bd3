// What the tool choice needs of the areas above the tools, in tables each
// owner installs with one bw::seams::install(...) from its
// install_<area>_services(). A member left null means that service is not in
// this process: the tool choice goes on without that step.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/tools/DocEventContext.h"
#include "app/tools/ModifierClicks.h"
#include "platform/seams.h"
#include "rip/GeometryTypes.h"

class canvas;
class cruiser;

// The tool settings palette and the palettes that show a tool's settings.
struct ToolPanelServices {
  // Shows panel `panel` of the tool settings palette.
  void (*select_tool_panel)(int16_t panel) = nullptr;
  // Selects item `item` of the shown panel's mode list and refreshes the
  // panel's shape control with that item's value.
  void (*select_panel_mode_item)(int16_t item) = nullptr;
  // The composition-grid settings and the crop settings to their controls.
  void (*publish_grid_settings)() = nullptr;
  void (*publish_crop_settings)() = nullptr;
  // The Info palette's readouts.
  void (*refresh_info_palette)() = nullptr;
  // Sends the current tool's name (UTF-8) to the listeners of the current
  // tool's data source, as the simplified interface shows it.
  void (*notify_current_tool_name)(const std::string& name) = nullptr;
};
BW_SEAM_TABLE(ToolPanelServices, select_tool_panel, select_panel_mode_item, publish_grid_settings,
              publish_crop_settings, refresh_info_palette, notify_current_tool_name)
inline const ToolPanelServices& tool_panel_services() {
  return bw::seams::current<ToolPanelServices>();
}

// What the tools need of the selection tools and commands (the marquee, the
// magic wand, the selection outlines, layer handles; owner: selection). A
// null member: that step does nothing, and a click on it reports nothing
// done.
struct ToolSelectionServices {
  // --- The tool choice.
  // The magic wand was chosen, or a document is reverted while it is.
  void (*reset_magic_wand)() = nullptr;

  // --- Layer handles, selection outlines and the layer adjuster's click.
  // Null: no handle is ever hit, no drag or layer click happens.
  // Runs a drag on a handle of a selected layer under the event; true when
  // the pointer was on one and the drag changed something.
  bool (*drag_layer_handle)(const DocEventContext* event) = nullptr;
  ToolHandle (*hit_test_layer_handles)(const DocEventContext* event) = nullptr;
  ToolHandle (*hit_test_selection_handles)(const DocEventContext* event) = nullptr;
  // The layer adjuster's click: selects, moves or (with `duplicate`)
  // duplicates the layer under the pointer; non-zero when it did anything.
  int16_t (*layer_adjuster_click)(const DocEventContext* event, bool duplicate) = nullptr;

  // --- The rectangle, oval, lasso and polygon selections and the wand.
  // Whether the 16.16 picture point lies in the document's selection (with
  // `floating` set when in a floating one). Null: never.
  bool (*point_in_selection)(canvas* document, LongPoint point, bool* floating) = nullptr;
  // The "Selection Mode" value, the combine setting of the rectangle, oval
  // and lasso tools, and the wand's own (2 new, 1 add, 0 subtract). Null: 2.
  int16_t (*selection_mode)() = nullptr;
  int16_t (*wand_selection_mode)() = nullptr;
  // The marquee drag of a rectangle or (`oval`) an oval combined by `mode`
  // (0 new, 1 add, 2 subtract); true when it made a result.
  bool (*drag_marquee)(const DocEventContext* event, bool oval, int16_t mode) = nullptr;
  // The click on the selection: moves it, and with `handles` resizes,
  // rotates or skews it by a handle; true when it did something.
  bool (*selection_adjust_click)(const DocEventContext* event, bool handles) = nullptr;
  // The magic wand: selects by the colour under the click (`from_click`) or
  // over its sample rectangle, combined by `mode`; true when it selected.
  bool (*magic_wand_select)(const DocEventContext* event, int16_t mode, bool from_click) = nullptr;
  // The wand's source (null: the canvas) and sample rectangle in the
  // source's coordinates; `use_rectangle` is the wand's rectangle flag.
  void (*set_wand_sample)(cruiser* source, const QDRect* rect, bool use_rectangle) = nullptr;
  // The lasso's click on the selection (may edit or move it); true when it
  // took it.
  bool (*track_selection_click)(const DocEventContext* event) = nullptr;
  // An XOR line between two picture points in the view; drawing it again
  // erases it.
  void (*draw_xor_line)(EditArea* view, QDPoint from, QDPoint to) = nullptr;
};
BW_SEAM_TABLE(ToolSelectionServices, reset_magic_wand, drag_layer_handle, hit_test_layer_handles,
              hit_test_selection_handles, layer_adjuster_click, point_in_selection, selection_mode,
              wand_selection_mode, drag_marquee, selection_adjust_click, magic_wand_select,
              set_wand_sample, track_selection_click, draw_xor_line)
inline const ToolSelectionServices& tool_selection_services() {
  return bw::seams::current<ToolSelectionServices>();
}

// The vector shapes.
struct ToolShapeServices {
  // The document's shape-editing state after a switch into or out of the
  // path-editing and text tools.
  void (*refresh_shape_editing_state)() = nullptr;
  // The shape tools' pen and shape settings to their controls.
  void (*publish_shape_settings)() = nullptr;
  // The path-editing state of the selected shapes.
  void (*refresh_path_editing_state)() = nullptr;
};
BW_SEAM_TABLE(ToolShapeServices, refresh_shape_editing_state, publish_shape_settings,
              refresh_path_editing_state)
inline const ToolShapeServices& tool_shape_services() {
  return bw::seams::current<ToolShapeServices>();
}

// The document views and their layers.
struct ToolChoiceViewServices {
  // The current edit area uses the compact toolbox.
  bool (*uses_compact_toolbox)() = nullptr;
  // Shows or hides the perspective grid and invalidates the view.
  void (*show_perspective_grid)(bool shown) = nullptr;
  // The selected layers of the current document redraw their indicators;
  // with `turn_on`, a current layer of kind 6 turns them on.
  void (*redraw_layer_indicators)(bool turn_on) = nullptr;
  void (*update_layer_info)() = nullptr;
};
BW_SEAM_TABLE(ToolChoiceViewServices, uses_compact_toolbox, show_perspective_grid,
              redraw_layer_indicators, update_layer_info)
inline const ToolChoiceViewServices& tool_choice_view_services() {
  return bw::seams::current<ToolChoiceViewServices>();
}

// Text layers.
struct ToolTextServices {
  // The text tool was chosen: the font menu and the text tool's menus.
  void (*text_tool_chosen)() = nullptr;
  // The current layer is a text layer with its editor open.
  bool (*text_layer_editing)() = nullptr;
  // The text layer's editor and the document after the editing state
  // changed.
  void (*refresh_text_editing)() = nullptr;
};
BW_SEAM_TABLE(ToolTextServices, text_tool_chosen, text_layer_editing, refresh_text_editing)
inline const ToolTextServices& tool_text_services() {
  return bw::seams::current<ToolTextServices>();
}

// Auto-painting.
struct ToolAutoPaintServices {
  // The brush tool (1), or the cloner or rubber stamp (2), was chosen.
  void (*painting_tool_chosen)(int16_t which) = nullptr;
};
BW_SEAM_TABLE(ToolAutoPaintServices, painting_tool_chosen)
inline const ToolAutoPaintServices& tool_auto_paint_services() {
  return bw::seams::current<ToolAutoPaintServices>();
}
