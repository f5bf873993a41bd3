// The picture records of the floater tree: `picture` (any floater with tile
// planes; reference counted), `canvas` (a document), `layer` (a layer with its
// own planes) with its kinds `cruiser_plugin`, `water_color_layer` and
// `liquid_ink_layer`, and the floaters without planes, `shape` and
// `text_cruiser`.
//
// The five planes. Each is a TilePictureRef of width x height 32-bit values;
// a plane never made is invalid and every user tests IsValid first.
//   colour_plane       "pd"  colour pixels; top byte: the selection mask in the
//                            canvas (0 selected), transparency in layers
//   wet_plane          "wd"  watercolour: extra plane (0); liquid ink: the
//                            ink colour (0xff000000 when empty)
//   depth_plane        "dd"  impasto depth; liquid ink: float ink amount
//                            (-0.5 = no ink)
//   wet_paint_plane    "fd"  wet paint of the wet-paint brushes (0)
//   wet_paint_plane_2  "td"  wet paint of the marker methods
//
// Fields owned by other parts of the application (view state, rulers,
// frame stacks, colour management, plug-in and wet-media state...) are held
// here as records or opaque pointers; the objects behind opaque pointers
// are made and destroyed through DocumentServices by their owners.
//
// Every picture is a paint target of the brush engine
// (BrushEngine/host/PaintTarget.h): its planes, facts, selection and wet
// state as the engine reads them (app/document/engine/PicturePaintTarget.cpp).
//
// Main thread only. Painting threads read and write the planes' tiles under
// the tile store's locking, and never create, release or destroy pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "BrushEngine/host/PaintTarget.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/Floater.h"
#include "platform/os/memory.h"
#include "platform/os/signals.h"
#include "rip/AffineTransform.h"
#include "rip/TilePictureRef.h"

// A fully transparent layer pixel (top byte 0xFF), the fill of a new empty
// layer.
constexpr uint32_t kTransparentFill = 0xFF000000;

// Records owned by other parts of the application (opaque here).
class canvas;
struct WetPaintRecord;
struct ImagePyramid;
class LayerThumbnailCache;
struct FileFormatRecord;
struct ColourManagement;
struct AutoPaintObject;
struct ImpastoMap;
struct FrameStack;
struct ChannelSelection;
struct SelectionObject;
struct EditArea;
struct DocumentWindow;

// An object a picture owns and deletes when it dies.
class picture_owned_object {
 public:
  virtual ~picture_owned_object();
};

// An annotation of a picture: a note over a rectangle of its planes.
struct PictureAnnotation {
  ListLinks link;  // first: the list links name the record
  QDRect rect{0, 0, 0, 0};
  TVXStringUTF8 text;
};
// Links an annotation at the end of the picture's list (the picture owns it).
class picture;
void add_annotation(picture* p, PictureAnnotation* a);

class picture : public cruiser_group, public PaintTarget {
 public:
  picture();
  ~picture() override;
  // Drops one reference: destroys the picture when ref_count is 1 or less,
  // else decrements it.
  void release() override;

  TilePictureRef* paint_plane(TargetPlane which) const override;
  TargetFacts target_facts() const override;
  TargetSelection target_selection(const void* channel_entry) const override;
  TargetWetState target_wet_state() const override;

