#include "app/shapes/ShapeLassoOutline.h"

#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/selection/SelectionDrawModes.h"
#include "app/document/undo/UndoStack.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapePaths.h"
#include "app/shapes/ShapeQuickCurve.h"
#include "app/shapes/ShapeRender.h"
#include "app/tools/ToolManager.h"

namespace shape_lasso_outline {
namespace {

constexpr int16_t kLassoDrawMode = 2;

int16_t current_tool_id() {
  const Quarn::Brushwerk::Tools::CTool* tool =
      Quarn::Brushwerk::Tools::GetToolManager().GetCurrentTool();
  return tool != nullptr ? tool->tool_id : int16_t(0);
}

}  // namespace
}  // namespace shape_lasso_outline

void set_outline_combine_op(int32_t op) {
  using namespace shape_lasso_outline;
  if (op >= 0 && op <= 2) set_lasso_selection_mode(int16_t(op));
}

void begin_freehand_outline(const DocEventContext* event) {
  using namespace shape_lasso_outline;
  quick_curve_start(event, true);
}

DocEventPosition record_freehand_outline(const DocEventContext* event, const bool* straight_lines) {
  using namespace shape_lasso_outline;
  return quick_curve_track(event, straight_lines);
}

void finish_freehand_outline(const DocEventContext* event, bool straight_lines) {
  using namespace shape_lasso_outline;
  quick_curve_end(event, straight_lines);
}

void abandon_freehand_outline() {
  using namespace shape_lasso_outline;
  quick_curve_abort();
}

void lasso_outline_to_selection(canvas* document, shape* s, int16_t mode) {
  using namespace shape_lasso_outline;
  if (document == nullptr || s == nullptr) return;
  // Closed by a straight side, without undo or record: the shape is about
  // to become the selection.
  close_path_straight(s);
  compute_shape_bounds(s);
  const int16_t undo = current_tool_id() == Quarn::Brushwerk::Tools::kPolygonSelectionTool
                           ? kUndoPolygonOutline
                           : kUndoLassoOutline;
  save_selection_for_undo(document, undo);
  document->marquee_shown = 0;
  document->rect_selection = 0;
  // The outline shape never entered the undo history, so it leaves without
  // an entry of its own: undoing one would bring back a layer the user
  // never saw.
  if (!shape_to_selection(document, s, mode, false, true)) {
    // No outline could be made: the shape must not stay behind as a layer.
    invalidate_shape_layer(s);
    unlink_floater(s);
    release_cruiser(s);
  }
  set_frisket_draw_mode(kLassoDrawMode);
  update_document_menus();
}
