#include "app/tools/tools_wiring.h"

#include <string>

#include "BrushEngine/host/EngineState.h"
#include "app/brushes/BrushMediaControls.h"
#include "app/brushes/BrushPreviewSeams.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/CurrentVariant.h"
#include "app/databinding/PaletteServices.h"
#include "app/document/layers/LayerControls.h"
#include "app/document/model/CompositionGrids.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/LayerListRows.h"
#include "app/document/seams/ToolSeams.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/view/ViewOverlays.h"
#include "app/document/view/ViewState.h"
#include "app/services/ServiceSeams.h"
#include "app/tools/BrushTool.h"
#include "app/tools/BrushToolSeams.h"
#include "app/tools/CapturedStroke.h"
#include "app/tools/CropTool.h"
#include "app/tools/FillSelector.h"
#include "app/tools/GridControls.h"
#include "app/tools/GridPresets.h"
#include "app/tools/GridTools.h"
#include "app/tools/LassoTools.h"
#include "app/tools/ModifierClicks.h"
#include "app/tools/PaintBucket.h"
#include "app/tools/PaintBucketFill.h"
#include "app/tools/PaintStroke.h"
#include "app/tools/PathAlignment.h"
#include "app/tools/PenMemory.h"
#include "app/tools/SelectionToolClasses.h"
#include "app/tools/SelectionTools.h"
#include "app/tools/StrokeInput.h"
#include "app/tools/StrokeLibrary.h"
#include "app/tools/StrokeModes.h"
#include "app/tools/StrokePointFilter.h"
#include "app/tools/StrokeScriptRecords.h"
#include "app/tools/StrokeSelection.h"
#include "app/tools/SubstitutedTools.h"
#include "app/tools/TiltMapper.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolChoice.h"
#include "app/tools/ToolChoiceDoubleClicks.h"
#include "app/tools/ToolChoicePopOut.h"
#include "app/tools/ToolClasses.h"
#include "app/tools/ToolClassicEffectSeams.h"
#include "app/tools/ToolHostSeams.h"
#include "app/tools/ToolInfo.h"
#include "app/tools/ToolManager.h"
#include "app/tools/ToolMaterialSeams.h"
#include "app/tools/ToolRegistry.h"
#include "app/tools/ToolScriptCommands.h"
#include "app/tools/ToolShapeSeams.h"
#include "app/tools/TransformTool.h"
#include "app/tools/VariantSwap.h"
#include "platform/os/seams.h"

namespace {

using Quarn::Brushwerk::Tools::CTool;
using Quarn::Brushwerk::Tools::GetToolManager;

CTool* as_tool(void* tool) {
  return static_cast<CTool*>(tool);
}

// A grid that came back with an undone snapshot or moved with the canvas
// is shown again as it is now.
void show_composition_grids() {
  Quarn::Brushwerk::Tools::update_golden_grid_controls(false);
  Quarn::Brushwerk::Tools::update_layout_grid_controls(false);
}

void take_mouse_stand_ins(int32_t pressure, int32_t wheel) {
  Quarn::Brushwerk::Tools::get_stroke_input().mouse_pressure = pressure;
  Quarn::Brushwerk::Tools::get_stroke_input().mouse_wheel = wheel;
}

}  // namespace

void register_tools_area_tools() {
  namespace t = Quarn::Brushwerk::Tools;
  using t::register_tool_class;
  register_tool_class<CBrushTool>(t::kBrushTool);
  register_tool_class<CFloaterAdjusterTool>(t::kFloaterAdjusterTool);
  register_tool_class<t::CTransformTool>(t::kTransformTool);
  register_tool_class<CSelRectTool>(t::kSelRectTool);
  register_tool_class<CSelOvalTool>(t::kSelOvalTool);
  register_tool_class<t::CLassoTool>(t::kLassoTool);
  register_tool_class<t::CPolygonSelectionTool>(t::kPolygonSelectionTool);
  register_tool_class<CMagicWandTool>(t::kMagicWandTool);
  register_tool_class<CCropTool>(t::kCropTool);
  register_tool_class<CPathAdjusterTool>(t::kPathAdjusterTool);
  register_tool_class<CDodgeTool>(t::kDodgeTool);
  register_tool_class<CBurnTool>(t::kBurnTool);
  register_tool_class<CGoldenTool>(t::kGoldenTool);
  register_tool_class<CProportionalGridTool>(t::kProportionalGridTool);
  register_tool_class<CPerspectiveGridTool>(t::kPerspectiveGridTool);
  register_tool_class<CClonerTool>(t::kClonerTool);
  register_tool_class<t::CRubberStampTool>(t::kRubberStampTool);
  register_tool_class<t::CEraserTool>(t::kEraserTool);
  register_tool_class<CDropperTool>(t::kDropperTool);
  register_tool_class<CFillTool>(t::kFillTool);
}