  // On the canvas: the bounds of the selection mask in picture coordinates
  // (every mask byte other than 255), empty when there is none.
  QDRect marquee_rect{0, 0, 0, 0};
  // The rectangle the current operation paints relative to the origin of
  // the layer it paints (the canvas's copy, and the pixel and wet layers'
  // own, written by get_paint_target_area).
  QDRect paint_target_rect{0, 0, 0, 0};
  // On the canvas: canvas::target_rect in view coordinates, clipped to the
  // visible view.
  QDRect marquee_view_rect{0, 0, 0, 0};
  // Planes sized in whole tiles around the content with a 50-pixel margin.
  uint8_t margin_layer = 0;
  // The number of holders of the picture; 0 stands for the creator alone.
  // Sharers take a reference with retain_picture and give it back with
  // release_picture; the release that finds 1 or less destroys.
  int16_t ref_count = 0;
  int16_t height = 0;  // plane height
  int16_t width = 0;   // plane width
  // Offset of the layer's bounds inside its planes (margin layers).
  int16_t content_h = 0;
  int16_t content_v = 0;
  TilePictureRef colour_plane;
  TilePictureRef wet_plane;
  TilePictureRef depth_plane;
  TilePictureRef wet_paint_plane;
  TilePictureRef wet_paint_plane_2;
  // The selection bounds in plane coordinates.
  QDRect plane_rect{0, 0, 0, 0};
  // The picture's friskets (owned by the selection code), with the frisket
  // mode, the rectangle the friskets cover, and two state bytes: friskets
  // being edited, and friskets changed since the selection code last
  // rendered them. The selection code reads and writes these.
  ListLinks friskets;
  int32_t frisket_mode = 0;
  QDRect frisket_rect{0, 0, 0, 0};
  uint8_t frisket_editing = 0;
  uint8_t frisket_changed = 0;
  uint8_t feathered = 0;
  int32_t feather = 0;  // 16.16
  // On the canvas: the selection outline is shown from the mask.
  uint8_t selection_from_mask = 0;
  // On the canvas: the selection lives in the pixels' top bytes.
  uint8_t selection_in_pixels = 0;
  // Canvas: paint through the inverted selection; layers: stored flag bit 12.
  uint8_t mask_inverted = 0;
  // Canvas: rows written through the selection are blended by the mask;
  // layers: stored flag bit 11.
  uint8_t mask_rows = 0;
  // Canvas: the frisket drawing mode: 0 draws anywhere, 1 outside and 2
  // inside the selection; non-zero (draw_limited) limits painting by it.
  uint8_t selection_draw_mode = 0;
  // PictureAnnotation records, owned.
  ListLinks annotations;
  // Channel entries (masks and layer masks; owned by the selection code).
  ListLinks channels;
  picture_owned_object* owned_object = nullptr;
  // The wet-paint record (brush engine), destroyed with the picture.
  WetPaintRecord* wet_paint_state = nullptr;
  // Wrap-around: on flag, mode (PictureWrapMode) and the brick shift in
  // pixels.
  uint8_t wrap_on = 0;
  int16_t wrap_mode = 0;
  int16_t wrap_shift = 0;
  // Two further values a pattern carries (its library item keeps them);
  // nothing here reads them.
  int16_t wrap_values[2] = {0, 0};
};

// The picture's colour plane, or null for no picture or no colour plane.
inline TilePicture* colour_plane_of(picture* p) {
  return p != nullptr && p->colour_plane.IsValid() ? p->colour_plane.GetPicture() : nullptr;
}

// Takes one more reference to the picture for a sharer (null ignored). The
// creator's implicit reference becomes explicit first, so a sharer's later
// release never destroys a picture its creator still holds.
void retain_picture(picture* p);
// release_picture / release_layer: drop one reference; null is ignored.
void release_picture(picture* p);
inline void release_layer(picture* p) {
  release_picture(p);
}

// The twelve 16.16 words of a reference layer's affine transform.
struct layer_transform {
  int32_t words[12] = {};
};

class layer : public picture {
 public:
  layer();
  ~layer() override;
  // Plain layers do nothing; wet-media layers switch between their own kind
  // and kind 0.
  virtual void set_plain(bool plain);

