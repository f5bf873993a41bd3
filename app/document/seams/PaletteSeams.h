// What the document model needs of the legacy palettes and the layer list, in tables that owner
// installs with one bw::seams::install(...) from its install_<area>_services(). A member left null
// means that service is not in this process; each caller says what it does then. Main thread only,
// unless a member says otherwise.
#pragma once

#include "app/document/seams/SeamTypes.h"

// What the document model and its commands needs of the legacy palettes and the layer list.
struct DocumentPaletteServices {
  // The simplified layer panel: a floater changed; refresh after scrolling.
  void (*layers_floater_changed)(cruiser* floater) = nullptr;
  void (*layers_refresh)() = nullptr;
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
  void (*update_layer_info)(bool flag) = nullptr;
  // --- The controls palette (legacy palette 3): its shown pane (-1
  // without the palette) and showing another pane.
  int16_t (*controls_palette_pane)() = nullptr;
  void (*show_controls_palette_pane)(int16_t pane) = nullptr;
  // True when a layer list is bound to the "Floater List" source.
  bool (*layer_list_bound)() = nullptr;
  // Points a legacy control's bound 32-bit value at `value`.
  void (*bind_control_value)(void* control, int32_t* value) = nullptr;
  // Binds a control to a data source: the control shows its value and
  // changes it through the source, whose listeners then hear of it.
  void (*bind_control_source)(void* control,
                              Quarn::Brushwerk::DataBinding::DataSource<int32_t>* source) = nullptr;
  // Shows item `item` (1 for the first) in a legacy pop-up.
  void (*popup_update)(void* popup, int16_t item) = nullptr;
  // The palette's attribute slider for a control of type 7 or 8, or null.
  void* (*attribute_slider)(void* control, int16_t type) = nullptr;
  // Recomputes a legacy slider's thumb from its bound value and redraws it.
  void (*slider_sync_from_value)(void* slider) = nullptr;
  // Legacy palettes. The constructors return objects with the dynamic-item
  // flag set, or null when the resource names no such record.
  palette_record* (*get_palette_record)(int16_t id) = nullptr;
  palette_object* (*new_separator)(int16_t height, int16_t width) = nullptr;
  palette_object* (*new_static_text)(const TVXStringUTF8& text) = nullptr;
  // Built with the shared slider flag (tool_option_slider_flag()).
  palette_object* (*new_slider)(int16_t resource_id) = nullptr;
  palette_object* (*new_control)(int16_t resource_id) = nullptr;
  // Redraws the palette window's whole port rectangle.
  void (*invalidate_palette)(palette_record* palette) = nullptr;
};
BW_SEAM_TABLE(DocumentPaletteServices, layers_floater_changed, layers_refresh, thumbnail_size,
              list_height, redraw_layer_row, redraw_layer_list, new_thumbnail_cache,
              delete_thumbnail_cache, update_layer_info, controls_palette_pane,
              show_controls_palette_pane, layer_list_bound, bind_control_value, bind_control_source,
              popup_update, attribute_slider, slider_sync_from_value, get_palette_record,
              new_separator, new_static_text, new_slider, new_control, invalidate_palette)
inline const DocumentPaletteServices& document_palette_services() {
  return bw::seams::current<DocumentPaletteServices>();
}