void install_tools_services() {
  using bw::seams::register_table;
  register_table<ToolViewServices>("ToolViewServices", "views");
  register_table<BrushToolColourServices>("BrushToolColourServices", "colour");
  register_table<ToolClassicEffectServices>("ToolClassicEffectServices", "effectsclassic");
  register_table<StrokeMenuServices>("StrokeMenuServices", "menus");
  register_table<ToolShapeServices>("ToolShapeServices", "shapes");
  register_table<ToolMaterialServices>("ToolMaterialServices", "materials");

  // The document's tool-suspend guard and tool id reach the current tool
  // here, with the tool choice, the stroke target, the undo entries' tool
  // state.
  DocumentToolServices tools;
  tools.current_tool = [] { return static_cast<void*>(GetToolManager().GetCurrentTool()); };
  tools.tool_id = [](void* tool) { return as_tool(tool)->tool_id; };
  tools.concerns_command = [](void* tool, int32_t command) {
    return as_tool(tool)->ConcernsCommand(command);
  };
  tools.suspend = [](void* tool) { return as_tool(tool)->Suspend(); };
  tools.after_suspend = [](void* tool) { as_tool(tool)->AfterSuspend(); };
  tools.resume = [](void* tool) { as_tool(tool)->Resume(); };
  tools.resolve_stroke_target = [] { Quarn::Brushwerk::Tools::resolve_stroke_target(); };
  tools.choose_tool = &Quarn::Brushwerk::Tools::choose_tool;
  // Pixel undo entries keep the straight-line anchor, so that undoing a
  // segment takes the next one back to where it began.
  tools.get_tool_state = [](uint32_t out[2]) {
    const auto& s = Quarn::Brushwerk::Tools::brush_stroke_state();
    out[0] = s.anchor_set ? uint32_t(s.anchor.x) : 0u;
    out[1] = s.anchor_set ? uint32_t(s.anchor.y) : 0u;
  };
  tools.set_tool_state = [](const uint32_t state[2]) {
    auto& s = Quarn::Brushwerk::Tools::brush_stroke_state();
    if (!s.anchor_set) return;
    s.anchor.x = int32_t(state[0]);
    s.anchor.y = int32_t(state[1]);
  };
  bw::seams::install(tools);
  // The brush caution follows the current layer, the brush and the tool.
  brush_caution_changed.connect(&Quarn::Brushwerk::Tools::update_brush_caution_icon);
  // The selection's rectangle reaches the Info display while a selection
  // tool is current.
  selection_info_changed.connect(&update_info_for_selection_tools);
  // The selected layers' bounds reach it while a layer or shape tool is.
  layer_info_bounds_changed.connect(&update_info_for_shape_tools);
  // The composition grids are drawn over the views by their tools.
  golden_grid_drawing.connect(&Quarn::Brushwerk::Tools::draw_golden_grid);
  layout_grid_drawing.connect(&Quarn::Brushwerk::Tools::draw_layout_grid);
  composition_grids_changed.connect(&show_composition_grids);

  // The cursor lets the current tool take down its on-canvas feedback
  // before it changes.
  bw::seams::install(ServicesToolServices{[] {
    if (CTool* tool = Quarn::Brushwerk::Tools::get_current_tool_object())
      tool->HideFeedback(current_edit_area(), true);
  }});

  // Whether the current tool paints with the brush.
  bw::seams::install(BrushToolServices{
      [] { return get_current_tool_id() == Quarn::Brushwerk::Tools::kBrushTool; }});

  // The brush controls' mouse pressure and wheel stand in for a sample
  // that has none.
  mouse_stand_ins_changed.connect(&take_mouse_stand_ins);
  // Each variant made current builds the pressure table again.
  variant_pressure_curve_changed.connect(&Quarn::Brushwerk::Tools::take_variant_pressure_curve);

  // The toolbox's double-click actions, by tool number or tool name (a
  // length-prefixed name).
  namespace db = Quarn::Brushwerk::DataBinding;
  bw::seams::install(db::ToolDoubleClickServices{
      [](int16_t number) { Quarn::Brushwerk::Tools::tool_double_click(number); },
      [](const unsigned char* name) {
        Quarn::Brushwerk::Tools::tool_double_click_by_name(
            std::string(reinterpret_cast<const char*>(name) + 1, name[0]));
      }});

  DisplayToolServices display;
  display.draw_tool_overlay = [](canvas*, EditArea* area) {
    GetToolManager().draw_tool_overlays(area);
  };
  bw::seams::install(display);

  // The engine maps the stylus tilt through the current variant's curve;
  // the table exists before any painting thread reads it and follows each
  // variant made current.
  Quarn::Brushwerk::Tools::tilt_mapper();
  engine_state().callbacks.map_tilt = &Quarn::Brushwerk::Tools::map_tilt;
  current_variant_changed.connect(&Quarn::Brushwerk::Tools::follow_tilt_thresholds);
  // The stroke's target, undo entry and painted rectangles.
  Quarn::Brushwerk::Tools::install_paint_stroke_callbacks();
  // The substituted tools' mode switches exist from start-up on.
  Quarn::Brushwerk::Tools::eraser_mode_source();
  Quarn::Brushwerk::Tools::rubber_stamp_mode_source();
  Quarn::Brushwerk::Tools::make_tool_state_sources();
  Quarn::Brushwerk::Tools::make_paint_bucket_sources();
  // The straight-line style keeps the engine's deformable tip off.
  engine_state().callbacks.brush_draw_style_flag = [] {
    return uint8_t(Quarn::Brushwerk::Tools::brush_draw_style_flag() ? 1 : 0);
  };
  register_tool_script_commands();
  register_tools_area_tools();
}