  // Cleared by update_layer_bounds: compositing brings the mask up to date.
  uint8_t mask_area_synced = 0;
  // The layer's two masking options: [0] inverts the mask (the first
  // transparency flag), [1] composites through the pixels' transparency.
  uint8_t masking_options[2] = {0, 0};
  int16_t composite_method = 0;
  int16_t depth_method = 0;
  uint16_t layer_opacity = 0xFFFF;  // 0xFFFF opaque
  float resolution = 0.0f;          // pixels per inch
  int16_t resolution_settings[4] = {0, 0, 0, 0};
  // No row in the layer list.
  uint8_t list_excluded = 0;
  // Reference layer: set with reference_kind 1 (source layer) or 2 (image).
  uint8_t reference = 0;
  // 0 ordinary, 1 reference to reference_picture (one reference held),
  // 2 reference to an image pyramid.
  int8_t reference_kind = 0;
  picture* reference_picture = nullptr;
  ImagePyramid* pyramid = nullptr;
  layer_transform transform;
  // A transform of the layer's pixels is under way (the flag set and the
  // state 1 or more): painting does not take the layer as a whole area.
  uint8_t transform_flag = 0;
  int8_t transform_state = 0;
  int16_t reference_built = 0;
  int16_t interpolation = 0;  // 0 nearest, 1 bilinear
  uint8_t retain_mask = 0;
  // The layer's whole-bounds outline frisket has been made (selection code).
  uint8_t has_bounds_frisket = 0;
  // The layer's attribute value and its flag: a 32-bit value the layer
  // carries (its files keep it while the flag is set), copied with the
  // layer's attributes.
  uint8_t layer_value_set = 0;
  int32_t layer_value = 0;
  // (options_flag and saved_flag, which undo reads and clears, are floater
  // fields: see cruiser.)
};

// A dynamic (plug-in) layer, kind 3. The plug-in host sets kind and plug-in.
class cruiser_plugin : public layer {
 public:
  cruiser_plugin();
  ~cruiser_plugin() override;

  void* plugin = nullptr;             // the plug-in record (plug-in host)
  picture* source_picture = nullptr;  // one reference held
  bw::platform::Handle handles[2] = {nullptr, nullptr};
  uint8_t counted = 0;  // counted among the dynamic layers
};

// Wet-media layers: set_plain(true) makes them draw and paint as pixel
// layers while their extra planes keep their contents.
//
// A watercolour layer's planes (app/wetmedia), as the engine's watercolour
// target addresses them: colour_plane the display colour rebuilt from the
// pigment; depth_plane the deposit (pigment settled into the paper) and
// wet_plane the wet pigment (carried by the water), both packed 10-bit
// densities; wet_paint_plane the water, one float a pixel.
class water_color_layer : public layer {
 public:
  water_color_layer();
  ~water_color_layer() override;
  void set_plain(bool plain) override;
  TargetWetState target_wet_state() const override;

  // 1 when no pixel holds water, so a time step has nothing to do.
  uint8_t dry = 1;
  // Encloses every pixel that holds water, in plane coordinates; empty is
  // {32767, 32767, -32768, -32768}.
  QDRect wet_rect{32767, 32767, -32768, -32768};
  // The variant's delayed-diffuse when made and at each display update of
  // a stroke: the stroke then postpones its time steps.
  uint8_t delayed_diffuse = 0;
  // Tick count when made; refreshed when a stroke postpones a time step.
  uint32_t time_stamp = 0;
};

class liquid_ink_layer : public layer {
 public:
  liquid_ink_layer();
  ~liquid_ink_layer() override;
  void set_plain(bool plain) override;
};

class shape : public cruiser {
 public:
  shape();
  ~shape() override;

  // The rasters made by the shape renderer; owned, released when replaced.
  layer* fill_raster = nullptr;
  layer* stroke_raster = nullptr;
  uint32_t fill_colour = 0;
  uint32_t stroke_colour = 0;
  int32_t stroke_width = 0;
  uint16_t fill_opacity = 0xFFFF;
  uint16_t stroke_opacity = 0xFFFF;
  // 1 keeps the shape out of rendering.
  int16_t render_excluded = 0;
  // The number of anchor points n; the outline holds n + 1 points, the last
  // one repeating the first (ShapeOutlinePoint, 40 bytes each).
  int16_t point_count = 0;
  // The handle of the outline data (vector-shape code).
  bw::platform::Handle outline = nullptr;
  // {left, top, right, bottom} of the outline, 16.16 picture units, as the
  // shape code last computed them.
  int32_t outline_bounds[4] = {0, 0, 0, 0};
  // 16.16 picture units.
  int32_t miter_limit = 0;
  int16_t flatness = 0;
  // Copied into the friskets made from the shape.
  int16_t group_level = 0;
  // Cap kind in the low 4 bits, join kind in the high 4 bits; the byte after
  // it is kept as read.
  uint8_t cap_join = 0;
  uint8_t cap_join_extra = 0;
  // Further shapes forming one compound path with this one (shape objects
  // queued in order); owned, deleted with the shape.
  ListLinks compound_members;
};

