// What the floater tree needs from the subsystems above the document model,
// and from parts of the document model that sit on top of the tree.
//
// The document model is built below selections, shapes, text, tools, menus,
// views, palettes and the application services, so it reaches them through
// this table of function pointers. Each owner installs its own members at
// start-up (for example the selection code fills `selection`); a member left
// null means that service is not present in this process, and the callers say
// what they do then (usually: nothing to notify, nothing to redraw).
//
// Everything here is main-thread state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/TVXStringUTF8.h"
#include "rip/GeometryTypes.h"

class cruiser;
class cruiser_plugin;
struct WetPaintRecord;
struct ImagePyramid;
struct ThumbnailCache;
struct FileFormatRecord;
struct ColourManagement;
struct AutoPaintObject;
struct ImpastoMap;
struct SelectionObject;
struct GuideSettings;
struct TilePicture;
struct TextAttributes;
class picture;
class layer;
class canvas;
class shape;
class text_cruiser;
class base_undo_stack_entry;

// The attributes of a text layer that output classification and the
// compositing read (owned by the text code).
struct TextLayerAttributes {
  float opacity = 1.0f;         // the text set's opacity, 0..1
  float blur = 0.0f;            // the text set's blur amount
  uint8_t mode = 0;             // the text set's mode byte
  int16_t shadow_kind = 0;      // 0: no shadow
  float shadow_opacity = 1.0f;  // 0..1
  float shadow_blur = 0.0f;
  uint8_t shadow_mode = 0;
  int16_t shadow_setting = 0;
};

// The tool chosen after a layer is pasted or a reference layer is made.
constexpr int16_t kLayerAdjusterTool = 2;

struct DocumentServices {
  // Application services and the shell: alerts, cursors, numbered data
  // sources.
  struct AppServices {
    void (*show_alert)(int16_t message) = nullptr;
    // 4 busy, -1 the standard arrow.
    void (*set_cursor_by_id)(int16_t cursor) = nullptr;
    void (*notify_data_source_flag)(int32_t id, bool flag) = nullptr;
    // Entry `index` of the numbered localised string table; false when the
    // entry is missing.
    bool (*localized_string)(int16_t table, int16_t index, TVXStringUTF8* out) = nullptr;
    // The progress display: update answers true when the user cancelled.
    void (*begin_progress)(const TVXStringUTF8& text) = nullptr;
    bool (*update_progress)(float fraction) = nullptr;
    void (*end_progress)() = nullptr;
    // The application's unit preference (1 pixels .. 7 percent).
    int16_t (*unit_preference)() = nullptr;
  } app;

  // Selections, masks and friskets.
  struct Selection {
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
  } selection;

  // Vector shapes.
  struct Shapes {
    void (*compute_shape_bounds)(shape* s) = nullptr;
    void (*select_all_shape_points)(shape* s) = nullptr;
    void (*deselect_shape_points)(shape* s) = nullptr;
    // New fill and stroke rasters (either may be null); false when nothing
    // was rendered.
    bool (*render_shape_layer)(shape* s, layer** fill, layer** stroke) = nullptr;
    // Hit test with the current shape tool's tolerance and fill-hit switch.
    bool (*shape_hit_test)(shape* s, LongPoint point) = nullptr;
  } shapes;

  // Text layers.
  struct Text {
    bool (*text_layer_is_empty)(text_cruiser* text) = nullptr;
    TextLayerAttributes (*attributes)(const text_cruiser* text) = nullptr;
    // Rasterises the text into the destination picture.
    bool (*render_for_output)(text_cruiser* text, picture* destination) = nullptr;
    // Destroys and frees a text layer's attributes record.
    void (*destroy_attributes)(TextAttributes* attributes) = nullptr;
  } text;

  // Stroke input and tools. The tool object is opaque here.
  struct Tools {
    void* (*current_tool)() = nullptr;
    int16_t (*tool_id)(void* tool) = nullptr;
    bool (*concerns_command)(void* tool, int32_t command) = nullptr;
    bool (*suspend)(void* tool) = nullptr;
    void (*after_suspend)(void* tool) = nullptr;
    void (*resume)(void* tool) = nullptr;
    // Makes the tool with that id current (kLayerAdjusterTool ...).
    void (*choose_tool)(int16_t tool) = nullptr;
  } tools;

  // Menus.
  struct Menus {
    void (*update_menus)() = nullptr;
  } menus;

