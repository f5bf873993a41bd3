#include "app/text/TextLayerKind.h"

#include <omp.h>

#include <algorithm>
#include <memory>

#include "app/document/model/Picture.h"
#include "app/text/TextAttributes.h"
#include "app/text/TextConversion.h"
#include "app/text/TextLayer.h"
#include "app/text/TextLayerRendering.h"
#include "app/text/TextMouseEditing.h"
#include "app/text/TextToolClicks.h"
#include "app/tools/DocEventContext.h"
#include "platform/os/memory.h"

namespace text_layer_kind_detail {

TextAttributes* attributes_of(const cruiser* f) {
  if (f == nullptr || f->kind != kFloaterText) return nullptr;
  const auto* t = dynamic_cast<const text_cruiser*>(f);
  return t != nullptr ? t->text_attributes : nullptr;
}

}  // namespace text_layer_kind_detail

cruiser* TextLayerKind::copy(cruiser* floater) {
  if (floater == nullptr || floater->kind != kFloaterText) return nullptr;
  return duplicate_text_layer(dynamic_cast<const text_cruiser*>(floater));
}

bool TextLayerKind::hit_test(cruiser* floater, LongPoint point) {
  return text_layer_hit_test(text_layer_kind_detail::attributes_of(floater), point);
}

void TextLayerKind::bind_to_document(cruiser* floater, canvas* document) {
  if (TextAttributes* a = text_layer_kind_detail::attributes_of(floater)) a->picture = document;
}

bool TextLayerKind::is_empty(text_cruiser* text) {
  return text_layer_is_empty(text_layer_kind_detail::attributes_of(text));
}

void TextLayerKind::offset_layout(text_cruiser* text, LongPoint offset) {
  move_text_layer(text, offset);
}

TextLayerAttributes TextLayerKind::attributes(const text_cruiser* text) {
  TextLayerAttributes out;
  const TextAttributes* a = text_layer_kind_detail::attributes_of(text);
  if (a == nullptr) return out;
  out.opacity = a->opacity;
  out.blur = a->blur;
  out.mode = a->directionalBlur;
  out.shadow_kind = a->shadowState;
  out.shadow_opacity = a->shadowOpacity;
  out.shadow_blur = a->shadowBlur;
  out.shadow_mode = a->shadowDirectionalBlur;
  out.shadow_setting = a->shadowState;
  return out;
}

void TextLayerKind::destroy_attributes(TextAttributes* attributes) {
  delete attributes;
}

bool TextLayerKind::convert_to_pixels(cruiser* floater) {
  auto* text = dynamic_cast<text_cruiser*>(floater);
  if (text == nullptr || text->text_attributes == nullptr) return false;
  if (!text_layer_shows_anything(text->text_attributes)) return true;
  return convert_text_to_layers(text, false);
}

void TextLayerKind::tool_click(const void* tool_event) {
  if (tool_event != nullptr) text_tool_click(*static_cast<const DocEventContext*>(tool_event));
}

bool TextLayerKind::layout_box_corners(const text_cruiser* text, DTPoint corners[4]) {
  return text_layer_handle_corners(text_layer_kind_detail::attributes_of(text), corners);
}

bool TextLayerKind::drag_handle(text_cruiser* text, const void* tool_event, int handle,
                                LayerHandleDrag drag) {
  return tool_event != nullptr &&
         drag_text_layer_handle(text, *static_cast<const DocEventContext*>(tool_event), handle,
                                drag);
}

bool TextLayerKind::curve_click(text_cruiser* text, const void* tool_event, TextCurveClick what) {
  return tool_event != nullptr &&
         text_curve_click(text, *static_cast<const DocEventContext*>(tool_event), what);
}

bool TextLayerKind::rasterize_into_layers(text_cruiser* text, layer** text_layer, layer** shadow,
                                          bool* shadow_first) {
  TextAttributes* a = text_layer_kind_detail::attributes_of(text);
  bool above = true;
  const bool ok = RasterizeTextIntoLayers(a, text_layer, shadow, &above,
                                          text != nullptr ? text->name : TVXStringUTF8());
  // The shadow goes first (below) whenever the text is drawn over it.
  if (shadow_first != nullptr) *shadow_first = above;
  return ok;
}

