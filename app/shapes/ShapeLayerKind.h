// The shape layers' behaviour as the document reaches it through the kind
// registry (app/document/model/FloaterKinds.h): bounds, point selection,
// outline bounds and translation, the control-point hit of the last hit
// point, the outline snapshots undo keeps, the deep copy and the native
// section's shape record, the fill, stroke and outline hit tests and the
// rasters (ShapeRender.h).
#pragma once

#include "app/document/model/FloaterKinds.h"

class ShapeLayerKind : public ShapeKind {
 public:
  void compute_bounds(shape* s) override;
  void select_all_points(shape* s) override;
  void deselect_points(shape* s) override;
  bool render_layers(shape* s, layer** fill, layer** stroke) override;
  // The layer command's conversion: the shape replaced by its layers.
  bool convert_to_pixels(cruiser* floater) override;
  void render_in_view(shape* s, const fixed_xform& to_view, uint32_t* band, int16_t rows,
                      int16_t width, const QDRect& rect, int16_t pass) override;
  void render_to_buffer(shape* s, const QDRect& source, int32_t scale, uint32_t* buffer,
                        int16_t rows, int16_t row_length, const QDRect& destination, bool stroke,
                        bool option, bool into_depth) override;
  bool control_point_hit(void* view, shape* s) override;
  IntRect outline_bounds(const shape* s) override;
  bool translate_outline(shape* s, int32_t dx, int32_t dy) override;
  void* save_outline(shape* s) override;
  void swap_outline(shape* s, void* data) override;
  void free_outline(void* data) override;
  void* save_attributes(shape* s) override;
  void swap_attributes(shape* s, void* data) override;
  void free_attributes(void* data) override;
  cruiser* copy(cruiser* floater) override;
  bool hit_test(cruiser* floater, LongPoint point) override;
  // The handle drags of ShapeHandleTransform.h; `tool_event` is a
  // DocEventContext.
  void drag_handle(const void* tool_event, int handle, LayerHandleDrag drag) override;
  bool fill_contains_point(LongPoint point, const shape* s) override;
  bool stroke_contains_point(LongPoint point, const shape* s) override;
  bool outline_hit(shape* s, LongPoint point, int32_t tolerance) override;
  bool write_record(const shape* s, std::vector<uint8_t>* out) override;
  bool read_record(shape* s, const uint8_t* bytes, size_t size) override;
};

// Registers the kind with the document.
void register_shape_layer_kind();
