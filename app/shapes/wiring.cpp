#include "app/shapes/wiring.h"

#include "app/shapes/ShapeAttributeScripts.h"
#include "app/shapes/ShapeAttributes.h"
#include "app/shapes/ShapeAttributesDialog.h"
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
#include "app/shapes/ShapeSelectionConversion.h"
#include "app/shapes/ShapeSelectionPath.h"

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
  register_shape_selection_commands();
  register_shape_marquee_command();
  register_release_compound_commands();
  register_shape_attributes_command();
  register_selection_path_commands();
  register_convert_to_selection_commands();
  // The seam tables the shapes own (DocumentShapeServices, ToolShapeServices)
  // are installed once the pen and the shape tools they serve are built.
}

void reset_shapes_for_tests() {
  reset_shape_geometry_for_tests();
  reset_shape_paths_for_tests();
  reset_shape_pen_for_tests();
  reset_shape_selection_for_tests();
  reset_shape_marquee_for_tests();
  reset_shape_attributes_for_tests();
}
