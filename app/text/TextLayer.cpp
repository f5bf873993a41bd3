#include "app/text/TextLayer.h"

#include <algorithm>
#include <new>
#include <string>

#include "app/document/model/Picture.h"
#include "app/document/render/ViewDraw.h"
#include "app/document/selection/LayerSelection.h"
#include "app/services/StringTables.h"
#include "app/text/TextAttributes.h"

namespace text_layer_detail {

constexpr int16_t kLayerNameTable = 1;
constexpr int16_t kLayerNameEntry = 635;

// 16.16 to whole pixels: add one half, keep the integer part.
int32_t round_fixed(int32_t v) {
  return int32_t((int64_t(v) + 0x8000) >> 16);
}

void copy_floater_fields(const cruiser& from, cruiser* to) {
  to->kind = from.kind;
  to->nesting_depth = from.nesting_depth;
  to->selected = from.selected;
  to->expanded = from.expanded;
  to->origin_h = from.origin_h;
  to->origin_v = from.origin_v;
  to->bounds = from.bounds;
  to->flags = from.flags;
  to->name = from.name;
  to->note = from.note;
  to->url = from.url;
  to->mask_enabled = from.mask_enabled;
  to->full_composite = from.full_composite;
}

}  // namespace text_layer_detail

text_cruiser* new_text_layer(LongPoint point, canvas* picture, const void* view) {
  using namespace text_layer_detail;
  auto* layer = new (std::nothrow) text_cruiser();
  if (layer == nullptr) return nullptr;
  layer->kind = kFloaterText;
  layer->nesting_depth = 1;
  const auto h = int16_t(round_fixed(point.x));
  const auto v = int16_t(round_fixed(point.y));
  layer->origin_h = h;
  layer->origin_v = v;
  layer->bounds = QDRect{v, h, v, h};
  layer->flags = 0;
  layer->name = localized_string_or(kLayerNameTable, kLayerNameEntry, "Text");
  auto* attributes = new (std::nothrow) TextAttributes(layer, picture, view);
  if (attributes == nullptr || attributes->failed != 0) {
    delete attributes;
    release_cruiser(layer);
    return nullptr;
  }
  layer->text_attributes = attributes;
  return layer;
}

text_cruiser* duplicate_text_layer(const text_cruiser* source) {
  using namespace text_layer_detail;
  if (source == nullptr || source->kind != kFloaterText || source->text_attributes == nullptr)
    return nullptr;
  const TextAttributes* from = source->text_attributes;
  auto* copy = new (std::nothrow) text_cruiser();
  if (copy == nullptr) return nullptr;
  copy_floater_fields(*source, copy);
  copy->render_cache = nullptr;
  copy->render_cache_stale = 1;
  canvas* picture = get_current_picture();
  if (picture == nullptr) picture = from->picture;
  auto* attributes = new (std::nothrow) TextAttributes(copy, picture, from->view);
  if (attributes == nullptr || attributes->failed != 0) {
    delete attributes;
    release_cruiser(copy);
    return nullptr;
  }
  copy->text_attributes = attributes;
  const DTPoint origin = from->GetOrigin();
  bw::platform::Handle record = from->Write();
  if (record == nullptr) {
    release_cruiser(copy);
    return nullptr;
  }
  const bool ok = attributes->Read(record, false);
  bw::platform::DisposeHandle(record);
  if (!ok) {
    release_cruiser(copy);
    return nullptr;
  }
  // The record holds at most 1023 bytes of text: the whole text comes from
  // the source itself.
  attributes->SetText(from->laidOutText);
  attributes->SetOrigin(origin);
  return copy;
}

