// What undo needs from the subsystems above the document model.
//
// Undo runs below selections, shapes, text, tools, menus, scripts, views,
// plug-ins, auto-painting and the mosaic effect, so it reaches them through
// this table. Each owner installs its members at start-up; a member left
// null means that service is not in this process, and undo goes on without
// it (nothing to record, nothing to redraw, nothing of that kind to swap).
// Operations that only that subsystem can perform (rebuilding a mask from
// friskets, moving a shape) are skipped then; the entry still swaps what the
// document model itself holds.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/TVXStringUTF8.h"
#include "rip/GeometryTypes.h"
#include "rip/Lists.h"

class cruiser;
class picture;
class layer;
class canvas;
class shape;
class text_cruiser;
class undo_stack_entry;
struct UndoTransformRecord;
struct UndoPluginRecord;
class TilePictureRef;
struct LayerMask;

// The mask channel kinds of a channel entry.
enum : int8_t {
  kChannelCanvas = 0,
  kChannelLayerBound = 1,
  kChannelMask = 2,
  kChannelLayerBound2 = 3,
  kChannelLayerMask = 4,
};

struct UndoServices {
  // Script recording.
  struct Scripts {
    // Appends a record of that type with no payload to the current
    // recording (when recording).
    void (*record_simple_command)(int16_t type) = nullptr;
  } scripts;

  // Menus (update_menus is DocumentServices::menus).
  struct Menus {
    // Sets the Undo and Redo item texts from the first entries of the
    // current canvas's lists.
    void (*update_edit_menu)() = nullptr;
    // Enables Cut, Copy and Paste by the current state.
    void (*update_clipboard_commands)() = nullptr;
  } menus;

  // Stroke input and tools.
  struct Tools {
    // The painting tools' two-word state that pixel entries keep.
    void (*get_tool_state)(uint32_t out[2]) = nullptr;
    void (*set_tool_state)(const uint32_t state[2]) = nullptr;
    // Refreshes the composition-grid controls after a snapshot exchange.
    void (*update_grid_controls)() = nullptr;
  } tools;

  // Application services (alerts, cursors and data-source notices are
  // DocumentServices::app).
  struct App {
    // Publishes a value to numbered data source `id`.
    void (*publish_data_source)(int32_t id, int32_t value) = nullptr;
    // True when the user has cancelled the running operation.
    bool (*user_cancelled)() = nullptr;
  } app;

  // Views of the document (invalidating a rectangle of document pixels is
  // DocumentServices::views.inval_picture_rect).
  struct Views {
    void (*merge_pending_update)() = nullptr;
    // Lays the document window out again at its zoom.
    void (*relayout_document_window)(canvas* document) = nullptr;
    // Invalidates the layer thumbnails.
    void (*invalidate_thumbnails)(canvas* document) = nullptr;
  } views;

  // Selections, masks, channels and friskets.
  struct Selection {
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
    void (*swap_channel_attributes)(void* channel, uint8_t* mode, int16_t* value_1,
                                    int32_t* value_2, void* name, uint8_t* flag) = nullptr;
    // Mask rendering and the marquee.
    void (*clear_mask_rect)(picture* target, const QDRect& rect) = nullptr;
    void (*render_friskets_to_mask)(canvas* document, picture* target,
                                    const QDRect& rect) = nullptr;
    void (*clear_marquee_outline)(canvas* document) = nullptr;
    void (*build_marquee_from_mask)(canvas* document, picture* target,
                                    const QDRect& rect) = nullptr;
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
    // The second text of a layer (kind 16).
    TVXStringUTF8* (*second_text)(cruiser* floater) = nullptr;
  } selection;

  // Vector shapes.
  struct Shapes {
    // Snapshots in the shape code's format; swap exchanges the data with the
    // shape.
    void* (*save_outline)(shape* s) = nullptr;
    void (*swap_outline)(shape* s, void* data) = nullptr;
    void (*free_outline)(void* data) = nullptr;
    void* (*save_attributes)(shape* s) = nullptr;
    void (*swap_attributes)(shape* s, void* data) = nullptr;
    void (*free_attributes)(void* data) = nullptr;
  } shapes;