void TextLayerKind::render(text_cruiser* text, const TextTransform& transform, uint32_t* buffer,
                           int16_t rows, int16_t row_length, const QDRect& clip, bool flag) {
  TextAttributes* a = text_layer_kind_detail::attributes_of(text);
  if (a == nullptr) return;
  const DTMatrix m{transform.a, transform.b, transform.c, transform.d, transform.tx, transform.ty};
  // The text engine runs on the main thread only; a compositing thread
  // composites the layer from its rendered cache instead.
  if (omp_in_parallel()) return;
  render_text_layer(a, m, buffer, rows, row_length, clip, flag);
}

void TextLayerKind::coverage_at(text_cruiser* text, QDPoint pixel, uint8_t* text_coverage,
                                uint8_t* shadow_coverage) {
  fixed_xform identity{};
  fixed_xform_identity(&identity);
  text_layer_coverage_at(identity, text, text_coverage, shadow_coverage, nullptr, pixel, false);
}

void TextLayerKind::get_colours(text_cruiser* text, uint32_t colours[2]) {
  if (const TextAttributes* a = text_layer_kind_detail::attributes_of(text)) {
    colours[0] = a->textColor;
    colours[1] = a->shadowColor;
  }
}

void TextLayerKind::set_colours(text_cruiser* text, const uint32_t colours[2]) {
  if (TextAttributes* a = text_layer_kind_detail::attributes_of(text)) {
    a->SetTextColor(colours[0]);
    a->SetShadowColor(colours[1]);
  }
}

bool TextLayerKind::select_all_text(text_cruiser* text) {
  TextAttributes* a = text_layer_kind_detail::attributes_of(text);
  if (a == nullptr || a->placement == nullptr) return false;
  a->SelectAll();
  return true;
}

void TextLayerKind::delete_text(text_cruiser* text, int32_t position, int32_t end) {
  if (TextAttributes* a = text_layer_kind_detail::attributes_of(text);
      a != nullptr && position >= 0)
    a->DeleteTextRange(uint32_t(position), uint32_t(std::max(position, end)));
}

void TextLayerKind::insert_text(text_cruiser* text, int32_t position, const TVXStringUTF8& s) {
  if (TextAttributes* a = text_layer_kind_detail::attributes_of(text);
      a != nullptr && position >= 0)
    a->InsertTextAt(uint32_t(position), s);
}

bool TextLayerKind::write_record(text_cruiser* text, std::vector<uint8_t>* record,
                                 std::string* utf8) {
  const TextAttributes* a = text_layer_kind_detail::attributes_of(text);
  if (a == nullptr || record == nullptr || utf8 == nullptr) return false;
  bw::platform::Handle h = a->Write();
  if (h == nullptr) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(*h);
  record->assign(bytes, bytes + bw::platform::GetHandleSize(h));
  bw::platform::DisposeHandle(h);
  *utf8 = a->laidOutText.UTF8String();
  return true;
}

text_cruiser* TextLayerKind::read_record(canvas* document, const uint8_t* bytes, size_t size,
                                         const std::string* utf8, int16_t level, QDPoint origin) {
  text_cruiser* t = new_text_layer(LongPoint{int32_t(origin.h) << 16, int32_t(origin.v) << 16},
                                   document, nullptr);
  if (t == nullptr) return nullptr;
  TextAttributes* a = t->text_attributes;
  if (!a->ReadBytes(bytes, size, false)) {
    release_cruiser(t);
    return nullptr;
  }
  if (utf8 != nullptr) {
    TVXStringUTF8 s;
    s.SetUTF8(utf8->c_str());
    a->SetText(s);
  }
  t->nesting_depth = level;
  update_text_layer_name(t);
  text_layer_update_bounds(a);
  // Whole pixels in 16.16; a difference past the 16-bit plane is cut there.
  auto fixed = [](int32_t d) { return std::clamp(d, -32767, 32767) * 65536; };
  move_text_layer(
      t, LongPoint{fixed(int32_t(origin.h) - t->origin_h), fixed(int32_t(origin.v) - t->origin_v)});
  return t;
}

void register_text_layer_kind() {
  register_text_kind(std::make_unique<TextLayerKind>());
}
