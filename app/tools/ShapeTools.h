// The direct-selection tool (id 16, and id 34 in its group-selection role):
// holding command turns it into the group selection and letting go turns it
// back, at the next cursor update or click. The switch replaces the tool
// object, so the handlers go on with the event record only.
//
// The clicks themselves belong to the vector shapes, above the tools:
// ShapeToolServices. Main thread only.
#pragma once

#include "app/tools/Tool.h"
#include "platform/seams.h"

// What the shape tools need of the vector shapes (owner: shapes). Null
// members: the click does nothing.
struct ShapeToolServices {
  void (*direct_selection_click)(const DocEventContext* event) = nullptr;
  void (*group_selection_click)(const DocEventContext* event) = nullptr;
};
BW_SEAM_TABLE(ShapeToolServices, direct_selection_click, group_selection_click)
inline const ShapeToolServices& shape_tool_services() {
  return bw::seams::current<ShapeToolServices>();
}

inline constexpr int16_t kDirectSelectionToolId = 16;
inline constexpr int16_t kGroupSelectionToolId = 34;

class CDirectSelectionTool : public Quarn::Brushwerk::Tools::CTool {
 public:
  void MouseDown(const DocEventContext& event) override;
  void AdjustCursor(const DocEventContext& event) override;
};