// The text layout record belongs to the text code.
struct TextAttributes;

class text_cruiser : public cruiser {
 public:
  text_cruiser();
  ~text_cruiser() override;

  TextAttributes* text_attributes = nullptr;  // owned; freed by the text code
};

// The golden-ratio grid settings of a canvas.
// A new canvas gets the grid's defaults: hidden, a landscape golden
// rectangle cut on the left, border, spiral and axes in their colours, 75 %
// opacity, 15 levels.
struct GoldenGridSettings {
  int8_t orientation = 2;  // 0..7
  double size = 100;       // percent
  double angle = 0;
  uint8_t byte_settings[3] = {1, 1, 1};  // grid, spiral, axis shown
  int32_t long_settings[3] = {0x000176BC, 0x0002993C, 0x00E11E2E};
  double centre_h = 0;  // 0 the middle, -0.5 / +0.5 the edges
  double centre_v = 0;
  int16_t words[2] = {75, 15};  // opacity (percent), levels
  uint8_t enabled = 0;
};

// The golden-ratio grid chunk "GGIO" in machine order (68 bytes stored).
struct GoldenGridChunk {
  int32_t enabled = 0;
  int32_t orientation = 0;
  double size = 0;
  double angle = 0;
  int32_t byte_settings[3] = {0, 0, 0};  // stored at 24, 32, 40
  int32_t long_settings[3] = {0, 0, 0};  // stored at 28, 36, 44
  double centre_h = 0;
  double centre_v = 0;
  int16_t words[2] = {0, 0};
};
constexpr size_t kGoldenGridChunkBytes = 68;
// The stored (big-endian) chunk; false unless exactly 68 bytes.
bool decode_golden_grid_chunk(const uint8_t* bytes, size_t size, GoldenGridChunk* out);
void encode_golden_grid_chunk(const GoldenGridChunk& chunk, uint8_t out[kGoldenGridChunkBytes]);

// The layout grid settings (composition grids); the overlays read `enabled`.
struct LayoutGridSettings {
  uint8_t enabled = 0;
};

// The ruler record and the guide record of a canvas.
struct RulerSettings {
  uint8_t shown = 0;
  int16_t unit = 2;
  int32_t origin_h = 0;
  int32_t origin_v = 0;
  uint8_t flag = 0;
};
struct GuideSettings {
  uint8_t shown = 0;
  uint8_t snap = 0;
  ListLinks horizontal;
  ListLinks vertical;
  GuideSettings();
};

// The document-modified marker.
struct ChangeMarker {
  canvas* document = nullptr;
  uint8_t changed = 0;
};

// {32-bit, 32-bit, 32-bit draw flag}: while it exists with the draw flag 0,
// the current tool does not draw its overlay after a view update.
struct ToolOverlayRecord {
  int32_t values[2] = {0, 0};
  int32_t draw = 1;
};

// View to picture, then picture to view.
struct ViewTransformPair {
  fixed_xform to_picture{};
  fixed_xform to_view{};
};

// What the edit area derives from the view fields and keeps in the canvas,
// so that the edit area and the document window code share one storage: the
// scroll space (the picture at its zoom between margins, top and left always
// 0), the part of it shown, and where the picture lands in the view. The view
// rectangle itself is canvas::view_bounds.
struct ViewLayout {
  // log10 of view_scale, 16.16: what the zoom slider shows.
  int32_t zoom_slider_value = 0;
  // Scroll-space pixels per step of a scroll bar (values fit 16 bits).
  int16_t scroll_unit = 1;
  int32_t margin_v = 0;
  int32_t margin_h = 0;
  IntRect scroll_extents{0, 0, 0, 0};
  IntRect visible_rect{0, 0, 0, 0};
  // The part of the view rectangle the picture covers (window coordinates).
  QDRect picture_area{0, 0, 0, 0};
  // Room is kept for the simplified interface's panels.
  uint8_t panel_layout = 0;
  // A picture rectangle the document keeps, and its mapping into the view
  // clipped to the view rectangle.
  QDRect marked_rect{0, 0, 0, 0};
  QDRect marked_rect_in_view{0, 0, 0, 0};
  // The ruler origin and the guides are drawn again after a scroll.
  uint8_t redraw_ruler_origin = 0;
  uint8_t redraw_guides = 0;
};