void reset_tools_for_tests() {
  Quarn::Brushwerk::Tools::reset_tool_manager_for_tests();
  Quarn::Brushwerk::Tools::reset_tool_registry_for_tests();
  Quarn::Brushwerk::Tools::reset_stroke_input_for_tests();
  Quarn::Brushwerk::Tools::reset_stroke_records_for_tests();
  Quarn::Brushwerk::Tools::reset_tilt_mapper_for_tests();
  Quarn::Brushwerk::Tools::reset_paint_stroke_for_tests();
  Quarn::Brushwerk::Tools::reset_brush_tool_for_tests();
  Quarn::Brushwerk::Tools::reset_stroke_library_for_tests();
  Quarn::Brushwerk::Tools::reset_grid_presets_for_tests();
  Quarn::Brushwerk::Tools::reset_transform_tool_for_tests();
  Quarn::Brushwerk::Tools::reset_grid_controls_for_tests();
  Quarn::Brushwerk::Tools::reset_tool_choice_for_tests();
  Quarn::Brushwerk::Tools::reset_paint_bucket_for_tests();
  Quarn::Brushwerk::Tools::reset_fill_selector_for_tests();
  Quarn::Brushwerk::Tools::reset_fill_selector_sources_for_tests();
  Quarn::Brushwerk::Tools::reset_path_alignment_for_tests();
  Quarn::Brushwerk::Tools::reset_stroke_modes_for_tests();
  Quarn::Brushwerk::Tools::reset_captured_stroke_for_tests();
  Quarn::Brushwerk::Tools::reset_variant_swap_for_tests();
  Quarn::Brushwerk::Tools::reset_substituted_tools_for_tests();
  Quarn::Brushwerk::Tools::reset_pen_memory_for_tests();
  Quarn::Brushwerk::Tools::reset_selection_tools_for_tests();
  Quarn::Brushwerk::Tools::reset_crop_tool_for_tests();
  reset_tool_script_commands_for_tests();
}
