// Publishing the current brush through named data sources: its picture,
// its name with the tooltip prefix, its size and opacity as text, which
// material selector applies, and the two sources through which the
// substituted-brush tools change the size and opacity of their variant.
//
// The sources are created on first use (install_brushes_services() makes
// them at start-up); main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/databinding/DataSource.h"
#include "foundation/TVXStringUTF8.h"

namespace Quarn::Brushwerk::Utility {
class NativePicture;
}

struct brush_variant;

struct BrushDataSources {
  template <class T>
  using Source = Quarn::Brushwerk::DataBinding::DataSource<T>;
  Source<Quarn::Brushwerk::Utility::NativePicture*> variant_picture;
  Source<std::wstring> variant_name;
  Source<bool> grain_brush;
  Source<bool> nozzle_brush;
  Source<bool> pattern_brush;
  Source<TVXStringUTF8> brush_preview;    // persistent
  Source<TVXStringUTF8> opacity_preview;  // persistent
  Source<bool> opacity_enabled;
  Source<TVXStringUTF8> size_preview;    // persistent
  Source<int32_t> substitution_radius;   // ln(radius), 16.16
  Source<int32_t> substitution_opacity;  // opacity, 16.16

  BrushDataSources();
  ~BrushDataSources();
  BrushDataSources(const BrushDataSources&) = delete;
  BrushDataSources& operator=(const BrushDataSources&) = delete;
};

// The sources, created and registered on first use, with the two
// substitution listeners attached.
BrushDataSources& brush_data_sources();

// The variant of the substituted tool (eraser, rubber stamp, burn, dodge)
// while one is active, which the tools name; null when none is (as long as
// no tool names one).
void set_substituted_variant(brush_variant* variant);
brush_variant* substituted_variant();

// The variant brush commands act on: the substituted tool's while one is
// active, else the current variant record.
brush_variant& variant_for_brush_commands();

// Publishes the selected variant's picture, prefixed name and kind flags,
// then its size and opacity.
void update_brush_tool_tooltip();
// Publishes the preview name, size and opacity of the variant brush
// commands act on.
void publish_current_variant();

// The size text of a radius and the opacity text of an opacity: rounded
// half away from zero, within 16 bits.
std::string brush_size_text(float radius);
std::string brush_opacity_text(float opacity);

// The sources gone (their listeners detached), without writing preferences.
void reset_brush_publishing_for_tests();
