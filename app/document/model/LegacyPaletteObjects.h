// What the document's palette code asks of the legacy palettes' own objects.
// The legacy palettes sit above the document: they call the pane layout
// (ToolOptionPane.h) and the layer palette's control bindings
// (LayerAttributes.h) and hand in their objects through this interface. Each
// base version is what happens without such an object: nothing is made,
// bound or shown.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/databinding/DataSource.h"
#include "foundation/TVXStringUTF8.h"

class palette_object;
struct palette_record;

class LegacyPaletteObjects {
 public:
  virtual ~LegacyPaletteObjects() = default;

  // --- The layer palette's controls ---
  // Points a control's bound 32-bit value at `value`.
  virtual void bind_control_value(void* /*control*/, int32_t* /*value*/) {}
  // Binds a control to a data source: the control shows its value and
  // changes it through the source, whose listeners then hear of it.
  virtual void bind_control_source(void* /*control*/,
                                   Quarn::Brushwerk::DataBinding::DataSource<int32_t>* /*source*/) {
  }
  // Shows item `item` (1 for the first) in a pop-up.
  virtual void popup_update(void* /*popup*/, int16_t /*item*/) {}
  // The palette's attribute slider for a control of type 7 or 8, or null.
  virtual void* attribute_slider(void* /*control*/, int16_t /*type*/) { return nullptr; }
  // Recomputes a slider's thumb from its bound value and redraws it.
  virtual void slider_sync_from_value(void* /*slider*/) {}

  // --- Items of the tool option pane ---
  // New objects with the dynamic-item flag set, or null when the resource
  // names no such record.
  virtual palette_object* new_separator(int16_t /*height*/, int16_t /*width*/) { return nullptr; }
  virtual palette_object* new_static_text(const TVXStringUTF8& /*text*/) { return nullptr; }
  // Built with the shared slider flag (tool_option_slider_flag()).
  virtual palette_object* new_slider(int16_t /*resource_id*/) { return nullptr; }
  virtual palette_object* new_control(int16_t /*resource_id*/) { return nullptr; }
  // Redraws the palette window's whole port rectangle.
  virtual void invalidate_palette(palette_record* /*palette*/) {}
};
