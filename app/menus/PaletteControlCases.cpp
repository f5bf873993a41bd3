// The cases of the named palette-control commands that the menus answer
// themselves: the view resets, the tool resets, the tool choice, the
// transform tool's mode and reference reset, the crop tool's ratio
// settings, and the tracing paper's opacity from the clone palette.
#include <algorithm>

#include "app/brushes/BrushWetControls.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/menus/CanvasCommands.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/MenuDispatch.h"
#include "app/menus/OilSliderCommands.h"
#include "app/menus/PaletteControlCommands.h"
#include "app/menus/PaletteProcedures.h"
#include "app/tools/CropTool.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolChoice.h"
#include "app/tools/ToolManager.h"
#include "app/tools/TransformTool.h"

namespace Quarn::Brushwerk::Menus {

namespace palette_control_cases_detail {

// The value format of a slider that keeps the natural logarithm of what
// the user types.
constexpr int16_t kFormatLogarithmCode = 8;

// The document of the current edit area; null without one.
canvas* current_area_document() {
  EditArea* area = current_edit_area();
  return area != nullptr ? area->document : nullptr;
}

void reset_view(bool scale, bool centre) {
  canvas* c = current_area_document();
  if (c == nullptr) return;
  if (scale) set_canvas_view_scale(c, 0x10000);
  if (centre) centre_canvas_view(c);
  canvas_view_changed(c);
}

void reset_current_tool(const PaletteControlValue&) {
  if (Tools::CTool* tool = Tools::get_current_tool_object()) tool->Reset();
}

// The simplified interface picks a tool by the name the control shows;
// otherwise (or without a text) by the control's index.
void set_tool(const PaletteControlValue& v) {
  if (v.has_text && IsFeatureEnabled("Scriblo-UI")) {
    const int16_t index = Tools::tool_index_for_name(v.text);
    if (index >= 0) Tools::select_indexed_tool(index);
    return;
  }
  if (v.control != nullptr && v.control->HasShortValue())
    Tools::select_indexed_tool(v.control->GetShortValue());
}

// The mode of the transform tool, when it is the current tool.
void set_transformation_state(const PaletteControlValue& v) {
  auto* tool = dynamic_cast<Tools::CTransformTool*>(Tools::get_current_tool_object());
  if (tool != nullptr) tool->SetMode(v.index);
}

// The reference point goes back to the centre, as the menu command does.
void reset_transform_tool(const PaletteControlValue&) {
  constexpr std::string_view kResetReference = "MenuOrientation|ResetRef";
  const CommandHandler* handler = get_do_handler_for_key(kResetReference);
  if (handler == nullptr || !*handler) return;
  CommandCall call;
  call.name = kResetReference;
  call.command = get_command_id_for_key(kResetReference);
  (*handler)(call);
}

// Index 0 is an opaque paper, each step a tenth less, 10 and above clear.
void set_tracing_paper_from_index(const PaletteControlValue& v) {
  if (!clone_source_usable_now()) return;
  set_tracing_paper_opacity(std::clamp(1.0f - float(v.index) / 10.0f, 0.0f, 1.0f));
  for (EditArea* area : menu_dispatch_globals().open_edit_areas)
    if (area != nullptr) view_invalidated(area, nullptr, false);
  view_updates_pending();
}

}  // namespace palette_control_cases_detail

void register_palette_control_commands() {
  namespace pcd = palette_control_cases_detail;
  register_palette_control_case("Reset Zoom",
                                [](const PaletteControlValue&) { pcd::reset_view(true, true); });
  register_palette_control_case("Reset Grabber",
                                [](const PaletteControlValue&) { pcd::reset_view(true, true); });
  register_palette_control_case("Zoom Actual Pixels",
                                [](const PaletteControlValue&) { pcd::reset_view(true, false); });
  register_palette_control_case("Center Image",
                                [](const PaletteControlValue&) { pcd::reset_view(false, true); });
  for (const char* reset : {"Reset Rubber Stamp", "Reset Eraser", "Reset Dodge", "Reset Burn",
                            "Reset Golden", "Reset Proportional Grid"})
    register_palette_control_case(reset, &pcd::reset_current_tool);
  register_palette_control_case("Set Transformation State", &pcd::set_transformation_state);
  register_palette_control_case("Reset Transform Tool", &pcd::reset_transform_tool);
  register_palette_control_case("Set Tool", &pcd::set_tool);
  register_palette_control_case("Set BL Tool", &pcd::set_tool);
  register_palette_control_case("CS Tracing Paper Opacity", &pcd::set_tracing_paper_from_index);
  register_palette_control_case("Toggle Crop Aspect Ratio", [](const PaletteControlValue& v) {
    Tools::set_crop_constrain(v.state);
  });
  register_palette_control_case("Set Crop Ratio Width", [](const PaletteControlValue& v) {
    Tools::set_crop_ratio_width(v.number);
  });
  register_palette_control_case("Set Crop Ratio Height", [](const PaletteControlValue& v) {
    Tools::set_crop_ratio_height(v.number);
  });
  register_palette_control_case("Reset Crop",
                                [](const PaletteControlValue&) { Tools::reset_crop_settings(); });
  register_oil_control_commands();
  // A slider of a logarithmic value (the brush size) shows the size itself,
  // as the brush controls' other logarithmic read-outs do.
  bind_slider_format(pcd::kFormatLogarithmCode, &format_resat_taper_distance);
}

}  // namespace Quarn::Brushwerk::Menus