  // Document windows and views.
  struct Views {
    void* (*current_edit_area)() = nullptr;
    bool (*tracing_paper_shown)() = nullptr;
    void (*toggle_tracing_paper)(bool on) = nullptr;
    // The Clear operation; with delete_floater set it deletes the current
    // floater.
    void (*clear_current_selection)(canvas* picture, bool delete_floater, bool flag) = nullptr;
    // The simplified layer panel: a floater changed; refresh after scrolling.
    void (*layers_floater_changed)(cruiser* floater) = nullptr;
    void (*layers_refresh)() = nullptr;
    // Builds the canvas's view transform pair from its view fields.
    void (*set_view_transform)(canvas* c) = nullptr;
    // Applies the canvas's view scale to its edit area again.
    void (*set_view_scale)(canvas* c) = nullptr;
    // Invalidates a rectangle of canvas pixels in the canvas's views.
    void (*inval_picture_rect)(canvas* c, const QDRect& rect) = nullptr;
    // The layer indicators (bounds outlines) are shown.
    bool (*layer_indicators_shown)() = nullptr;
    void (*delete_file_format)(FileFormatRecord* record) = nullptr;
    FileFormatRecord* (*new_file_format)() = nullptr;
    void (*free_guide_lists)(GuideSettings* guides) = nullptr;
  } views;

  // Legacy palettes and the layer list.
  struct Palettes {
    // Sets or clears the document's changed state and invalidates its cached
    // thumbnails.
    void (*mark_document_changed)(canvas* document, bool changed) = nullptr;
    // The layer list's thumbnail size in pixels (32, 64, 96, else 14).
    int16_t (*thumbnail_size)() = nullptr;
    // The layer list's height in pixels.
    int16_t (*list_height)() = nullptr;
    // Draws the row of the floater at that walk index, when the list is shown
    // and not frozen.
    void (*redraw_layer_row)(cruiser* floater, int16_t index) = nullptr;
    // Redraws the rows of the layer palette's list when the palette is
    // shown, neither frozen nor hidden.
    void (*redraw_layer_list)() = nullptr;
    ThumbnailCache* (*new_thumbnail_cache)(canvas* document) = nullptr;
    void (*delete_thumbnail_cache)(ThumbnailCache* cache) = nullptr;
  } palettes;

  // The owners of records a picture holds: brush engine, wet media, art
  // materials, colour, auto-painting, plug-in host and image pyramids.
  // A record is only ever set by its owner, who installs these first.
  struct Records {
    void (*destroy_wet_paint_state)(WetPaintRecord* record) = nullptr;
    // Dries (or commits) the picture's wet paint into it without asking.
    void (*dry_wet_paint)(picture* p) = nullptr;
    // Makes the picture's depth plane at its size when missing; false on
    // failure.
    bool (*ensure_depth_plane)(picture* p) = nullptr;
    void (*delete_emap)(ImpastoMap* map) = nullptr;
    // Makes the current pattern picture the clone source, if there is one.
    void (*use_pattern_as_clone_source)() = nullptr;
    ColourManagement* (*new_colour_management)(canvas* document) = nullptr;
    void (*release_colour_management)(ColourManagement* cm) = nullptr;
    AutoPaintObject* (*new_auto_paint_object)() = nullptr;
    void (*delete_auto_paint_object)(AutoPaintObject* object) = nullptr;
    void (*free_mosaic_lists)(canvas* document) = nullptr;
    void (*release_image_pyramid)(ImagePyramid* pyramid) = nullptr;
    // A dying plug-in layer: the dynamic-layer count is lowered when the
    // layer was counted and the plug-in's use count dropped.
    void (*detach_plugin_layer)(cruiser_plugin* l) = nullptr;
  } records;

