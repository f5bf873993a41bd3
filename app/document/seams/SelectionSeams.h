// What the document needs of the selection tools and commands (the marquee,
// layer selection, floating selections, the magic wand), which sit above it
// and install this table with one bw::seams::install(...) from their
// install_<area>_services(). The selection's own model (friskets, masks,
// channels) is part of the document and is called directly. A member left
// null means that service is not in this process; each caller says what it
// does then. Main thread only, unless a member says otherwise.
#pragma once

#include "app/document/seams/SeamTypes.h"

struct DocumentSelectionServices {
  // --- The document model and its commands.
  void (*deselect_layer)(canvas* picture, bool report) = nullptr;
  cruiser* (*neighbour_for_removal)(cruiser* floater) = nullptr;
  // The floater's bounds in the view's window coordinates; false when not
  // visible.
  bool (*picture_rect_to_view_bounds)(void* view, cruiser* floater, QDRect* result) = nullptr;
  bool (*point_in_selection)(canvas* picture, LongPoint point, bool* floating) = nullptr;
  void (*show_frisket_outlines)(void* view, bool shown) = nullptr;
  void (*floater_click)(const void* event, bool flag, bool option1, bool option2) = nullptr;
  void (*invalidate_layer)(canvas* picture, cruiser* floater) = nullptr;
  // The canvas's marquee lists: set up empty / outline freed.
  void (*init_marquee_lists)(canvas* c) = nullptr;
  void (*free_marquee_outline)(canvas* c) = nullptr;
  void (*deselect_document)(canvas* c) = nullptr;
  void (*delete_selection_object)(SelectionObject* object) = nullptr;
  // Applies the floater's current mask entry into its pixels.
  void (*apply_layer_mask)(picture* p) = nullptr;
  void (*select_layer)(canvas* document, cruiser* floater, bool flag1, bool flag2,
                       bool record) = nullptr;
  // Feathering: clears the floater's mask over a rectangle, gives every
  // outline frisket (frisket groups recursed) the feather, and renders
  // the friskets into the mask again within the rectangle.
  void (*clear_mask_rect)(cruiser* floater, const QDRect& rect, bool flag) = nullptr;
  void (*set_frisket_feather)(picture* p, int32_t feather) = nullptr;
  // The selection's feather becomes `feather` and its friskets are
  // feathered.
  void (*feather_selection_friskets)(canvas* document, int32_t feather) = nullptr;
  // Drops every floater of the picture into its canvas.
  void (*drop_floaters)(canvas* document, bool all) = nullptr;
  // Drops the selected floaters into the canvas; with `select` what they
  // covered becomes the selection.
  void (*drop_selected_layers)(canvas* document, bool select) = nullptr;
  // Removes the floater from its document, undoably; false on failure.
  bool (*delete_floater)(canvas* document, cruiser* floater) = nullptr;
  // The current paint target's selection is a plain rectangle (a
  // rectangular marquee). Null: shaped; the canvas mask then decides pixel
  // by pixel, which gives a rectangle's result for a rectangle.
  bool (*selection_is_rectangle)(canvas* document) = nullptr;
  // Merges the layer into the picture beneath it, with undo.
  void (*drop_layer)(canvas* document, cruiser* floater) = nullptr;
  // Recomputes the selection bounds from the mask.
  void (*update_marquee_bounds)(canvas* document) = nullptr;
  // Removes a floater from the canvas with undo (selections).
  void (*remove_layer)(canvas* document, cruiser* floater) = nullptr;

  // --- Undo.
  // Attaches an exchanged plane to its owner picture.
  void (*attach_plane)(picture* owner, TilePictureRef* plane) = nullptr;
  // Kind 35: swaps value 1, value 2 and the name of the channel with the
  // record's (the record gets the mode) and the flag byte.
  void (*swap_channel_attributes)(void* channel, uint8_t* mode, int16_t* value_1, int32_t* value_2,
                                  void* name, uint8_t* flag) = nullptr;
  // Mask rendering and the marquee.
  void (*clear_picture_mask_rect)(picture* target, const QDRect& rect) = nullptr;
  void (*clear_marquee_outline)(canvas* document) = nullptr;
  void (*build_marquee_from_mask)(canvas* document, picture* target, const QDRect& rect) = nullptr;
  void (*update_marquee_bounds_over)(canvas* document, const QDRect& rect) = nullptr;
  void (*reset_draw_mode_if_no_selection)(canvas* document) = nullptr;
  void (*apply_frisket_draw_mode)(canvas* document, int16_t mode, bool record) = nullptr;
  void (*refresh_selection_display)() = nullptr;
  void (*clear_selection_display_if_empty)(canvas* document) = nullptr;
  // Recomputes marquee_view_rect from marquee_rect.
  void (*marquee_view_rect)(canvas* document) = nullptr;
  void (*clear_marquee_drawn_flag)() = nullptr;
  // Re-renders the selection mask from the friskets after a snapshot swap.
  void (*rerender_selection)(canvas* document) = nullptr;
  // Floater movers.
  void (*move_floater_by_offsets)(cruiser* floater, int16_t dh, int16_t dv) = nullptr;
  void (*move_object_by)(cruiser* object, int32_t a, int32_t b) = nullptr;
  void (*offset_layer)(cruiser* floater, int16_t dh, int16_t dv) = nullptr;
};
BW_SEAM_TABLE(DocumentSelectionServices, deselect_layer, neighbour_for_removal,
              picture_rect_to_view_bounds, point_in_selection, show_frisket_outlines, floater_click,
              invalidate_layer, init_marquee_lists, free_marquee_outline, deselect_document,
              delete_selection_object, apply_layer_mask, select_layer, clear_mask_rect,
              set_frisket_feather, feather_selection_friskets, drop_floaters, drop_selected_layers,
              delete_floater, selection_is_rectangle, drop_layer, update_marquee_bounds,
              remove_layer, attach_plane, swap_channel_attributes, clear_picture_mask_rect,
              clear_marquee_outline, build_marquee_from_mask, update_marquee_bounds_over,
              reset_draw_mode_if_no_selection, apply_frisket_draw_mode, refresh_selection_display,
              clear_selection_display_if_empty, marquee_view_rect, clear_marquee_drawn_flag,
              rerender_selection, move_floater_by_offsets, move_object_by, offset_layer)
inline const DocumentSelectionServices& document_selection_services() {
  return bw::seams::current<DocumentSelectionServices>();
}