void text_layer_update_bounds(TextAttributes* attributes) {
  if (attributes == nullptr) return;
  if (attributes->layer != nullptr) set_layer_needs_render(attributes->layer, true);
  if (attributes->layer == nullptr || attributes->placement == nullptr) return;
  const DTRect edit = attributes->placement->GetEditBounds();
  if (float_rect_is_empty(edit)) return;
  const IntRect r = dt_rect_round_out(edit);
  auto clamp16 = [](int32_t v) { return int16_t(std::clamp<int32_t>(v, -32768, 32767)); };
  text_cruiser* layer = attributes->layer;
  layer->bounds =
      QDRect{clamp16(r.top - 1), clamp16(r.left - 1), clamp16(r.bottom + 1), clamp16(r.right + 1)};
  layer->origin_h = layer->bounds.left;
  layer->origin_v = layer->bounds.top;
}

bool text_layer_is_empty(const TextAttributes* attributes) {
  return attributes == nullptr || attributes->placement == nullptr ||
         attributes->placement->IsEmpty();
}

void text_layer_layout_bounds(const TextAttributes* attributes, DTRect* out) {
  empty_float_rect(out);
  if (attributes != nullptr && attributes->placement != nullptr)
    *out = attributes->placement->GetTextBounds();
}

void text_layer_shadow_bounds(const TextAttributes* attributes, DTRect* out) {
  empty_float_rect(out);
  if (attributes != nullptr && attributes->placement != nullptr)
    *out = attributes->placement->GetShadowBounds();
}

void invalidate_text_float_rect(TextAttributes* attributes, const DTRect& r) {
  if (attributes == nullptr || attributes->picture == nullptr || float_rect_is_empty(r)) return;
  const IntRect i = dt_rect_round_out(r);
  canvas* picture = attributes->picture;
  const int32_t width = picture->bounds.right - picture->bounds.left;
  const int32_t height = picture->bounds.bottom - picture->bounds.top;
  const int32_t left = std::max(i.left, 0);
  const int32_t top = std::max(i.top, 0);
  const int32_t right = std::min(i.right, width);
  const int32_t bottom = std::min(i.bottom, height);
  if (left >= right || top >= bottom) return;
  const QDRect q{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
  merge_view_update_rect(picture, &q, nullptr);
}

void invalidate_text_edit_bounds(TextAttributes* attributes) {
  if (attributes == nullptr || attributes->placement == nullptr) return;
  invalidate_text_float_rect(attributes, attributes->placement->GetEditBounds());
}

void invalidate_text_layer(TextAttributes* attributes) {
  if (attributes == nullptr || attributes->picture == nullptr || attributes->layer == nullptr)
    return;
  invalidate_layer(attributes->picture, attributes->layer);
}

void move_text_layer(text_cruiser* layer, LongPoint offset) {
  using namespace text_layer_detail;
  if (layer == nullptr || layer->text_attributes == nullptr) return;
  layer->text_attributes->MovePosition(round_fixed(offset.y), round_fixed(offset.x));
  text_layer_update_bounds(layer->text_attributes);
}

void update_text_layer_name(text_cruiser* layer) {
  if (layer == nullptr || layer->text_attributes == nullptr) return;
  TVXStringUTF8 t;
  const TVXStringUTF8& text = layer->text_attributes->laidOutText;
  for (uint32_t i = 0; i < text.Length(); ++i) {
    const char16_t c = text.CharAt(i);
    t.AppendUniChar(c == u'\r' ? u' ' : c);
  }
  const TVXStringUTF8 format = localized_string_or(1, 636, "%s");
  const std::string pattern = format.UTF8String();
  const auto f = int32_t(format.Length());
  if (int32_t(t.Length()) > 33 - f) {
    const int32_t keep = std::max(0, 29 - f);
    TVXStringUTF8 cut;
    for (int32_t i = 0; i < keep; ++i) cut.AppendUniChar(t.CharAt(uint32_t(i)));
    t = cut;
  }
  std::string name;
  const std::string value = t.UTF8String();
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern.compare(i, 2, "%s") == 0) {
      name += value;
      ++i;
    } else {
      name += pattern[i];
    }
  }
  layer->name.SetUTF8(name.c_str());
}