  // Document-model operations that live above the floater tree: layer
  // controls, stacking, row compositing, layer planes and undo.
  struct Model {
    void (*update_layer_commands)(bool refresh_list) = nullptr;
    void (*scroll_layer_list_to_current)(canvas* picture) = nullptr;
    // Composites `count` pixels of row y from column x into out.
    void (*composite_layer_row)(picture* p, int16_t y, int16_t x, int16_t count, uint32_t* out,
                                bool skip_vector_layers, bool keep_transparency,
                                bool opaque_result) = nullptr;
    // Empties the impasto line cache.
    void (*reset_composite_cache)() = nullptr;
    // Brings a moved pixel layer's planes in line with the current picture.
    void (*refit_layer_after_move)(layer* l) = nullptr;
    // Pushes an undo entry of kind 30 with the operation for the picture (the
    // current one when null); null when undo is off or memory is short.
    base_undo_stack_entry* (*prepare_undo)(int16_t operation, canvas* picture) = nullptr;
    // The saved colour plane of an undo entry (the tiles saved so far), or
    // null when it has none.
    TilePicture* (*saved_colour_plane)(base_undo_stack_entry* entry) = nullptr;
    // Undoes the newest entry of the current picture.
    void (*undo_command)(bool flag) = nullptr;
  } model;

  // Undo records, made by the undo code of this subsystem, which sits above
  // the layer commands.
  struct Layers {
    // Pushes an undo entry of that kind and operation for the picture;
    // null, creating nothing, when undo is off for the picture.
    base_undo_stack_entry* (*push_undo_entry)(canvas* document, int16_t kind, int16_t operation,
                                              uint8_t flag) = nullptr;
    // Stores in an entry just pushed the floater and its old values (an
    // opacity, a feather, or the two mask-mode flags).
    void (*save_floater_values)(base_undo_stack_entry* entry, cruiser* floater, int32_t first,
                                int32_t second) = nullptr;
    // Change records of the top undo entry: an address with its old value;
    // an item with its predecessor, which is then unlinked (an undoable
    // removal); a shape's attributes. False when there is no entry.
    bool (*new_undo_change_record)(void* address, int32_t value, canvas* document) = nullptr;
    bool (*new_undo_queue_record)(cruiser* item, canvas* document) = nullptr;
    void (*new_undo_shape_record)(shape* s) = nullptr;
  } layers;

  // Script recording: appends to every script being recorded (nothing when
  // none is). Kinds: 6 the 8-byte record header, 1 a 16-bit value, 3 a
  // 32-bit value.
  struct Scripts {
    void (*write_script_field)(const void* data, int32_t size, int16_t kind) = nullptr;
  } scripts;

  // Wet-media layers.
  struct WetMedia {
    // New unlinked watercolour / liquid-ink layers for the rectangle (their
    // own default area when null); null on failure.
    layer* (*new_watercolor_layer)(canvas* document, const QDRect* rect) = nullptr;
    layer* (*new_liquid_ink_layer)(canvas* document, const QDRect* rect) = nullptr;
    // Turn such a layer into a plain pixel layer in its place, adding what
    // undo needs to the prepared entry; false on failure.
    bool (*convert_watercolor_layer)(layer* l) = nullptr;
    bool (*convert_liquid_ink_layer)(layer* l) = nullptr;
    // Copies the kind's own settings from source to copy.
    void (*copy_settings)(layer* copy, const layer* source) = nullptr;
  } wet_media;

  // Classic effects: a layer's annotations.
  struct Effects {
    void (*copy_layer_annotations)(picture* copy, const picture* source) = nullptr;
    void (*offset_layer_annotations)(picture* p, int16_t dh, int16_t dv) = nullptr;
  } effects;

  // Plug-in hosting.
  struct Plugins {
    // A new unlinked copy of a plug-in layer, or null.
    cruiser* (*copy_plugin_layer)(cruiser* floater) = nullptr;
    // Turns a plug-in layer into pixels; false on failure.
    bool (*commit_plugin_layer)(cruiser* floater, int32_t flags) = nullptr;
  } plugins;

