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

// What the tools need of the selection tools and commands (the marquee, the
// selection outlines; owner: selection). The layers' handles are the
// document's own (app/document/commands/TransformHandles.h). A null member:
// that step does nothing, and a click on it reports nothing done.
struct ToolSelectionServices {
  // --- Selection outlines.
  // Null: no handle is ever hit.
  ToolHandle (*hit_test_selection_handles)(const DocEventContext* event) = nullptr;

  // --- The lasso and polygon selections (their combine setting is the
  // selection's own get_selection_mode).
  // The lasso's click on the selection (may edit or move it); true when it
  // took it.
  bool (*track_selection_click)(const DocEventContext* event) = nullptr;
  // An XOR line between two picture points in the view; drawing it again
  // erases it.
  void (*draw_xor_line)(EditArea* view, QDPoint from, QDPoint to) = nullptr;
};
BW_SEAM_TABLE(ToolSelectionServices, hit_test_selection_handles, track_selection_click,
              draw_xor_line)
inline const ToolSelectionServices& tool_selection_services() {
  return bw::seams::current<ToolSelectionServices>();
}
