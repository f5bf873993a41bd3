#include "app/selection/ChannelDisplay.h"

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"

namespace {

const LayerMask* display_visible_mask(const cruiser* f) {
  const LayerMask* m = f != nullptr ? f->mask_entry : nullptr;
  return m != nullptr && m->visible != 0 ? m : nullptr;
}

const LayerMask* display_current_layer_mask(const cruiser* f) {
  const auto* c = dynamic_cast<const canvas*>(f);
  return c != nullptr ? display_visible_mask(c->current_floater) : nullptr;
}

}  // namespace

mask_channel* get_active_layer_mask(const cruiser* f) {
  if (f == nullptr) return nullptr;
  if (const LayerMask* m = display_visible_mask(f)) return const_cast<LayerMask*>(m);
  if (const LayerMask* m = display_current_layer_mask(f)) return const_cast<LayerMask*>(m);
  const auto* p = dynamic_cast<const picture*>(f);
  if (p == nullptr || dynamic_cast<const canvas*>(f) != nullptr || f->kind != kFloaterPixel)
    return nullptr;
  for (ListLinks* l = p->channels.next; l != &p->channels; l = l->next)
    if (mask_channel_of(l)->visible != 0) return mask_channel_of(l);
  return nullptr;
}

bool picture_shows_layer_mask(const cruiser* f) {
  return display_visible_mask(f) != nullptr || display_current_layer_mask(f) != nullptr;
}

LayerMask* display_handle(mask_channel* c) {
  if (c == nullptr) return nullptr;
  if (c->is_layer_mask) return static_cast<LayerMask*>(c);
  return reinterpret_cast<LayerMask*>(static_cast<channel_object*>(c));
}

mask_channel* display_channel(const LayerMask* handle) {
  if (handle == nullptr) return nullptr;
  auto* c = const_cast<mask_channel*>(
      static_cast<const mask_channel*>(reinterpret_cast<const channel_object*>(handle)));
  return c->is_layer_mask ? static_cast<mask_channel*>(const_cast<LayerMask*>(handle)) : c;
}