  // What the layer commands (copying, flattening, creating, the layer
  // controls and the vector-tool cursor) need of the selections, shapes,
  // text, tools, palettes and application services beyond the groups above.
  struct LayerCommands {
    // --- Application services.
    // Numbered data sources: set a value, announce a value, enable.
    void (*set_data_source_value)(int32_t id, int32_t value, bool notify) = nullptr;
    void (*notify_data_source)(int32_t id, int32_t value, int32_t flag) = nullptr;
    void (*enable_data_source)(bool enabled, int32_t id, bool flag) = nullptr;
    // The collapse confirmation (dialog 205): true to go on; the dialog
    // sets *dont_show when its check box is ticked.
    bool (*confirm_collapse_dialog)(bool* dont_show) = nullptr;
    // The underpainting panel and the auto-painting behaviour re-check
    // their availability.
    void (*refresh_autopaint_availability)() = nullptr;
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
    void (*update_layer_info)(bool flag) = nullptr;
    // Deep copy of the source's outline frisket list into the copy's.
    bool (*copy_frisket_list)(picture* copy, const picture* source) = nullptr;
    // Feathering: clears the floater's mask over a rectangle, gives every
    // outline frisket (frisket groups recursed) the feather, and renders
    // the friskets into the mask again within the rectangle.
    void (*clear_mask_rect)(cruiser* floater, const QDRect& rect, bool flag) = nullptr;
    void (*set_frisket_feather)(picture* p, int32_t feather) = nullptr;
    void (*render_friskets_to_mask)(cruiser* floater, const QDRect& rect) = nullptr;
    // --- Vector shapes.
    cruiser* (*copy_shape)(shape* s) = nullptr;
    bool (*shape_to_pixels)(shape* s) = nullptr;
    void (*invalidate_shape_layer)(shape* s) = nullptr;
    // The shape controls update (floater or null).
    void (*update_shape_controls)(cruiser* floater) = nullptr;
    // The cursor id of the shape-pen tools for a tool event.
    int16_t (*shape_pen_cursor)(const void* event) = nullptr;
    // --- Text layers.
    cruiser* (*copy_text_layer)(text_cruiser* text) = nullptr;
    bool (*text_hit_test)(text_cruiser* text, LongPoint point) = nullptr;
    // Pixel layers for the text and its shadow; `shadow_first` is set when
    // the shadow goes below the text. False on failure.
    bool (*rasterize_text_into_layers)(text_cruiser* text, layer** text_layer, layer** shadow,
                                       bool* shadow_first) = nullptr;
    bool (*convert_text_layer)(text_cruiser* text) = nullptr;
    void (*load_text_layer_controls)(text_cruiser* text) = nullptr;
    // --- Tools.
    // The 16-bit global the vector-tool cursor reads while the command key
    // is held.
    int16_t (*tool_command_state)() = nullptr;
    void (*update_brush_caution_icon)() = nullptr;
    bool (*brush_draw_style_flag)() = nullptr;
    // --- The controls palette (legacy palette 3): its shown pane (-1
    // without the palette) and showing another pane.
    int16_t (*controls_palette_pane)() = nullptr;
    void (*show_controls_palette_pane)(int16_t pane) = nullptr;
    // --- QuickDraw pictures (the image formats' picture code).
    // Draws the picture, placed with its frame's top-left at (0, 0), into
    // the band of `rows` rows from `first_row` (4-byte pixels, `row_pixels`
    // a row, already white); false when the picture cannot be read.
    bool (*draw_pict)(const uint8_t* data, size_t size, int32_t first_row, int32_t rows,
                      uint32_t* pixels, int32_t row_pixels) = nullptr;
    // Encodes height rows of width pixels, given row by row, as a picture
    // (dither-copy mode); false on failure.
    bool (*encode_pict)(int32_t height, int32_t width,
                        bool (*row)(void* context, int32_t y, uint32_t* pixels), void* context,
                        std::vector<uint8_t>* out) = nullptr;
  } layer_commands;

