// The text layers' kind: what the document asks of a text layer, answered
// from its attributes. Registered by install_text_services.
#pragma once

#include "app/document/model/FloaterKinds.h"

class TextLayerKind : public TextKind {
 public:
  cruiser* copy(cruiser* floater) override;
  // Into the entry the caller prepared (a text and shadow collapse into one
  // pixel layer); an invisible text is left as it is and counts as done.
  bool convert_to_pixels(cruiser* floater) override;
  // The text tool's mouse-down (a DocEventContext).
  void tool_click(const void* tool_event) override;
  // The layer handles (TextMouseEditing.h); `tool_event` is a
  // DocEventContext.
  bool layout_box_corners(const text_cruiser* text, DTPoint corners[4]) override;
  bool drag_handle(text_cruiser* text, const void* tool_event, int handle,
                   LayerHandleDrag drag) override;
  bool curve_click(text_cruiser* text, const void* tool_event, TextCurveClick what) override;
  bool hit_test(cruiser* floater, LongPoint point) override;
  void bind_to_document(cruiser* floater, canvas* document) override;
  bool is_empty(text_cruiser* text) override;
  void offset_layout(text_cruiser* text, LongPoint offset) override;
  TextLayerAttributes attributes(const text_cruiser* text) override;
  void destroy_attributes(TextAttributes* attributes) override;
  bool rasterize_into_layers(text_cruiser* text, layer** text_layer, layer** shadow,
                             bool* shadow_first) override;
  // Draws nothing inside a parallel region: the text engine is not
  // reentrant, so compositing threads take the layer's rendered cache.
  void render(text_cruiser* text, const TextTransform& transform, uint32_t* buffer, int16_t rows,
              int16_t row_length, const QDRect& clip, bool flag) override;
  // Sampled in picture pixels, as the layer is shown.
  void coverage_at(text_cruiser* text, QDPoint pixel, uint8_t* text_coverage,
                   uint8_t* shadow_coverage) override;
  void get_colours(text_cruiser* text, uint32_t colours[2]) override;
  void set_colours(text_cruiser* text, const uint32_t colours[2]) override;
  bool select_all_text(text_cruiser* text) override;
  // The undo and redo of typing.
  void delete_text(text_cruiser* text, int32_t position, int32_t end) override;
  void insert_text(text_cruiser* text, int32_t position, const TVXStringUTF8& s) override;
  // Attribute and curve snapshots (TextSnapshots.cpp).
  void* save_state(text_cruiser* text) override;
  void swap_state(text_cruiser* text, void* block) override;
  void free_state(void* block) override;
  void* save_style(text_cruiser* text) override;
  void swap_style(text_cruiser* text, void* block) override;
  void free_style(void* block) override;
  // The text tool's settings loaded from the layer (TextToolSettings.cpp).
  void load_layer_controls(text_cruiser* text) override;
  bool write_record(text_cruiser* text, std::vector<uint8_t>* record, std::string* utf8) override;
  text_cruiser* read_record(canvas* document, const uint8_t* bytes, size_t size,
                            const std::string* utf8, int16_t level, QDPoint origin) override;
};

void register_text_layer_kind();
