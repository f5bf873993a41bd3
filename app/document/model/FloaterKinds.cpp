#include "app/document/model/FloaterKinds.h"

#include <utility>

#include "app/document/model/Floater.h"

FloaterKind::~FloaterKind() = default;

cruiser* FloaterKind::copy(cruiser*) {
  return nullptr;
}
bool FloaterKind::convert_to_pixels(cruiser*) {
  return false;
}
bool FloaterKind::hit_test(cruiser*, LongPoint) {
  return false;
}
void FloaterKind::bind_to_document(cruiser*, canvas*) {}
TVXStringUTF8* FloaterKind::second_text(cruiser*) {
  return nullptr;
}

bool TextKind::is_empty(text_cruiser*) {
  return false;
}
void TextKind::offset_layout(text_cruiser*, LongPoint) {}
TextLayerAttributes TextKind::attributes(const text_cruiser*) {
  return TextLayerAttributes{};
}
bool TextKind::render_for_output(text_cruiser*, picture*) {
  return false;
}
void TextKind::destroy_attributes(TextAttributes*) {}
bool TextKind::rasterize_into_layers(text_cruiser*, layer**, layer**, bool*) {
  return false;
}
void TextKind::load_layer_controls(text_cruiser*) {}
void TextKind::draw_live(cruiser*, const fixed_xform&, uint32_t*, int16_t, int16_t) {}
void TextKind::render(text_cruiser*, const TextTransform&, uint32_t*, int16_t, int16_t,
                      const QDRect&, bool) {}
void TextKind::coverage_at(text_cruiser*, QDPoint, uint8_t* text_coverage,
                           uint8_t* shadow_coverage) {
  *text_coverage = 0;
  *shadow_coverage = 0;
}
void TextKind::get_colours(text_cruiser*, uint32_t[2]) {}
void TextKind::set_colours(text_cruiser*, const uint32_t[2]) {}
void TextKind::tool_click(const void*) {}
bool TextKind::layout_box_corners(const text_cruiser*, DTPoint[4]) {
  return false;
}
bool TextKind::drag_handle(text_cruiser*, const void*, int, LayerHandleDrag) {
  return false;
}
bool TextKind::curve_click(text_cruiser*, const void*, TextCurveClick) {
  return false;
}
bool TextKind::select_all_text(text_cruiser*) {
  return false;
}
void TextKind::delete_text(text_cruiser*, int32_t, int32_t) {}
void TextKind::insert_text(text_cruiser*, int32_t, const TVXStringUTF8&) {}
void* TextKind::save_state(text_cruiser*) {
  return nullptr;
}
void TextKind::swap_state(text_cruiser*, void*) {}
void TextKind::free_state(void*) {}
void* TextKind::save_style(text_cruiser*) {
  return nullptr;
}
void TextKind::swap_style(text_cruiser*, void*) {}
void TextKind::free_style(void*) {}
bool TextKind::write_record(text_cruiser*, std::vector<uint8_t>*, std::string*) {
  return false;
}
text_cruiser* TextKind::read_record(canvas*, const uint8_t*, size_t, const std::string*, int16_t,
                                    QDPoint) {
  return nullptr;
}

void ShapeKind::compute_bounds(shape*) {}
void ShapeKind::select_all_points(shape*) {}
void ShapeKind::deselect_points(shape*) {}
bool ShapeKind::render_layers(shape*, layer**, layer**) {
  return false;
}
void ShapeKind::new_undo_record(shape*) {}
void ShapeKind::render_in_view(shape*, const fixed_xform&, uint32_t*, int16_t, int16_t,
                               const QDRect&, int16_t) {}
void ShapeKind::render_to_buffer(shape*, const QDRect&, int32_t, uint32_t*, int16_t, int16_t,
                                 const QDRect&, bool, bool, bool) {}
