// What the document model needs of the selections, masks, channels and friskets, in tables that
// owner installs with one bw::seams::install(...) from its install_<area>_services(). A member left
// null means that service is not in this process; each caller says what it does then. Main thread
// only, unless a member says otherwise.
#pragma once

#include "app/document/seams/SeamTypes.h"

// What the document model and its commands needs of the selections, masks, channels and friskets.
struct DocumentSelectionServices {
  // Invalidates the mask's cached thumbnail, frees the mask and clears the
  // floater's mask_entry.
  void (*release_layer_mask)(cruiser* floater) = nullptr;
  void (*deselect_layer)(canvas* picture, bool report) = nullptr;
  void (*rebuild_channel_list)() = nullptr;
  cruiser* (*neighbour_for_removal)(cruiser* floater) = nullptr;
  // The floater's bounds in the view's window coordinates; false when not
  // visible.
  bool (*picture_rect_to_view_bounds)(void* view, cruiser* floater, QDRect* result) = nullptr;
  bool (*point_in_selection)(canvas* picture, LongPoint point, bool* floating) = nullptr;
  void (*show_frisket_outlines)(void* view, bool shown) = nullptr;
  void (*floater_click)(const void* event, bool flag, bool option1, bool option2) = nullptr;
  void (*invalidate_layer)(canvas* picture, cruiser* floater) = nullptr;
  // True when the layer's outline frisket list holds a selected frisket
  // (frisket flag 0x2000) that has control points.
  bool (*has_selected_frisket_with_points)(picture* layer) = nullptr;
  // Frees the picture's channel entries / friskets and empties the list.
  void (*free_channel_list)(picture* p) = nullptr;
  void (*free_frisket_list)(picture* p) = nullptr;
  // Moves the picture's selected friskets by a 16.16 offset.
  void (*translate_selected_friskets)(picture* p, int32_t dh, int32_t dv) = nullptr;
  // The canvas's marquee lists: set up empty / outline freed.
  void (*init_marquee_lists)(canvas* c) = nullptr;
  void (*free_marquee_outline)(canvas* c) = nullptr;
  void (*deselect_document)(canvas* c) = nullptr;
  // Makes the canvas's first channel entry with that name and selects it.
  bool (*new_first_channel)(canvas* c, const TVXStringUTF8& name) = nullptr;
  void (*delete_selection_object)(SelectionObject* object) = nullptr;
  // Brings the layer mask of the layer up to date over a canvas rectangle.
  void (*copy_layer_mask_area)(layer* l, const QDRect& area) = nullptr;
  // --- Selections, masks and friskets.
  // Copies the layer mask of source to copy within the clip rectangle.
  void (*copy_layer_mask_to)(cruiser* source, cruiser* copy, const QDRect& clip) = nullptr;
  // Applies the floater's current mask entry into its pixels.
  void (*apply_layer_mask)(picture* p) = nullptr;
  bool (*has_active_selection)(canvas* document, bool* floating) = nullptr;
  bool (*has_current_layer)(canvas* document) = nullptr;
  // The document's selection bounds (the area of a new layer).
  QDRect (*selection_bounds)(canvas* document) = nullptr;
  void (*select_layer)(canvas* document, cruiser* floater, bool flag1, bool flag2,
                       bool record) = nullptr;
  // Deep copy of the source's outline frisket list into the copy's.
  bool (*copy_frisket_list)(picture* copy, const picture* source) = nullptr;
  // Feathering: clears the floater's mask over a rectangle, gives every
  // outline frisket (frisket groups recursed) the feather, and renders
  // the friskets into the mask again within the rectangle.
  void (*clear_mask_rect)(cruiser* floater, const QDRect& rect, bool flag) = nullptr;
  void (*set_frisket_feather)(picture* p, int32_t feather) = nullptr;
  void (*render_friskets_to_mask)(cruiser* floater, const QDRect& rect) = nullptr;
  // The selection's feather becomes `feather` and its friskets are
  // feathered.
  void (*feather_selection_friskets)(canvas* document, int32_t feather) = nullptr;
  // Drops every floater of the picture into its canvas.
  void (*drop_floaters)(canvas* document, bool all) = nullptr;
  // Drops the selected floaters into the canvas; with `select` what they
  // covered becomes the selection.
  void (*drop_selected_layers)(canvas* document, bool select) = nullptr;
  // The current floater's layer mask is the selected channel / deleted.
  bool (*is_layer_mask_selected)(canvas* document) = nullptr;
  void (*delete_current_layer_mask)(canvas* document) = nullptr;
  // Restoring a layer's frisket: whether the floater's frisket list has
  // an active frisket; the friskets pruned, marked and rendered into the
  // selection mask over the floater's frisket area.
  bool (*floater_has_active_frisket)(cruiser* floater) = nullptr;
  void (*restore_friskets_into_selection)(cruiser* floater) = nullptr;
  // Removes the floater from its document, undoably; false on failure.
  bool (*delete_floater)(canvas* document, cruiser* floater) = nullptr;
  // --- Selections, masks and friskets ---
  // The current paint target's selection is a plain rectangle (a
  // rectangular marquee). Null: shaped; the canvas mask then decides pixel
  // by pixel, which gives a rectangle's result for a rectangle.
  bool (*selection_is_rectangle)(canvas* document) = nullptr;
  // Copies of the document's selected friskets appended to the copy's
  // frisket list (not moved yet); false when they cannot be made.
  bool (*copy_selected_friskets)(picture* copy, canvas* document) = nullptr;
  // The document's current channel entry: 0 the canvas itself, 1 a layer's
  // own transparency, 2 a mask channel, 3 a layer-bound channel, 4 a layer
  // mask. Null: 0.
  int16_t (*current_channel_kind)(canvas* document) = nullptr;
  // Clears the current channel entry (kinds 2 to 4) over the rectangle.
  void (*clear_current_channel)(canvas* document, const QDRect& rect) = nullptr;
  // Merges the layer into the picture beneath it, with undo.
  void (*drop_layer)(canvas* document, cruiser* floater) = nullptr;
  // Recomputes the selection bounds from the mask.
  void (*update_marquee_bounds)(canvas* document) = nullptr;
  // Removes a floater from the canvas with undo (selections).
  void (*remove_layer)(canvas* document, cruiser* floater) = nullptr;
  // Selections and friskets: maps every point of the layer's friskets with
  // the transform and subtracts (dh, dv) (16.16), recomputing their bounds.
  void (*transform_frisket_points)(picture* l, const layer_transform& t, int32_t dh,
                                   int32_t dv) = nullptr;
  // A closed outline frisket through the five 16.16 points (flags 0x2002,
  // the named rectangle outline), linked into the layer's frisket list.
  void (*add_outline_frisket)(picture* l, const LongPoint points[5],
                              const TVXStringUTF8& name) = nullptr;
  // Selections: the plane of the picture's first mask channel, or null.
  TilePicture* (*mask_channel_plane)(picture* p) = nullptr;
};
BW_SEAM_TABLE(DocumentSelectionServices, release_layer_mask, deselect_layer, rebuild_channel_list,
              neighbour_for_removal, picture_rect_to_view_bounds, point_in_selection,
              show_frisket_outlines, floater_click, invalidate_layer,
              has_selected_frisket_with_points, free_channel_list, free_frisket_list,
              translate_selected_friskets, init_marquee_lists, free_marquee_outline,
              deselect_document, new_first_channel, delete_selection_object, copy_layer_mask_area,
              copy_layer_mask_to, apply_layer_mask, has_active_selection, has_current_layer,
              selection_bounds, select_layer, copy_frisket_list, clear_mask_rect,
              set_frisket_feather, render_friskets_to_mask, feather_selection_friskets,
              drop_floaters, drop_selected_layers, is_layer_mask_selected,
              delete_current_layer_mask, floater_has_active_frisket,
              restore_friskets_into_selection, delete_floater, selection_is_rectangle,
              copy_selected_friskets, current_channel_kind, clear_current_channel, drop_layer,
              update_marquee_bounds, remove_layer, transform_frisket_points, add_outline_frisket,
              mask_channel_plane)
