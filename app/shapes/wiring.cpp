#include "app/shapes/shapes_wiring.h"

#include "app/shapes/ShapeDefaults.h"
#include "app/shapes/ShapeToolDefaults.h"

#include "app/document/seams/ShapeSeams.h"

#include "app/shapes/ShapeAlignment.h"
#include "app/shapes/ShapeAttributeScripts.h"
#include "app/shapes/ShapeAttributes.h"
#include "app/shapes/ShapeAttributesDialog.h"
#include "app/shapes/ShapeBlend.h"
#include "app/shapes/ShapeColours.h"
#include "app/shapes/ShapeCommandRules.h"
#include "app/shapes/ShapeCurveEdit.h"
#include "app/shapes/ShapeDuplicate.h"
#include "app/shapes/ShapeEditScripts.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapeHandleTransform.h"
#include "app/shapes/ShapeJoin.h"
#include "app/shapes/ShapeLassoOutline.h"
#include "app/shapes/ShapeLayerKind.h"
#include "app/shapes/ShapeMarquee.h"
#include "app/shapes/ShapeMenuCommands.h"
#include "app/shapes/ShapePaths.h"
#include "app/shapes/ShapePen.h"
#include "app/shapes/ShapePenScript.h"
#include "app/shapes/ShapePointAdd.h"
#include "app/shapes/ShapePointDelete.h"
#include "app/shapes/ShapePointMove.h"
#include "app/shapes/ShapePropertyBar.h"
#include "app/shapes/ShapeQuickCurve.h"
#include "app/shapes/ShapeQuickCurveScript.h"
#include "app/shapes/ShapeRelease.h"
#include "app/shapes/ShapeRubberBand.h"
#include "app/shapes/ShapeScissors.h"
#include "app/shapes/ShapeScriptCommands.h"
#include "app/shapes/ShapeSelection.h"
#include "app/shapes/ShapeSelectionConversion.h"
#include "app/shapes/ShapeSelectionPath.h"
#include "app/shapes/ShapeTools.h"
#include "app/shapes/ShapeViewSeams.h"
#include "app/tools/ToolShapeSeams.h"
#include "platform/os/seams.h"

namespace {

bool shape_work_buffers() {
  return alloc_shape_work_buffers();
}

}  // namespace

const bw::startup::Phase kShapeWorkBuffersPhase{"shape work buffers", 10, &shape_work_buffers};
const bw::startup::Phase kDefaultShapeAttributesPhase{"default shape attributes", 0,
                                                      &create_default_shape_attributes};

void install_shapes_services() {
  bw::seams::register_table<ShapeViewServices>("ShapeViewServices", "views");
  register_shape_layer_kind();
  register_shape_script_commands();
  register_shape_attribute_commands();
  register_shape_menu_commands();
  register_pen_script_commands();
  register_curve_edit_script_commands();
  register_quick_curve_script_command();
  register_point_move_commands();
  register_shape_selection_commands();
  register_shape_marquee_command();
  register_release_compound_commands();
  register_shape_attributes_command();
  register_shape_edit_script_commands();
  register_shape_duplicate_commands();
  register_shape_colour_commands();
  register_shape_blend_commands();
  connect_shape_property_bar();
  register_shape_property_bar_controls();
  install_shape_tool_defaults();
  DocumentShapeServices document;
  document.shape_pen_cursor = &shape_pen_cursor;
  document.select_all_points_in_document = &select_all_points_in_document;
  document.clear_shape_points = [] { delete_shape_points_for_tool(true); };
  document.record_shape_selection_path = &record_shape_selection_path;
  bw::seams::install(document);
  ToolShapeServices tools;
  tools.path_under_point = &path_under_point;
  tools.path_in_document = &path_in_document;
  tools.path_hit = &path_hit;
  tools.path_anchors = &path_anchors;
  tools.snap_tolerance = &snap_tolerance;
  tools.set_outline_combine_op = &set_outline_combine_op;
  tools.begin_freehand_outline = &begin_freehand_outline;
  tools.record_freehand_outline = &record_freehand_outline;
  tools.finish_freehand_outline = &finish_freehand_outline;
  tools.abandon_freehand_outline = &abandon_freehand_outline;
  bw::seams::install(tools);
  register_shape_tools();
  register_point_delete_commands();
  register_point_add_command();
  register_scissors_command();
  register_shape_join_commands();
  register_shape_transform_commands();
  register_selection_path_commands();
  register_convert_to_selection_commands();
  register_shape_command_rules();
  // The seam tables the shapes own (DocumentShapeServices, ToolShapeServices)
  // are installed once the pen and the shape tools they serve are built.
}

void reset_shapes_for_tests() {
  reset_shape_geometry_for_tests();
  reset_shape_paths_for_tests();
  reset_shape_pen_for_tests();
  reset_quick_curve_for_tests();
  reset_shape_selection_for_tests();
  reset_shape_rubber_band_for_tests();
  reset_shape_marquee_for_tests();
  reset_shape_attributes_for_tests();
  reset_shape_colours_for_tests();
  reset_shape_join_for_tests();
  reset_shape_transform_for_tests();
  reset_shape_blend_for_tests();
  reset_shape_property_bar_for_tests();
}