// A completed document is going: what other areas keep for it goes too.
class canvas;
inline bw::signals::Signal<canvas*> document_released{"document_released"};

class canvas : public picture {
 public:
  canvas();
  ~canvas() override;
  TargetFacts target_facts() const override;
  TargetSelection target_selection(const void* channel_entry) const override;

  ChangeMarker change_marker;
  // Owned: made with the canvas, destroyed by its destructor; null when it
  // could not be allocated (LayerThumbnailCache.h).
  LayerThumbnailCache* thumbnail_cache = nullptr;
  // No undo entry is pushed and no tile saved.
  uint8_t undo_disabled = 0;
  // Undo and redo entries (base_undo_stack_entry), newest first; undo_head
  // and redo_head are the lists new entries go to.
  ListLinks undo_list;
  ListLinks redo_list;
  // The marquee is displayed (Show/Hide Marquee, command condition 19).
  uint8_t marquee_shown = 0;
  // While set, a substituted brush tool does not swap its own variant in
  // over this document.
  uint8_t tool_lock = 0;
  // The friskets are shown as outlines and not rendered into the mask; a
  // mask refresh clears it (app/document/selection/FrisketDisplay.h).
  uint8_t frisket_outlines_shown = 0;
  // The blends made in this document, numbering their groups' names.
  int32_t blend_counter = 0;
  // The selection's state (app/document/selection/SelectionState.h). The
  // rectangle the current operation paints, in picture coordinates; with
  // rect_selection also the rectangle selection itself.
  QDRect target_rect{0, 0, 0, 0};
  // Set (with has_marquee cleared) by what changes the selection without
  // recomputing its outline; both are cleared together.
  uint8_t marquee_drawn = 0;
  // The selection mask has a non-empty outline.
  uint8_t has_marquee = 0;
  // In drawing mode 2 (1) a limited hit test counts the selected
  // (unselected) side.
  uint8_t draw_inside = 0;
  // A selection exists and limits painting.
  uint8_t selection_active = 0;
  // The selection is exactly target_rect: no mask is consulted.
  uint8_t rect_selection = 0;
  // The marquee's segment blocks, free segments and outline
  // (app/document/selection/MarqueeOutline.h); null links: never
  // initialised.
  ListLinks marquee_blocks{nullptr, nullptr};
  ListLinks marquee_free{nullptr, nullptr};
  ListLinks marquee_outline{nullptr, nullptr};
  // The current floater, null when the canvas itself is current.
  cruiser* current_floater = nullptr;
  // Cleared together with the current floater.
  int16_t current_floater_aux = 0;
  // Bounds of the floater last made current.
  QDRect current_floater_rect{0, 0, 0, 0};
  // Index of the first visible layer-list row.
  int16_t first_list_row = 0;
  int32_t view_scale = 0;  // 16.16
  int32_t view_height = 0;
  int32_t view_width = 0;
  QDRect view_bounds{0, 0, 0, 0};
  LongPoint view_origin{0, 0};            // 16.16, x = h
  LongPoint picture_centre{0, 0};         // 16.16
  int32_t view_matrix[4] = {0, 0, 0, 0};  // 16.16 2x2 rotation
  ViewTransformPair view_transform;
  // Radians x 65536; non-zero while the canvas is shown rotated.
  int32_t rotation = 0;
  ViewLayout view_layout;
  uint8_t impasto_shown = 0;
  ImpastoMap* emap = nullptr;
  // Values of the native document header: 256 and 7 at creation.
  int16_t header_values[2] = {0, 0};
  uint8_t header_storage_flag = 0;
  uint32_t paper_colour = 0;
  float resolution = 0.0f;
  int16_t resolution_settings[4] = {0, 0, 0, 0};
  uint8_t current_layer_options[2] = {0, 0};
  int16_t current_layer_options_aux = 0;
  // The frame stack the canvas plays (model/FrameStack.h; not owned).
  FrameStack* frame_stack = nullptr;
  // The mosaic's tile and style rings and its coverage picture (Mosaic.h).
  ListLinks mosaic_lists[2];
  TilePicture* mosaic_coverage = nullptr;
  RulerSettings* ruler_settings = nullptr;
  GuideSettings* guides = nullptr;
  // A canvas setting set to 1 at creation.
  int16_t canvas_setting = 0;
  ChannelSelection* channel_selection = nullptr;
  ToolOverlayRecord* tool_overlay_record = nullptr;
  SelectionObject* selection_object = nullptr;
  GoldenGridSettings grid_settings;
  LayoutGridSettings layout_grid_settings;
  AutoPaintObject* auto_paint_object = nullptr;
  DocumentWindow* document_window = nullptr;
  EditArea* edit_area = nullptr;
  // The document files' record of the canvas's format (not made yet).
  FileFormatRecord* file_format = nullptr;
  picture* flattened_copy = nullptr;  // one reference held
  uint8_t flattened_copy_dirty = 1;
  TVXStringUTF8 file_name;
  TVXStringUTF8 source_name;
  TVXStringUTF8 folder;
  // The name of the Sketch Pad page the canvas is, which the Sketch Pad
  // sets; empty when it is none.
  TVXStringUTF8 sketchbook_page_name;
  bw::platform::Handle paper_handle = nullptr;
  ColourManagement* colour_management = nullptr;
  std::vector<cruiser*> selected_floaters;
  ListLinks* undo_head = nullptr;
  ListLinks* redo_head = nullptr;
  // The undo group open on the document (CanvasBinding.cpp makes it); a
  // document released with one open frees it with what was saved into it.
  struct OpenUndoGroup {
    virtual ~OpenUndoGroup() = default;
  };
  std::unique_ptr<OpenUndoGroup> undo_group;
  int16_t undo_group_depth = 0;
};