inline const DocumentSelectionServices& document_selection_services() {
  return bw::seams::current<DocumentSelectionServices>();
}

// What undo needs of the selections, masks, channels and friskets.
struct UndoSelectionServices {
  // Attaches an exchanged plane to its owner picture.
  void (*attach_plane)(picture* owner, TilePictureRef* plane) = nullptr;
  void (*free_frisket_list)(ListLinks* list) = nullptr;
  // Appends copies of every frisket of `from` to `to`; false when memory
  // ran out.
  bool (*copy_frisket_list)(ListLinks* to, const ListLinks* from) = nullptr;
  // The canvas's current channel entry, or null; its kind; its picture.
  void* (*current_channel_entry)(canvas* document) = nullptr;
  int8_t (*channel_kind)(void* channel) = nullptr;
  TilePictureRef* (*channel_picture)(void* channel) = nullptr;
  // The origin of a layer-mask channel (h, v).
  LongPoint (*channel_origin)(void* channel) = nullptr;
  // The layer a layer-bound channel belongs to.
  picture* (*channel_layer)(void* channel) = nullptr;
  // The canvas's mask channels, by index.
  int32_t (*channel_count)(canvas* document) = nullptr;
  void* (*channel_at)(canvas* document, int32_t index) = nullptr;
  // Mask channels out of and back into the canvas's channel list.
  void* (*unlink_channel)(canvas* document, void* channel) = nullptr;  // -> predecessor
  void (*link_channel_after)(canvas* document, void* predecessor, void* channel) = nullptr;
  void (*free_channel)(void* channel) = nullptr;
  // Kind 35: swaps value 1, value 2 and the name of the channel with the
  // record's (the record gets the mode) and the flag byte.
  void (*swap_channel_attributes)(void* channel, uint8_t* mode, int16_t* value_1, int32_t* value_2,
                                  void* name, uint8_t* flag) = nullptr;
  // Mask rendering and the marquee.
  void (*clear_mask_rect)(picture* target, const QDRect& rect) = nullptr;
  void (*render_friskets_to_mask)(canvas* document, picture* target, const QDRect& rect) = nullptr;
  void (*clear_marquee_outline)(canvas* document) = nullptr;
  void (*build_marquee_from_mask)(canvas* document, picture* target, const QDRect& rect) = nullptr;
  void (*update_marquee_bounds)(canvas* document, const QDRect& rect) = nullptr;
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
  // Layer masks.
  void (*attach_layer_mask)(cruiser* floater, LayerMask* mask) = nullptr;
  void (*free_layer_mask)(LayerMask* mask) = nullptr;
  // Swaps the two stored rectangles of a layer mask with a resized one's.
  void (*swap_layer_mask_rects)(cruiser* floater, LayerMask* other) = nullptr;
  // Pushes an undo entry of its own (see the kind-38 exchange).
  void (*mask_from_transparency)(layer* l) = nullptr;
  void (*transparency_from_mask)(layer* l) = nullptr;
};
BW_SEAM_TABLE(UndoSelectionServices, attach_plane, free_frisket_list, copy_frisket_list,
              current_channel_entry, channel_kind, channel_picture, channel_origin, channel_layer,
              channel_count, channel_at, unlink_channel, link_channel_after, free_channel,
              swap_channel_attributes, clear_mask_rect, render_friskets_to_mask,
              clear_marquee_outline, build_marquee_from_mask, update_marquee_bounds,
              reset_draw_mode_if_no_selection, apply_frisket_draw_mode, refresh_selection_display,
              clear_selection_display_if_empty, marquee_view_rect, clear_marquee_drawn_flag,
              rerender_selection, move_floater_by_offsets, move_object_by, offset_layer,
              attach_layer_mask, free_layer_mask, swap_layer_mask_rects, mask_from_transparency,
              transparency_from_mask)
