// What the document model needs of the document views and edit areas, in tables that owner installs
// with one bw::seams::install(...) from its install_<area>_services(). A member
// left null means that service is not in this process; each caller says what
// it does then. Main thread only, unless a member says otherwise.
#pragma once

#include "app/document/seams/SeamTypes.h"

namespace bw::platform {
class Region;
}

// What the document model and its commands needs of the document views and edit areas.
struct DocumentViewServices {
  void* (*current_edit_area)() = nullptr;
  bool (*tracing_paper_shown)() = nullptr;
  void (*toggle_tracing_paper)(bool on) = nullptr;
  // The Clear operation; with delete_floater set it deletes the current
  // floater.
  void (*clear_current_selection)(canvas* picture, bool delete_floater, bool flag) = nullptr;
  // Builds the canvas's view transform pair from its view fields.
  void (*set_view_transform)(canvas* c) = nullptr;
  // Applies the canvas's view scale to its edit area again.
  void (*set_view_scale)(canvas* c) = nullptr;
  // Invalidates a rectangle of canvas pixels in the canvas's views.
  void (*inval_picture_rect)(canvas* c, const QDRect& rect) = nullptr;
  // The layer indicators (bounds outlines) are shown.
  bool (*layer_indicators_shown)() = nullptr;
  // Updates the simplified interface's merge-mode key from a method.
  void (*method_to_merge_mode)(int16_t method) = nullptr;
  // The simplified layer panel told a floater's new visibility.
  void (*panel_visibility_changed)(cruiser* floater, bool visible) = nullptr;
  void (*merge_pending_update)() = nullptr;
  // Lays the document window out again at its zoom.
  void (*relayout_document_window)(canvas* document) = nullptr;
  // Invalidates the layer thumbnails.
  void (*invalidate_thumbnails)(canvas* document) = nullptr;
  // The edit area's invalidation: a picture rectangle {left, top, right,
  // bottom}, or all of it.
  void (*inval_view_rect)(EditArea* area, int32_t left, int32_t top, int32_t right,
                          int32_t bottom) = nullptr;
  void (*inval_view)(EditArea* area) = nullptr;
  // Views: a view point (window pixels) as a 16.16 canvas point.
  LongPoint (*view_to_picture_fx)(void* view, LongPoint point) = nullptr;
  // The edit area's layout and view transform after the rulers toggled.
  void (*relayout_edit_area)(canvas* c) = nullptr;
  // Redraws the picture's edit area.
  void (*inval_picture_view)(canvas* c) = nullptr;
  // XOR drawing of a guide line and marker while it is dragged; the ruler
  // strips and guides themselves are drawn by the view code.
  void (*xor_guide)(canvas* c, const Guide* guide, bool vertical) = nullptr;
  void (*xor_origin_crosshair)(canvas* c, LongPoint origin) = nullptr;
  // The collapse confirmation (dialog 205): true to go on; the dialog sets
  // *dont_show when its check box is ticked. Null: the collapse goes on
  // without asking.
  bool (*confirm_collapse_dialog)(bool* dont_show) = nullptr;
};
BW_SEAM_TABLE(DocumentViewServices, current_edit_area, tracing_paper_shown, toggle_tracing_paper,
              clear_current_selection, set_view_transform, set_view_scale, inval_picture_rect,
              layer_indicators_shown, method_to_merge_mode, panel_visibility_changed,
              merge_pending_update, relayout_document_window, invalidate_thumbnails,
              inval_view_rect, inval_view, view_to_picture_fx, relayout_edit_area,
              inval_picture_view, xor_guide, xor_origin_crosshair, confirm_collapse_dialog)
inline const DocumentViewServices& document_view_services() {
  return bw::seams::current<DocumentViewServices>();
}

// Invalidates a rectangle of canvas pixels in the canvas's views; nothing for
// no canvas or without views.
inline void invalidate_picture_rect(canvas* c, const QDRect& rect) {
  if (auto f = document_view_services().inval_picture_rect; f != nullptr && c != nullptr)
    f(c, rect);
}

// What display compositing and the view drawing needs of the document views and edit areas.
struct DisplayViewServices {
  // Aligns a tile rectangle to the display's sampling step. Null: unchanged.
  void (*align_rect_to_display_step)(QDRect* rect, int32_t view_scale) = nullptr;
  // --- Document views: the edit area and its window.
  // The canvas an edit area shows; its view transform pair is the canvas's.
  canvas* (*edit_area_canvas)(EditArea* area) = nullptr;
  // The area's visible view rectangle and its drawing rectangle (clip).
  QDRect (*edit_area_visible)(EditArea* area) = nullptr;
  QDRect (*edit_area_rect)(EditArea* area) = nullptr;
  // The window's visible region (view coordinates) into `out`; false when
  // the area has no window (the region is then empty).
  bool (*window_visible_region)(EditArea* area, bw::platform::Region* out) = nullptr;
  // The window's surface the bands are copied to; null: bands are not shown.
  bw::platform::Surface* (*window_surface)(EditArea* area) = nullptr;
  // Whether the application suppresses flushing the window after a draw.
  bool (*flush_suppressed)() = nullptr;
  // Invalidates a picture rectangle in the document's windows.
  void (*invalidate_views)(canvas* c, const QDRect& rect) = nullptr;
  // The tracing paper (shown: DocumentServices::views.tracing_paper_shown):
  // its opacity (0..1) and the edit area's switch that allows a clone
  // source of another size.
  float (*tracing_paper_opacity)() = nullptr;
  bool (*tracing_any_size)(EditArea* area) = nullptr;
  // Rebuilds the canvas's flattened copy.
  void (*rebuild_flattened_copy)(canvas* c) = nullptr;
  // Draws the guides of the canvas into its edit area.
  void (*draw_guides)(canvas* c) = nullptr;
  // The simplified sketching interface ("Scriblo-UI") is enabled.
  bool (*simplified_interface)() = nullptr;
  // The clone-source marker (a crosshair drawn with exclusive-or): shown in
  // this area, and drawn (each call toggles it).
  bool (*clone_marker_shown)(EditArea* area) = nullptr;
  void (*toggle_clone_marker)(EditArea* area) = nullptr;
  // The window the view draws in.
  void* (*window_of)(void* view) = nullptr;
  // The view's drawing rectangle in window coordinates; outlines are clipped
  // to it.
  QDRect (*drawing_rect)(void* view) = nullptr;
  // A 16.16 point of the picture mapped to a window point of the view.
  LongPoint (*picture_fx_to_view)(void* view, LongPoint picture_fx) = nullptr;
  // The view's inverse zoom in 16.16 (65536 at 100%).
  int32_t (*inverse_zoom)(void* view) = nullptr;
};
BW_SEAM_TABLE(DisplayViewServices, align_rect_to_display_step, edit_area_canvas, edit_area_visible,
              edit_area_rect, window_visible_region, window_surface, flush_suppressed,
              invalidate_views, tracing_paper_opacity, tracing_any_size, rebuild_flattened_copy,
              draw_guides, simplified_interface, clone_marker_shown, toggle_clone_marker, window_of,
              drawing_rect, picture_fx_to_view, inverse_zoom)
inline const DisplayViewServices& display_view_services() {
  return bw::seams::current<DisplayViewServices>();
}
