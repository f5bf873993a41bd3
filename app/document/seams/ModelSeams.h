// Hooks between parts of the document model: the parts built on top (layer
// commands, row compositing, undo, reference layers) are reached from the parts
// below them through these tables, which install_document_services() fills.
#pragma once

#include "app/document/seams/SeamTypes.h"

// What the document model and its commands needs of the document model itself.
struct DocumentModelServices {
  // Applies the layer-opacity control's value to the selected floaters (the
  // layer attribute controls). Null: a change is only stored.
  void (*apply_opacity_to_selected)() = nullptr;
  void (*free_guide_lists)(GuideSettings* guides) = nullptr;
  void (*release_image_pyramid)(ImagePyramid* pyramid) = nullptr;
  void (*update_layer_commands)(bool refresh_list) = nullptr;
  void (*scroll_layer_list_to_current)(canvas* picture) = nullptr;
  // Composites `count` pixels of row y from column x into out.
  void (*composite_layer_row)(picture* p, int16_t y, int16_t x, int16_t count, uint32_t* out,
                              bool skip_vector_layers, bool keep_transparency,
                              bool opaque_result) = nullptr;
  // Empties the impasto line cache.
  void (*reset_composite_cache)() = nullptr;
  // Pushes an undo entry of kind kUndoPrepared with the operation for the picture (the
  // current one when null); null when undo is off or memory is short.
  base_undo_stack_entry* (*prepare_undo)(int16_t operation, canvas* picture) = nullptr;
  // The saved colour plane of an undo entry (the tiles saved so far), or
  // null when it has none.
  TilePicture* (*saved_colour_plane)(base_undo_stack_entry* entry) = nullptr;
  // Unlinks (when linked) and deletes an entry made by prepare_undo that is
  // not wanted after all.
  void (*discard_undo_entry)(base_undo_stack_entry* entry) = nullptr;
  // True when the newest undo entry of the document is of that kind and
  // operation.
  bool (*top_undo_entry_is)(canvas* document, int16_t kind, int16_t operation) = nullptr;
  // Undoes the newest entry of the current picture.
  void (*undo_command)(bool flag) = nullptr;
  // Pushes an undo entry of that kind and operation for the picture;
  // null, creating nothing, when undo is off for the picture.
  base_undo_stack_entry* (*push_undo_entry)(canvas* document, int16_t kind, int16_t operation,
                                            uint8_t flag) = nullptr;
  // Stores in an entry just pushed the floater and its old values (an
  // opacity, a feather, or the two mask-mode flags).
  void (*save_floater_values)(base_undo_stack_entry* entry, cruiser* floater, int32_t first,
                              int32_t second) = nullptr;
  // Change records of the top undo entry: an item just linked in (an
  // undoable insertion); an item with its predecessor, which is then
  // unlinked (an undoable removal). False when there is no entry.
  bool (*new_undo_change_record)(cruiser* item, canvas* document) = nullptr;
  bool (*new_undo_queue_record)(cruiser* item, canvas* document) = nullptr;
  // --- Layer render caches (transformed and reference layers). Null: a
  // stale cache is drawn as it is.
  void (*rebuild_layer_render_cache)(cruiser* floater) = nullptr;
  // --- Undo: the copy of the colour plane saved in the document's top undo
  // entry, and the size of the picture that entry belongs to. Null or
  // false: nothing saved.
  bool (*top_undo_saved_colour)(canvas* document, TilePicture** plane, int16_t* width,
                                int16_t* height) = nullptr;
};
BW_SEAM_TABLE(DocumentModelServices, apply_opacity_to_selected, free_guide_lists,
              release_image_pyramid, update_layer_commands, scroll_layer_list_to_current,
              composite_layer_row, reset_composite_cache, prepare_undo, saved_colour_plane,
              discard_undo_entry, top_undo_entry_is, undo_command, push_undo_entry,
              save_floater_values, new_undo_change_record, new_undo_queue_record,
              rebuild_layer_render_cache, top_undo_saved_colour)
inline const DocumentModelServices& document_model_services() {
  return bw::seams::current<DocumentModelServices>();
}

// The layer commands' refresh for the parts below them; nothing when the
// layer commands are not there.
inline void refresh_layer_commands(bool refresh_list) {
  if (auto f = document_model_services().update_layer_commands) f(refresh_list);
}

// What undo needs of the document model itself.
struct UndoModelServices {
  void (*save_transform)(layer* l, UndoTransformRecord* record) = nullptr;
  // Swaps the record with the layer and rebuilds the transformed image.
  void (*swap_transform)(layer* l, UndoTransformRecord* record) = nullptr;
  // Layer bounds after an exchange.
  void (*update_layer_bounds)(layer* l) = nullptr;
  // Applies a feather value without recording it.
  void (*apply_feather)(cruiser* floater, int32_t feather) = nullptr;
  // Redraws a layer whose opacity was exchanged and publishes the opacity
  // to the layer controls, without recording anything.
  void (*apply_layer_opacity)(cruiser* floater) = nullptr;
  // The Edit commands' enable states follow the document after Undo and
  // Redo.
  void (*update_clipboard_commands)() = nullptr;
  // Opens / closes an undo group on the canvas (canvas binding).
  bool (*open_numbered_undo_group)(canvas* document, int16_t command_id) = nullptr;
  void (*close_undo_group)(canvas* document, bool commit) = nullptr;
};
BW_SEAM_TABLE(UndoModelServices, save_transform, swap_transform, update_layer_bounds, apply_feather,
              apply_layer_opacity, update_clipboard_commands, open_numbered_undo_group,
              close_undo_group)
inline const UndoModelServices& undo_model_services() {
  return bw::seams::current<UndoModelServices>();
}
