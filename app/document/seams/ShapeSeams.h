// What the document model needs of the vector shapes beyond the shape
// kind's own behaviour (app/document/model/FloaterKinds.h). The shapes
// area installs the table with one bw::seams::install(...) from its
// install_<area>_services(). A member left null means that service is not in
// this process; each caller says what it does then. Main thread only.
#pragma once

#include "app/document/seams/SeamTypes.h"

struct DocumentShapeServices {
  // The cursor id of the shape-pen tools for a tool event.
  int16_t (*shape_pen_cursor)(const void* event) = nullptr;
  // Selects every point of every shape of the current document and marks
  // those layers selected. Null: Select All selects the layers whichever
  // tool is current.
  void (*select_all_points_in_document)() = nullptr;
  // Clear and the Delete key on a shape layer: the selected points deleted
  // as the current shape tool has it. Null: the layer is only drawn again.
  void (*clear_shape_points)() = nullptr;
  // Records the layers and shape points now selected (the item selection
  // path), so that a replay selects the same. Null: nothing is recorded.
  void (*record_shape_selection_path)() = nullptr;
};
BW_SEAM_TABLE(DocumentShapeServices, shape_pen_cursor, select_all_points_in_document,
              clear_shape_points, record_shape_selection_path)
inline const DocumentShapeServices& document_shape_services() {
  return bw::seams::current<DocumentShapeServices>();
}
