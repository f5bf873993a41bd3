#include "app/text/TextSnapshots.h"

#include <new>
#include <utility>

#include "app/document/model/Picture.h"
#include "app/text/TextAttributes.h"
#include "app/text/TextLayer.h"
#include "app/text/TextLayerKind.h"

namespace text_snapshots_detail {

// One field exchanged: the layer takes the snapshot's value through its
// setter and the snapshot keeps the value the layer had.
template <typename T, typename Set>
void exchange(T current, T* saved, Set set) {
  set(*saved);
  *saved = current;
}

bool copy_curve(const TextAttributes* a, std::vector<uint8_t>* out) {
  try {
    out->assign(a->GetCurveDataSize(), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!out->empty()) a->GetCurveData(out->data());
  return true;
}

}  // namespace text_snapshots_detail

void take_text_attribute_snapshot(text_cruiser* layer, TextAttributeSnapshot* s) {
  if (layer == nullptr || layer->text_attributes == nullptr || s == nullptr) return;
  const TextAttributes* a = layer->text_attributes;
  s->layer = layer;
  const DTPoint origin = a->GetOrigin();
  s->origin_x = origin.x;
  s->origin_y = origin.y;
  s->font = a->font;
  s->alignment = a->alignment;
  s->pointSize = a->pointSize;
  s->aspect = a->aspect;
  s->angle = a->angle;
  s->slant = a->slant;
  s->tracking = a->tracking;
  s->leading = a->leading;
  s->shadowState = a->shadowState;
  s->curveStyle = a->curveStyle;
  s->centering = a->GetCurveCentering();
  s->textColor = a->textColor;
  s->opacity = a->opacity;
  s->compositeMethod = a->compositeMethod;
  s->blur = a->blur;
  s->directionalBlur = a->directionalBlur;
  s->blurDirection = a->blurDirection;
  s->shadowColor = a->shadowColor;
  s->shadowOpacity = a->shadowOpacity;
  s->shadowCompositeMethod = a->shadowCompositeMethod;
  s->shadowBlur = a->shadowBlur;
  s->shadowDirectionalBlur = a->shadowDirectionalBlur;
  s->shadowBlurDirection = a->shadowBlurDirection;
  const DTPoint offset = a->GetShadowOffset();
  s->shadow_offset_x = offset.x;
  s->shadow_offset_y = offset.y;
}

void swap_text_attribute_snapshot(text_cruiser* layer, TextAttributeSnapshot* s) {
  using text_snapshots_detail::exchange;
  if (layer == nullptr || layer->text_attributes == nullptr || s == nullptr) return;
  TextAttributes* a = layer->text_attributes;
  const DTPoint origin = a->GetOrigin();
  a->SetOrigin(DTPoint{s->origin_x, s->origin_y});
  s->origin_x = origin.x;
  s->origin_y = origin.y;
  // A snapshot without a font (a played record naming none found) keeps the
  // layer's.
  CFont* font = a->font;
  if (s->font != nullptr) a->SetFont(s->font);
  s->font = font;
  exchange<int32_t>(a->alignment, &s->alignment, [a](int32_t v) { a->SetAlignment(uint8_t(v)); });
  exchange(a->pointSize, &s->pointSize, [a](float v) { a->SetPointSize(v); });
  exchange(a->aspect, &s->aspect, [a](float v) { a->SetAspect(v); });
  exchange(a->angle, &s->angle, [a](float v) { a->SetAngle(v); });
  exchange(a->slant, &s->slant, [a](float v) { a->SetSlant(v); });
  exchange(a->tracking, &s->tracking, [a](float v) { a->SetTracking(v); });
  exchange(a->leading, &s->leading, [a](float v) { a->SetLeading(v); });
  exchange<int32_t>(a->shadowState, &s->shadowState,
                    [a](int32_t v) { a->SetShadowState(uint8_t(v)); });
  exchange<int32_t>(a->curveStyle, &s->curveStyle,
                    [a](int32_t v) { a->SetCurveStyle(uint8_t(v)); });
  exchange(a->GetCurveCentering(), &s->centering, [a](float v) { a->SetCurveCentering(v); });

  exchange(a->textColor, &s->textColor, [a](uint32_t v) { a->SetTextColor(v); });
  exchange(a->opacity, &s->opacity, [a](float v) { a->SetOpacity(v); });
  exchange(a->compositeMethod, &s->compositeMethod, [a](int16_t v) { a->SetCompositeMethod(v); });
  exchange(a->blur, &s->blur, [a](float v) { a->SetBlur(v); });
  exchange<int32_t>(a->directionalBlur, &s->directionalBlur,
                    [a](int32_t v) { a->SetDirectionalBlur(v != 0); });
  exchange(a->blurDirection, &s->blurDirection, [a](float v) { a->SetBlurDirection(v); });

  exchange(a->shadowColor, &s->shadowColor, [a](uint32_t v) { a->SetShadowColor(v); });
  exchange(a->shadowOpacity, &s->shadowOpacity, [a](float v) { a->SetShadowOpacity(v); });
  exchange(a->shadowCompositeMethod, &s->shadowCompositeMethod,
           [a](int16_t v) { a->SetShadowCompositeMethod(v); });
  exchange(a->shadowBlur, &s->shadowBlur, [a](float v) { a->SetShadowBlur(v); });
  exchange<int32_t>(a->shadowDirectionalBlur, &s->shadowDirectionalBlur,
                    [a](int32_t v) { a->SetShadowDirectionalBlur(v != 0); });
  exchange(a->shadowBlurDirection, &s->shadowBlurDirection,
           [a](float v) { a->SetShadowBlurDirection(v); });

  const DTPoint offset = a->GetShadowOffset();
  a->SetShadowOffset(DTPoint{s->shadow_offset_x, s->shadow_offset_y});
  s->shadow_offset_x = offset.x;
  s->shadow_offset_y = offset.y;
}

void take_text_curve_snapshot(text_cruiser* layer, TextCurveSnapshot* s) {
  if (layer == nullptr || layer->text_attributes == nullptr || s == nullptr) return;
  const TextAttributes* a = layer->text_attributes;
  s->layer = layer;
  s->has_block = text_snapshots_detail::copy_curve(a, &s->block);
  if (!s->has_block) return;
  const DTPoint origin = a->GetOrigin();
  s->origin_x = origin.x;
  s->origin_y = origin.y;
}

void swap_text_curve_snapshot(text_cruiser* layer, TextCurveSnapshot* s) {
  if (layer == nullptr || layer->text_attributes == nullptr || s == nullptr || !s->has_block)
    return;
  TextAttributes* a = layer->text_attributes;
  std::vector<uint8_t> current;
  if (!text_snapshots_detail::copy_curve(a, &current)) return;
  if (!a->SetCurveData(s->block.data(), s->block.size())) return;
  s->block = std::move(current);
  const DTPoint origin = a->GetOrigin();
  a->SetOrigin(DTPoint{s->origin_x, s->origin_y});
  s->origin_x = origin.x;
  s->origin_y = origin.y;
}

void text_undo_hook(void*, bool) {}

// --- The undo engine's blocks (kinds 11 and 12) ---

void* TextLayerKind::save_state(text_cruiser* text) {
  auto* s = new (std::nothrow) TextAttributeSnapshot;
  if (s != nullptr) take_text_attribute_snapshot(text, s);
  return s;
}

void TextLayerKind::swap_state(text_cruiser* text, void* block) {
  if (text == nullptr || text->text_attributes == nullptr) return;
  swap_text_attribute_snapshot(text, static_cast<TextAttributeSnapshot*>(block));
  text->text_attributes->Refresh();
  text->text_attributes->Invalidate();
}

void TextLayerKind::free_state(void* block) {
  delete static_cast<TextAttributeSnapshot*>(block);
}

void* TextLayerKind::save_style(text_cruiser* text) {
  auto* s = new (std::nothrow) TextCurveSnapshot;
  if (s != nullptr) take_text_curve_snapshot(text, s);
  return s;
}

void TextLayerKind::swap_style(text_cruiser* text, void* block) {
  if (text == nullptr || text->text_attributes == nullptr) return;
  swap_text_curve_snapshot(text, static_cast<TextCurveSnapshot*>(block));
  text->text_attributes->Refresh();
  text->text_attributes->Invalidate();
}

void TextLayerKind::free_style(void* block) {
  delete static_cast<TextCurveSnapshot*>(block);
}
