// What the tool choice needs of the areas above the tools, in tables each
// owner installs with one bw::seams::install(...) from its
// install_<area>_services(). A member left null means that service is not in
// this process: the tool choice goes on without that step.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/seams.h"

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

// The selection tools, the magic wand and the selection outlines.
struct ToolSelectionServices {
  // A selection tool (4-7) was chosen: its panel and state.
  void (*selection_tool_chosen)(int16_t id) = nullptr;
  void (*reset_magic_wand)() = nullptr;
  // The magnifier was chosen.
  void (*refresh_selection_tools)() = nullptr;
  // The crop tool was chosen: the current document's selection is dropped.
  void (*deselect_for_crop)() = nullptr;
  // The path adjuster was chosen (true) or left (false): its outlines,
  // marquee and draw mode.
  void (*path_adjuster_switched)(bool chosen) = nullptr;
  void (*update_selection_info)() = nullptr;
};
BW_SEAM_TABLE(ToolSelectionServices, selection_tool_chosen, reset_magic_wand,
              refresh_selection_tools, deselect_for_crop, path_adjuster_switched,
              update_selection_info)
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