  // The layer attribute controls and switches: what they need of the
  // feature switches, the simplified interface, selections, wet media and
  // the brush models.
  struct LayerAttributes {
    // True when the named feature switch is on.
    bool (*feature_switch_on)(const char* name) = nullptr;
    // Updates the simplified interface's merge-mode key from a method.
    void (*method_to_merge_mode)(int16_t method) = nullptr;
    // The selection's feather becomes `feather` and its friskets are
    // feathered.
    void (*feather_selection_friskets)(canvas* document, int32_t feather) = nullptr;
    // A liquid-ink layer's threshold and amount; false when the floater is
    // no liquid-ink layer.
    bool (*set_liquid_ink_options)(cruiser* floater, float threshold, float amount) = nullptr;
    // Reshades a liquid-ink layer over the rectangle (null: its whole area).
    void (*shade_liquid_ink_rect)(cruiser* floater, const QDRect* rect) = nullptr;
    // A command's menu item and controls follow a switch.
    void (*update_command_controls)(int32_t command, bool on) = nullptr;
    // The localised text of a key in a section of the string tables; false
    // when there is none.
    bool (*lookup_string)(const char* section, const char* key, TVXStringUTF8* out) = nullptr;
    // The simplified layer panel told a floater's new visibility.
    void (*panel_visibility_changed)(cruiser* floater, bool visible) = nullptr;
    // True when a layer list is bound to the "Floater List" source.
    bool (*layer_list_bound)() = nullptr;
    // The stroke code recomputes where strokes paint.
    void (*resolve_stroke_target)() = nullptr;
    // The brush models reinstall the plotting procedures of the current
    // variant.
    void (*select_dab_method)() = nullptr;
    // Commits a reference (transformed) layer into plain pixels.
    void (*commit_transform_layer)(layer* l) = nullptr;
    // Commits every dynamic layer (null: all of the current picture).
    void (*commit_dynamic_layers)(cruiser* only) = nullptr;
    // Shrinks the floater (a group: each member) to its painted area.
    void (*trim_layer)(void* edit_area, cruiser* floater) = nullptr;
    // Drops every floater of the picture into its canvas.
    void (*drop_floaters)(canvas* document, bool all) = nullptr;
    // Drops the selected floaters into the canvas; with `select` what they
    // covered becomes the selection.
    void (*drop_selected_layers)(canvas* document, bool select) = nullptr;
    // The current floater's layer mask is the selected channel / deleted.
    bool (*is_layer_mask_selected)(canvas* document) = nullptr;
    void (*delete_current_layer_mask)(canvas* document) = nullptr;
    // Script recording suspended (true) or restored (false).
    void (*suspend_recording)(bool suspend) = nullptr;
    // Script playback: the floater a layer path names (the picture itself
    // for "^"); null with *alert 551 (unreadable) or 552 (names nothing).
    // *list_head is set when the path names the picture's children list.
    cruiser* (*resolve_layer_path)(const uint8_t* path, size_t size, bool* list_head,
                                   int16_t* alert) = nullptr;
    // Makes the layer of that name current; false when there is none.
    bool (*select_layer_by_name)(const TVXStringUTF8& name) = nullptr;
    // Restoring a layer's frisket: whether the floater's frisket list has
    // an active frisket; the selection state saved into the open undo
    // entry; the friskets pruned, marked and rendered into the selection
    // mask over the floater's frisket area.
    bool (*floater_has_active_frisket)(cruiser* floater) = nullptr;
    void (*save_selection_state)(canvas* document) = nullptr;
    void (*restore_friskets_into_selection)(cruiser* floater) = nullptr;
    // The image portfolio of the art-material libraries.
    void* (*get_image_portfolio)() = nullptr;
    bool (*portfolio_has_name)(void* portfolio, const TVXStringUTF8& name) = nullptr;
    // Stores the floater (handed over on success) under the name; false
    // when storing failed (the floater is then still the caller's).
    bool (*portfolio_add_floater)(void* portfolio, cruiser* floater,
                                  const TVXStringUTF8& name) = nullptr;
    void (*refresh_image_portfolio_list)() = nullptr;
    // Caution alert with two buttons: the button chosen (1 or 2).
    int16_t (*caution_alert)(int16_t id) = nullptr;
    // The menus disabled (false) or enabled again (true) around a dialog.
    void (*enable_menus)(bool enabled) = nullptr;
  } layer_attributes;
};

// The one table; owners fill their members.
DocumentServices& document_services();
// Clears every member (tests).
void reset_document_services();

// Calls through the table that do nothing when the member is not installed:
// a numbered alert, the menus brought up to date, the document marked
// changed.
void show_document_alert(int16_t message);
void update_document_menus();
void mark_document_changed(canvas* document);
// The same for a floater redrawn, the channel list rebuilt, and a numbered
// data source set (announced) or notified.
void invalidate_floater(canvas* document, cruiser* floater);
void rebuild_channel_list();
void set_layer_data_source(int32_t id, int32_t value);
void notify_layer_data_source(int32_t id, int32_t value, int32_t flag);

// Writes a script record's 8-byte header {16-bit type, 16-bit flags, 32-bit
// total length} through the installed script writer, which stores the native
// fields in script byte order. Does nothing when no writer is installed.
void write_script_record_header(int16_t type, int16_t flags, int32_t length);

// One undo entry for a layer change, pushed through the installed undo code.
// True when an entry was made (stored in `out` when given) or the document
// keeps no undo; false, with alert 249 shown, when a document that keeps undo
// could not make one: the change must not happen then.
bool push_layer_undo_entry(canvas* document, int16_t kind, int16_t operation,
                           base_undo_stack_entry** out = nullptr);
