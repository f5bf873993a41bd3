// What the view drawing and the canvas compositing for display need from
// the subsystems above the document model: channel entries and layer masks
// (selections), render caches of transformed layers, shapes drawn through a
// view transform, frame stacks (onion skin), wet paint of the brush engine,
// and the edit area and its window (document views).
//
// Each owner installs its members at start-up; a member left null means the
// service is absent, and the comment says what the drawing does then.
// Members marked "any thread" are called from the compositing workers and
// must not change shared state; every other member runs on the main thread.
#pragma once

#include <cstdint>

#include "app/document/ViewCoordinates.h"
#include "rip/AffineTransform.h"
#include "rip/GeometryTypes.h"

struct TilePicture;
struct LayerMask;
struct WetPaintRecord;
struct FrameStack;
struct EditArea;
class canvas;
class cruiser;
class picture;
class shape;

// A channel entry as the display reads it: an 8-bit plane (960 bytes a tile
// row) in canvas coordinates, its visible and applies bytes, overlay colour
// and 16-bit opacity.
struct ChannelEntryView {
  TilePicture* plane = nullptr;
  uint8_t visible = 0;
  uint8_t applies = 0;
  uint16_t opacity = 0;
  uint32_t colour = 0;
};

namespace bw::platform {
class Surface;
}
struct ImpastoShading;

struct ViewServices {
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

  // --- Layer render caches (transformed and reference layers). Null: a
  // stale cache is drawn as it is.
  void (*rebuild_layer_render_cache)(cruiser* floater) = nullptr;

  // --- Vector shapes: draws pass 0 (fill) or 1 (stroke) through the
  // picture-to-view transform into the rows of a band {0, 0, rows, width}.
  // Null: shapes draw nothing in views.
  void (*render_shape)(shape* s, const fixed_xform& to_view, uint32_t* band, int16_t rows,
                       int16_t width, const QDRect& rect, int16_t pass) = nullptr;

  // --- Frame stacks: the onion-skin count and the frames shown with the
  // current one (1 to 4). Null: no onion skin.
  int16_t (*onion_skin_count)(const FrameStack* stack) = nullptr;
  picture* (*onion_skin_frame)(const FrameStack* stack, int16_t index) = nullptr;

  // --- Brush engine: wet paint of one row into its pixels in place (any
  // thread); the canvas or layer form; `first_plane` tells which wet plane.
  // Null: the rendering layer's mix at a fringe of 1.0.
  void (*apply_wet_paint_row)(WetPaintRecord* state, uint32_t* row, const uint32_t* wet,
                              int32_t count, bool layer_form, bool first_plane) = nullptr;
  // The wet rectangle of a wet-paint record in canvas pixels; false when none.
  bool (*wet_paint_rect)(const WetPaintRecord* state, QDRect* out) = nullptr;
  // Aligns a tile rectangle to the display's sampling step. Null: unchanged.
  void (*align_rect_to_display_step)(QDRect* rect, int32_t view_scale) = nullptr;

  // --- Document views: the edit area and its window.
  // The canvas an edit area shows; its view transform pair is the canvas's.
  canvas* (*edit_area_canvas)(EditArea* area) = nullptr;
  // The area's visible view rectangle and its drawing rectangle (clip).
  QDRect (*edit_area_visible)(EditArea* area) = nullptr;
  QDRect (*edit_area_rect)(EditArea* area) = nullptr;
  // The window's visible region as rectangles (view coordinates); false
  // when the area has no window (the region is then empty).
  bool (*window_visible_region)(EditArea* area, QDRect* rects, int32_t* count,
                                int32_t capacity) = nullptr;
  // The window's surface the bands are copied to; null: bands are not shown.
  bw::platform::Surface* (*window_surface)(EditArea* area) = nullptr;
  // Whether the application suppresses flushing the window after a draw.
  bool (*flush_suppressed)() = nullptr;
  // --- Wet media: the shading of the canvas's impasto map (mode 13 of the
  // view rows). Null or false: impasto is not shown.
  bool (*impasto_shading)(const canvas* c, ImpastoShading* out) = nullptr;
  // The display colour transform of the area applied to band pixels in
  // place; null or returning false: no matching.
  bool (*match_display_colours)(EditArea* area, uint32_t* pixels, int32_t count) = nullptr;
  // Dynamic (plug-in) layers brought up to date over a picture rectangle.
  void (*update_dynamic_layers)(canvas* c, const QDRect& rect) = nullptr;
  // Invalidates a picture rectangle in the document's windows.
  void (*invalidate_views)(canvas* c, const QDRect& rect) = nullptr;
  // The auto-painting state flag.
  bool (*auto_painting_active)() = nullptr;
  // The tracing paper (shown: DocumentServices::views.tracing_paper_shown):
  // its opacity (0..1) and the edit area's switch that allows a clone
  // source of another size.
  float (*tracing_paper_opacity)() = nullptr;
  bool (*tracing_any_size)(EditArea* area) = nullptr;
  // The clone source's clone type and the first and third values of its
  // clone point record.
  int16_t (*clone_type)() = nullptr;
  bool (*clone_points_zero)() = nullptr;
  // The current pattern picture, or null.
  picture* (*current_pattern)() = nullptr;
  // Rebuilds the canvas's flattened copy.
  void (*rebuild_flattened_copy)(canvas* c) = nullptr;
  // Draws the guides of the canvas into its edit area.
  void (*draw_guides)(canvas* c) = nullptr;
  // The current tool draws its overlay into the edit area.
  void (*draw_tool_overlay)(canvas* c, EditArea* area) = nullptr;
  // Live text: draws a selected text layer into the band through the
  // transform (text tools only).
  void (*draw_live_text)(cruiser* text, const fixed_xform& to_view, uint32_t* band, int16_t rows,
                         int16_t width) = nullptr;
  // The simplified sketching interface ("Scriblo-UI") is enabled.
  bool (*simplified_interface)() = nullptr;
  // Layout and golden-ratio grids drawn with a line routine of doubles.
  using PreciseLine = void (*)(void* record, DoublePoint a, DoublePoint b, uint32_t colour,
                               int32_t width);
  void (*draw_layout_grid)(canvas* c, void* record, PreciseLine line) = nullptr;
  void (*draw_golden_grid)(canvas* c, void* record, PreciseLine line) = nullptr;
  // The clone-source marker (a crosshair drawn with exclusive-or): shown in
  // this area, and drawn (each call toggles it).
  bool (*clone_marker_shown)(EditArea* area) = nullptr;
  void (*toggle_clone_marker)(EditArea* area) = nullptr;
  // A numbered alert with numbers filled into its text.
  void (*show_alert_with_numbers)(int16_t alert, const int32_t* numbers, int32_t count) = nullptr;
  // A waiting mouse-down or key-down; space bar presses are reported as
  // `space` and consumed by the caller's rules.
  bool (*next_input_event)(bool* space) = nullptr;
};

ViewServices& view_services();
void reset_view_services();
