// What the document model needs of stroke input and the tools, in tables that owner installs
// with one bw::seams::install(...) from its install_<area>_services(). A member
// left null means that service is not in this process; each caller says what
// it does then. What the tools only need to hear of goes out as change
// signals (brush_caution_changed, composition_grids_changed,
// clone_source_changed, the grid drawing of ViewOverlays.h), and the tools'
// modes the document reads are state of its own (model/ToolModes.h).
// Main thread only, unless a member says otherwise.
#pragma once

#include "app/document/seams/SeamTypes.h"

// What the document model and its commands needs of stroke input and the tools.
struct DocumentToolServices {
  void* (*current_tool)() = nullptr;
  int16_t (*tool_id)(void* tool) = nullptr;
  bool (*concerns_command)(void* tool, int32_t command) = nullptr;
  bool (*suspend)(void* tool) = nullptr;
  void (*after_suspend)(void* tool) = nullptr;
  void (*resume)(void* tool) = nullptr;
  // Makes the tool with that id current (kLayerAdjusterTool ...).
  void (*choose_tool)(int16_t tool) = nullptr;
  // The stroke code recomputes where strokes paint.
  void (*resolve_stroke_target)() = nullptr;
  // The painting tools' two-word state that pixel entries keep.
  void (*get_tool_state)(uint32_t out[2]) = nullptr;
  void (*set_tool_state)(const uint32_t state[2]) = nullptr;
};
BW_SEAM_TABLE(DocumentToolServices, current_tool, tool_id, concerns_command, suspend, after_suspend,
              resume, choose_tool, resolve_stroke_target, get_tool_state, set_tool_state)
inline const DocumentToolServices& document_tool_services() {
  return bw::seams::current<DocumentToolServices>();
}

// What the view drawing needs of the tools.
struct DisplayToolServices {
  // The current tool draws its overlay into the edit area.
  void (*draw_tool_overlay)(canvas* c, EditArea* area) = nullptr;
};
BW_SEAM_TABLE(DisplayToolServices, draw_tool_overlay)
inline const DisplayToolServices& display_tool_services() {
  return bw::seams::current<DisplayToolServices>();
}