  // Text layers.
  struct Text {
    void (*delete_text)(text_cruiser* text, int32_t position, int32_t end) = nullptr;
    void (*insert_text)(text_cruiser* text, int32_t position, const TVXStringUTF8& s) = nullptr;
    void* (*save_state)(text_cruiser* text) = nullptr;
    void (*swap_state)(text_cruiser* text, void* block) = nullptr;
    void (*free_state)(void* block) = nullptr;
    void* (*save_style)(text_cruiser* text) = nullptr;
    void (*swap_style)(text_cruiser* text, void* block) = nullptr;
    void (*free_style)(void* block) = nullptr;
    void (*relayout)(text_cruiser* text) = nullptr;
  } text;

  // Reference layers.
  struct Reference {
    void (*save_transform)(layer* l, UndoTransformRecord* record) = nullptr;
    // Swaps the record with the layer and rebuilds the transformed image.
    void (*swap_transform)(layer* l, UndoTransformRecord* record) = nullptr;
  } reference;

  // Plug-in hosting.
  struct Plugins {
    void (*notify_plugin_floater_undo)(UndoPluginRecord* record, int16_t direction) = nullptr;
    void* (*plugin_data_handle)(cruiser* plugin_layer) = nullptr;
    void (*set_plugin_data_handle)(cruiser* plugin_layer, void* handle) = nullptr;
    void (*dispose_handle)(void* handle) = nullptr;
    // Whether the floater is a dynamic layer rendering from `target`.
    bool (*renders_from)(cruiser* dynamic_layer, picture* target) = nullptr;
    void (*rerender_dynamic_layer_rect)(cruiser* dynamic_layer, const QDRect& rect) = nullptr;
    void (*invalidate_dynamic_layers_in_rect)(picture* target, const QDRect& rect) = nullptr;
    // Clears the plug-in host's undo barriers that point at the entry.
    void (*forget_undo_entry)(undo_stack_entry* entry) = nullptr;
  } plugins;

  // Auto-painting and underpainting.
  struct AutoPainting {
    void (*commit_underpainting)() = nullptr;
    void (*underpainting_before_undo)() = nullptr;
    void (*after_undo)() = nullptr;
  } auto_painting;

  // The mosaic effect.
  struct Mosaic {
    // Kind 24/25: takes the records out of the mosaic (remembering their
    // places) or puts them back; answers the union of their rectangles.
    QDRect (*unlink_records)(canvas* document, ListLinks* records) = nullptr;
    QDRect (*relink_records)(canvas* document, ListLinks* records) = nullptr;
    QDRect (*swap_colours)(canvas* document, ListLinks* changes) = nullptr;
    void (*redraw_rect)(canvas* document, const QDRect& rect) = nullptr;
    // Frees a list of records (owned = the records themselves too).
    void (*free_records)(ListLinks* records, bool owned) = nullptr;
  } mosaic;

  // The document-model parts built above this one.
  struct Model {
    // Settles the current floater after the tree changed.
    void (*refresh_current_floater)(canvas* document) = nullptr;
    // Layer bounds after an exchange.
    void (*update_layer_bounds)(layer* l) = nullptr;
    void (*apply_layer_opacity)(cruiser* floater) = nullptr;
    // Applies a feather value without recording it.
    void (*apply_feather)(cruiser* floater, int32_t feather) = nullptr;
    // Attaches a plane to its owner picture.
    void (*attach_plane)(picture* owner, TilePictureRef* plane) = nullptr;
    // Opens / closes an undo group on the canvas (canvas binding).
    bool (*open_numbered_undo_group)(canvas* document, int16_t command_id) = nullptr;
    void (*close_undo_group)(canvas* document, bool commit) = nullptr;
  } model;
};

UndoServices& undo_services();
// Clears every member (tests).
void reset_undo_services();
