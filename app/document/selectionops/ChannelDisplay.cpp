#include "app/document/selectionops/ChannelDisplay.h"

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/selection/MaskChannels.h"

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

bool channel_entry_view(const LayerMask* handle, ChannelEntryView* out) {
  mask_channel* c = display_channel(handle);
  if (c == nullptr || out == nullptr || !c->plane.IsValid()) return false;
  out->plane = c->plane.GetPicture();
  out->visible = c->visible;
  out->applies = c->is_layer_mask ? static_cast<const LayerMask*>(c)->enabled : uint8_t(0);
  out->opacity = c->opacity;
  out->colour = c->colour;
  return true;
}

void set_channel_owner(LayerMask* handle, cruiser* owner) {
  if (mask_channel* c = display_channel(handle)) c->owner = dynamic_cast<picture*>(owner);
}

LayerMask* active_layer_mask(const cruiser* f) {
  return display_handle(get_active_layer_mask(f));
}

LayerMask* selected_display_channel(const canvas* c) {
  const ChannelSelection* s = c != nullptr ? c->channel_selection : nullptr;
  const channel_entry* e = s != nullptr ? s->selected : nullptr;
  if (e == nullptr || e->mask == nullptr) return nullptr;
  if (e->kind == kChannelLayerMask) return static_cast<LayerMask*>(e->mask);
  if (e->kind == kChannelMask || e->kind == kChannelLayerBound2)
    return display_handle(static_cast<mask_channel*>(e->mask));
  return nullptr;
}

LayerMask* next_display_channel(const picture* p, LayerMask* after) {
  if (p == nullptr) return nullptr;
  const ListLinks* head = &p->channels;
  const ListLinks* next = after != nullptr ? display_channel(after)->next : head->next;
  return next == head || next == nullptr
             ? nullptr
             : display_handle(mask_channel_of(const_cast<ListLinks*>(next)));
}

bool mask_recorded_rect(const LayerMask* handle, QDRect* out) {
  const mask_channel* c = display_channel(handle);
  if (c == nullptr || !c->is_layer_mask || out == nullptr) return false;
  *out = static_cast<const LayerMask*>(c)->layer_bounds;
  return true;
}