inline const UndoSelectionServices& undo_selection_services() {
  return bw::seams::current<UndoSelectionServices>();
}

// What display compositing and the view drawing needs of the selections, masks, channels and
// friskets.
struct DisplaySelectionServices {
  // --- Selections. Null: no masks or channels are shown.
  // The entry's fields; false when it has none.
  bool (*channel_entry)(const LayerMask* entry, ChannelEntryView* out) = nullptr;
  // Rewrites the entry's owner.
  void (*set_channel_owner)(LayerMask* entry, cruiser* owner) = nullptr;
  // get_active_layer_mask of a floater or the canvas; null when none.
  LayerMask* (*active_layer_mask)(const cruiser* floater) = nullptr;
  bool (*has_visible_layer_mask)(const canvas* c) = nullptr;
  // The entry selected in the canvas's channel selection, or null.
  LayerMask* (*selected_channel)(const canvas* c) = nullptr;
  // The channels list of a picture in list order: the entry after `after`
  // (null: the first), null at the end.
  LayerMask* (*next_channel)(const picture* p, LayerMask* after) = nullptr;
  // The rectangle recorded with a layer mask; false when none.
  bool (*mask_recorded_rect)(const LayerMask* entry, QDRect* out) = nullptr;
  // Brings the floater's mask area up to date over the rectangle.
  void (*copy_layer_mask_area)(cruiser* floater, const QDRect& bounds, bool flag) = nullptr;
  // --- Selections: the floater's layer-mask entry when its enabled byte is
  // set. Null: no layer has a mask.
  bool (*layer_mask)(const cruiser* floater, LayerMaskPlane* out) = nullptr;
  // --- Selections: the current channel entry's kind (the channel list's
  // numbering: 0 composite, 1 layer transparency, 2 mask channel, 3 layer
  // channel, 4 layer mask) and its value at a layer-local point in bits
  // 24-31, wrapped by the layer's pattern. Null: no channel entry is current.
  int16_t (*current_channel_kind)() = nullptr;
  uint32_t (*channel_value_wrapped)(picture* layer, int16_t x, int16_t y) = nullptr;
};
BW_SEAM_TABLE(DisplaySelectionServices, channel_entry, set_channel_owner, active_layer_mask,
              has_visible_layer_mask, selected_channel, next_channel, mask_recorded_rect,
              copy_layer_mask_area, layer_mask, current_channel_kind, channel_value_wrapped)
inline const DisplaySelectionServices& display_selection_services() {
  return bw::seams::current<DisplaySelectionServices>();
}