// The golden-ratio grid chunk into the canvas and back; get answers the
// enabled flag. Null canvas or chunk: nothing (get answers false).
void set_grid_settings(canvas* c, const GoldenGridChunk* chunk);
bool get_grid_settings(const canvas* c, GoldenGridChunk* chunk);

// Replaces any earlier record with a new {0, 0, 1}; null on failure or for a
// null canvas. Both are null-safe.
ToolOverlayRecord* new_tool_overlay_record(canvas* c);
void dispose_tool_overlay_record(canvas* c);

// The picture of the front document; null when no document is open.
canvas* get_current_picture();
void set_current_picture(canvas* document);

// The clone source as the document model reads and sets it: a view of the
// brush engine's host variable for it (engine_host_store().clone_source), so
// that the document, the engine and the tools keep one clone source.
class CloneSourceRef {
 public:
  CloneSourceRef() = default;
  // Copies nothing: there is one clone source, whichever record views it.
  CloneSourceRef(const CloneSourceRef&) {}
  CloneSourceRef& operator=(const CloneSourceRef&) { return *this; }
  CloneSourceRef& operator=(picture* p);
  operator picture*() const;
  picture* operator->() const { return *this; }
};

// Application-wide picture references that a dying picture clears.
struct PictureGlobals {
  CloneSourceRef clone_source;
  // The picture and canvas stroke input works on.
  picture* stroke_picture = nullptr;
  canvas* stroke_canvas = nullptr;
  // The current pattern of the art materials, which set it; null when there
  // is none.
  picture* current_pattern = nullptr;
};
PictureGlobals& picture_globals();
void reset_picture_globals_for_tests();
// The current pattern, if there is one, becomes the clone source.
void use_pattern_as_clone_source();
