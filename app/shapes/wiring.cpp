#include "app/shapes/wiring.h"

#include "app/document/seams/ShapeSeams.h"

#include "app/shapes/ShapeAttributeScripts.h"
#include "app/shapes/ShapeAttributes.h"
#include "app/shapes/ShapeAttributesDialog.h"
#include "app/shapes/ShapeBlend.h"
#include "app/shapes/ShapeColours.h"
#include "app/shapes/ShapeCurveEdit.h"
#include "app/shapes/ShapeDuplicate.h"
#include "app/shapes/ShapeEditScripts.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapeLayerKind.h"
#include "app/shapes/ShapeMarquee.h"
#include "app/shapes/ShapeMenuCommands.h"
#include "app/shapes/ShapePaths.h"
#include "app/shapes/ShapePen.h"
#include "app/shapes/ShapePenScript.h"
#include "app/shapes/ShapeRelease.h"
#include "app/shapes/ShapeScriptCommands.h"
#include "app/shapes/ShapeSelection.h"

namespace {

bool shape_work_buffers() {
  return alloc_shape_work_buffers();
}

}  // namespace

const bw::startup::Phase kShapeWorkBuffersPhase{"shape work buffers", 10, &shape_work_buffers};

void install_shapes_services() {
  register_shape_layer_kind();
  register_shape_script_commands();
  register_shape_attribute_commands();
  register_shape_menu_commands();
  register_pen_script_commands();
  register_curve_edit_script_commands();
  register_shape_selection_commands();
  register_shape_marquee_command();
  register_release_compound_commands();
  register_shape_attributes_command();
  register_shape_edit_script_commands();
  register_shape_duplicate_commands();
  register_shape_colour_commands();
  register_shape_blend_commands();
  DocumentShapeServices document;
  document.shape_pen_cursor = &shape_pen_cursor;
  document.select_all_points_in_document = &select_all_points_in_document;
  bw::seams::install(document);
  // The tools' table (ToolShapeServices) is installed once every shape tool
  // it serves is built.
}

void reset_shapes_for_tests() {
  reset_shape_geometry_for_tests();
  reset_shape_paths_for_tests();
  reset_shape_pen_for_tests();
  reset_shape_selection_for_tests();
  reset_shape_marquee_for_tests();
  reset_shape_attributes_for_tests();
  reset_shape_colours_for_tests();
  reset_shape_blend_for_tests();
}
