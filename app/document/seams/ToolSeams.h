// What the document model needs of stroke input and the tools, in tables that owner installs
// with one bw::seams::install(...) from its install_<area>_services(). A member
// left null means that service is not in this process; each caller says what
// it does then. Main thread only, unless a member says otherwise.
#pragma once

#include "app/document/seams/SeamTypes.h"

// What the document model and its commands needs of stroke input and the tools.
struct DocumentToolServices {
  // The grid snap: moves a 16.16 picture point onto the grid. Null: points
  // are not snapped.
  void (*snap_point)(const canvas* c, LongPoint* picture_point) = nullptr;
  void* (*current_tool)() = nullptr;
  int16_t (*tool_id)(void* tool) = nullptr;
  bool (*concerns_command)(void* tool, int32_t command) = nullptr;
  bool (*suspend)(void* tool) = nullptr;
  void (*after_suspend)(void* tool) = nullptr;
  void (*resume)(void* tool) = nullptr;
  // Makes the tool with that id current (kLayerAdjusterTool ...).
  void (*choose_tool)(int16_t tool) = nullptr;
  // --- Tools.
  // The 16-bit global the vector-tool cursor reads while the command key
  // is held.
  int16_t (*tool_command_state)() = nullptr;
  void (*update_brush_caution_icon)() = nullptr;
  bool (*brush_draw_style_flag)() = nullptr;
  // The stroke code recomputes where strokes paint.
  void (*resolve_stroke_target)() = nullptr;
  // The painting tools' two-word state that pixel entries keep.
  void (*get_tool_state)(uint32_t out[2]) = nullptr;
  void (*set_tool_state)(const uint32_t state[2]) = nullptr;
  // Refreshes the composition-grid controls after a snapshot exchange.
  void (*update_grid_controls)() = nullptr;
  void (*update_golden_grid_controls)(bool) = nullptr;
  void (*update_layout_grid_controls)(bool) = nullptr;
  void (*set_golden_grid_angle)(canvas* c, double angle) = nullptr;
  void (*set_layout_grid_angle)(canvas* c, double angle) = nullptr;
  // Clear on a floater that is not a pixel layer with a selection: the
  // current tool decides (shape points, friskets, or the Delete command).
  void (*clear_floater)(canvas* document, cruiser* floater) = nullptr;
  // Cloning: the clone corner points reset to the current source; the
  // underpainting told the source changed.
  void (*reset_clone_points)() = nullptr;
};
BW_SEAM_TABLE(DocumentToolServices, snap_point, current_tool, tool_id, concerns_command, suspend,
              after_suspend, resume, choose_tool, tool_command_state, update_brush_caution_icon,
              brush_draw_style_flag, resolve_stroke_target, get_tool_state, set_tool_state,
              update_grid_controls, update_golden_grid_controls, update_layout_grid_controls,
              set_golden_grid_angle, set_layout_grid_angle, clear_floater, reset_clone_points)
inline const DocumentToolServices& document_tool_services() {
  return bw::seams::current<DocumentToolServices>();
}

// What display compositing and the view drawing needs of stroke input and the tools.
struct DisplayToolServices {
  // A line routine of doubles for the grid drawing.
  using PreciseLine = void (*)(void* record, DoublePoint a, DoublePoint b, uint32_t colour,
                               int32_t width);
  // The clone source's clone type and the first and third values of its
  // clone point record.
  int16_t (*clone_type)() = nullptr;
  bool (*clone_points_zero)() = nullptr;
  // The current tool draws its overlay into the edit area.
  void (*draw_tool_overlay)(canvas* c, EditArea* area) = nullptr;
  void (*draw_layout_grid)(canvas* c, void* record, PreciseLine line) = nullptr;
  void (*draw_golden_grid)(canvas* c, void* record, PreciseLine line) = nullptr;
  // Draws the current layer's handle squares in XOR (twice erases).
  void (*xor_handles)(canvas* c, const layer* l) = nullptr;
};
BW_SEAM_TABLE(DisplayToolServices, clone_type, clone_points_zero, draw_tool_overlay,
              draw_layout_grid, draw_golden_grid, xor_handles)
inline const DisplayToolServices& display_tool_services() {
  return bw::seams::current<DisplayToolServices>();
}
