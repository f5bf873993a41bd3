// What the document model needs of the vector shapes, in tables that owner installs
// with one bw::seams::install(...) from its install_<area>_services(). A member
// left null means that service is not in this process; each caller says what
// it does then. Main thread only, unless a member says otherwise.
#pragma once

#include "app/document/seams/SeamTypes.h"

// What the document model and its commands needs of the vector shapes.
struct DocumentShapeServices {
  void (*compute_shape_bounds)(shape* s) = nullptr;
  void (*select_all_shape_points)(shape* s) = nullptr;
  void (*deselect_shape_points)(shape* s) = nullptr;
  // New fill and stroke rasters (either may be null); false when nothing
  // was rendered.
  bool (*render_shape_layer)(shape* s, layer** fill, layer** stroke) = nullptr;
  // Hit test with the current shape tool's tolerance and fill-hit switch.
  bool (*shape_hit_test)(shape* s, LongPoint point) = nullptr;
  void (*new_undo_shape_record)(shape* s) = nullptr;
  // --- Vector shapes.
  cruiser* (*copy_shape)(shape* s) = nullptr;
  bool (*shape_to_pixels)(shape* s) = nullptr;
  void (*invalidate_shape_layer)(shape* s) = nullptr;
  // The shape controls update (floater or null).
  void (*update_shape_controls)(cruiser* floater) = nullptr;
  // The cursor id of the shape-pen tools for a tool event.
  int16_t (*shape_pen_cursor)(const void* event) = nullptr;
};
BW_SEAM_TABLE(DocumentShapeServices, compute_shape_bounds, select_all_shape_points,
              deselect_shape_points, render_shape_layer, shape_hit_test, new_undo_shape_record,
              copy_shape, shape_to_pixels, invalidate_shape_layer, update_shape_controls,
              shape_pen_cursor)
inline const DocumentShapeServices& document_shape_services() {
  return bw::seams::current<DocumentShapeServices>();
}

// What undo needs of the vector shapes.
struct UndoShapeServices {
  // Snapshots in the shape code's format; swap exchanges the data with the
  // shape.
  void* (*save_outline)(shape* s) = nullptr;
  void (*swap_outline)(shape* s, void* data) = nullptr;
  void (*free_outline)(void* data) = nullptr;
  void* (*save_attributes)(shape* s) = nullptr;
  void (*swap_attributes)(shape* s, void* data) = nullptr;
  void (*free_attributes)(void* data) = nullptr;
};
BW_SEAM_TABLE(UndoShapeServices, save_outline, swap_outline, free_outline, save_attributes,
              swap_attributes, free_attributes)
inline const UndoShapeServices& undo_shape_services() {
  return bw::seams::current<UndoShapeServices>();
}

// What display compositing and the view drawing needs of the vector shapes.
struct DisplayShapeServices {
  // --- Vector shapes: draws pass 0 (fill) or 1 (stroke) through the
  // picture-to-view transform into the rows of a band {0, 0, rows, width}.
  // Null: shapes draw nothing in views.
  void (*render_shape)(shape* s, const fixed_xform& to_view, uint32_t* band, int16_t rows,
                       int16_t width, const QDRect& rect, int16_t pass) = nullptr;
  // --- Vector shapes: draws the fill (stroke false) or stroke into rows of
  // a pixel buffer. `into_depth` is set when the buffer is a combined depth
  // row. Null: shapes without rasters draw nothing.
  void (*render_shape_to_buffer)(shape* s, const QDRect& source, int32_t scale, uint32_t* buffer,
                                 int16_t rows, int16_t row_length, const QDRect& destination,
                                 bool stroke, bool option, bool into_depth) = nullptr;
  // Fill and stroke hit tests of a 16.16 canvas point.
  bool (*shape_fill_contains_point)(LongPoint point, const shape* s) = nullptr;
  bool (*shape_stroke_contains_point)(LongPoint point, const shape* s) = nullptr;
};
BW_SEAM_TABLE(DisplayShapeServices, render_shape, render_shape_to_buffer, shape_fill_contains_point,
              shape_stroke_contains_point)
inline const DisplayShapeServices& display_shape_services() {
  return bw::seams::current<DisplayShapeServices>();
}