void ShapeKind::drag_handle(const void*, int, LayerHandleDrag) {}
bool ShapeKind::fill_contains_point(LongPoint, const shape*) {
  return false;
}
bool ShapeKind::stroke_contains_point(LongPoint, const shape*) {
  return false;
}
bool ShapeKind::control_point_hit(void*, shape*) {
  return false;
}
IntRect ShapeKind::outline_bounds(const shape*) {
  return IntRect{0, 0, 0, 0};
}
bool ShapeKind::translate_outline(shape*, int32_t, int32_t) {
  return false;
}
bool ShapeKind::outline_hit(shape*, LongPoint, int32_t) {
  return false;
}
void* ShapeKind::save_outline(shape*) {
  return nullptr;
}
void ShapeKind::swap_outline(shape*, void*) {}
void ShapeKind::free_outline(void*) {}
void* ShapeKind::save_attributes(shape*) {
  return nullptr;
}
void ShapeKind::swap_attributes(shape*, void*) {}
void ShapeKind::free_attributes(void*) {}
bool ShapeKind::write_record(const shape*, std::vector<uint8_t>*) {
  return false;
}
bool ShapeKind::read_record(shape*, const uint8_t*, size_t) {
  return false;
}

void PluginLayerKind::detach(cruiser_plugin*) {}
void PluginLayerKind::swap_data_handle(cruiser*, void**) {}
void PluginLayerKind::dispose_handle(void*) {}
void PluginLayerKind::notify_undo(UndoPluginRecord*, int16_t) {}
bool PluginLayerKind::renders_from(cruiser*, picture*) {
  return false;
}
void PluginLayerKind::rerender_rect(cruiser*, const QDRect&) {}

void WetLayerKind::copy_settings(layer*, const layer*) {}
bool WetLayerKind::set_options(cruiser*, float, float) {
  return false;
}
void WetLayerKind::shade_rect(cruiser*, const QDRect*) {}

namespace {

struct Registry {
  FloaterKind plain;
  TextKind default_text;
  ShapeKind default_shape;
  PluginLayerKind default_plugin;
  WetLayerKind default_watercolour;
  WetLayerKind default_liquid_ink;
  std::unique_ptr<TextKind> text;
  std::unique_ptr<ShapeKind> shape;
  std::unique_ptr<PluginLayerKind> plugin;
  std::unique_ptr<WetLayerKind> watercolour;
  std::unique_ptr<WetLayerKind> liquid_ink;
};

// Never destroyed: a picture released during the process's exit still asks
// its kind to let go of the kind's state.
Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}

template <class Kind>
Kind& registered_or(const std::unique_ptr<Kind>& registered, Kind& fallback) {
  return registered ? *registered : fallback;
}

}  // namespace

void register_text_kind(std::unique_ptr<TextKind> kind) {
  registry().text = std::move(kind);
}

void register_shape_kind(std::unique_ptr<ShapeKind> kind) {
  registry().shape = std::move(kind);
}

void register_plugin_layer_kind(std::unique_ptr<PluginLayerKind> kind) {
  registry().plugin = std::move(kind);
}

void register_wet_layer_kind(int16_t kind, std::unique_ptr<WetLayerKind> behaviour) {
  if (kind == kFloaterWaterColour)
    registry().watercolour = std::move(behaviour);
  else if (kind == kFloaterLiquidInk)
    registry().liquid_ink = std::move(behaviour);
}

FloaterKind& floater_kind(int16_t kind) {
  switch (kind) {
    case kFloaterText:
      return text_kind();
    case kFloaterShape:
      return shape_kind();
    case kFloaterPlugin:
      return plugin_layer_kind();
    case kFloaterWaterColour:
    case kFloaterLiquidInk:
      return wet_layer_kind(kind);
    default:
      return registry().plain;
  }
}

TextKind& text_kind() {
  return registered_or(registry().text, registry().default_text);
}

ShapeKind& shape_kind() {
  return registered_or(registry().shape, registry().default_shape);
}

PluginLayerKind& plugin_layer_kind() {
  return registered_or(registry().plugin, registry().default_plugin);
}

WetLayerKind& wet_layer_kind(int16_t kind) {
  Registry& r = registry();
  if (kind == kFloaterWaterColour) return registered_or(r.watercolour, r.default_watercolour);
  if (kind == kFloaterLiquidInk) return registered_or(r.liquid_ink, r.default_liquid_ink);
  return r.default_watercolour;
}

void reset_floater_kinds_for_tests() {
  Registry& r = registry();
  r.text.reset();
  r.shape.reset();
  r.plugin.reset();
  r.watercolour.reset();
  r.liquid_ink.reset();
}
