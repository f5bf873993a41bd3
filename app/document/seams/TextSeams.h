// What the document model needs of the text layers, in tables that owner installs
// with one bw::seams::install(...) from its install_<area>_services(). A member
// left null means that service is not in this process; each caller says what
// it does then. Main thread only, unless a member says otherwise.
#pragma once

#include "app/document/seams/SeamTypes.h"

// What the document model and its commands needs of the text layers.
struct DocumentTextServices {
  bool (*text_layer_is_empty)(text_cruiser* text) = nullptr;
  TextLayerAttributes (*attributes)(const text_cruiser* text) = nullptr;
  // Rasterises the text into the destination picture.
  bool (*render_for_output)(text_cruiser* text, picture* destination) = nullptr;
  // Destroys and frees a text layer's attributes record.
  void (*destroy_attributes)(TextAttributes* attributes) = nullptr;
  // --- Text layers.
  cruiser* (*copy_text_layer)(text_cruiser* text) = nullptr;
  bool (*text_hit_test)(text_cruiser* text, LongPoint point) = nullptr;
  // Pixel layers for the text and its shadow; `shadow_first` is set when
  // the shadow goes below the text. False on failure.
  bool (*rasterize_text_into_layers)(text_cruiser* text, layer** text_layer, layer** shadow,
                                     bool* shadow_first) = nullptr;
  bool (*convert_text_layer)(text_cruiser* text) = nullptr;
  void (*load_text_layer_controls)(text_cruiser* text) = nullptr;
  // Live text: draws a selected text layer into the band through the
  // transform (text tools only).
  void (*draw_live_text)(cruiser* text, const fixed_xform& to_view, uint32_t* band, int16_t rows,
                         int16_t width) = nullptr;
  // --- Text: draws a text layer through the transform into the rows. Null:
  // text layers draw nothing.
  void (*render_text_layer)(text_cruiser* text, const TextTransform& transform, uint32_t* buffer,
                            int16_t rows, int16_t row_length, const QDRect& clip,
                            bool flag) = nullptr;
  // A text layer's two colours.
  void (*get_text_colours)(text_cruiser* t, uint32_t colours[2]) = nullptr;
  void (*set_text_colours)(text_cruiser* t, const uint32_t colours[2]) = nullptr;
  // True while a text layer is being edited with the text tool; the text
  // engine then runs the command on its own selected text.
  bool (*text_editing)() = nullptr;
  void (*text_edit_command)(int16_t command) = nullptr;  // kEditCut..kEditClear
  // The length of the clipboard's text when a text layer would take it.
  // Null: the UTF-8 text flavour's size.
  int32_t (*pasteboard_text_length)() = nullptr;
  // --- Text layers and plug-in layers ---
  // A pasted text layer's text engine bound to its new document.
  void (*bind_text_layer)(text_cruiser* text, canvas* document) = nullptr;
};
BW_SEAM_TABLE(DocumentTextServices, text_layer_is_empty, attributes, render_for_output,
              destroy_attributes, copy_text_layer, text_hit_test, rasterize_text_into_layers,
              convert_text_layer, load_text_layer_controls, draw_live_text, render_text_layer,
              get_text_colours, set_text_colours, text_editing, text_edit_command,
              pasteboard_text_length, bind_text_layer)
inline const DocumentTextServices& document_text_services() {
  return bw::seams::current<DocumentTextServices>();
}

// What undo needs of the text layers.
struct UndoTextServices {
  // The second text of a layer (kind 16).
  TVXStringUTF8* (*second_text)(cruiser* floater) = nullptr;
  void (*delete_text)(text_cruiser* text, int32_t position, int32_t end) = nullptr;
  void (*insert_text)(text_cruiser* text, int32_t position, const TVXStringUTF8& s) = nullptr;
  void* (*save_state)(text_cruiser* text) = nullptr;
  void (*swap_state)(text_cruiser* text, void* block) = nullptr;
  void (*free_state)(void* block) = nullptr;
  void* (*save_style)(text_cruiser* text) = nullptr;
  void (*swap_style)(text_cruiser* text, void* block) = nullptr;
  void (*free_style)(void* block) = nullptr;
  void (*relayout)(text_cruiser* text) = nullptr;
};
BW_SEAM_TABLE(UndoTextServices, second_text, delete_text, insert_text, save_state, swap_state,
              free_state, save_style, swap_style, free_style, relayout)
inline const UndoTextServices& undo_text_services() {
  return bw::seams::current<UndoTextServices>();
}
