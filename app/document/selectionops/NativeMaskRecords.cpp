#include "app/document/selectionops/NativeMaskRecords.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/QzktBlock.h"

namespace {

mask_channel* channel_at_index(picture* owner, int32_t index) {
  if (owner == nullptr || index < 0 || owner->channels.next == nullptr) return nullptr;
  int32_t i = 0;
  for (ListLinks* l = owner->channels.next; l != &owner->channels; l = l->next, ++i)
    if (i == index) return mask_channel_of(l);
  return nullptr;
}

// The part of [x, x + count) inside [0, width): its first column and length.
bool clip_span(int32_t x, int32_t count, int32_t width, int32_t* from, int32_t* n) {
  *from = std::max(x, 0);
  *n = std::min(x + count, width) - *from;
  return *n > 0;
}

LayerMask* mask_of_layer(layer* l) {
  return l != nullptr ? static_cast<LayerMask*>(l->mask_entry) : nullptr;
}

}  // namespace

std::vector<uint8_t> pack_native_friskets(picture* p) {
  if (p == nullptr || list_is_empty(&p->friskets)) return {};
  std::optional<QzktBlock> block = pack_frisket_list(&p->friskets, 0, true);
  return block ? block->stored() : std::vector<uint8_t>{};
}

bool read_native_friskets(picture* p, const std::vector<uint8_t>& stored) {
  return p != nullptr &&
         read_qzkt_paths(&p->friskets, QzktBlock::from_stored(stored), true, nullptr);
}

int32_t native_channel_count(picture* owner) {
  return owner != nullptr && owner->channels.next != nullptr ? mask_channel_count(owner) : 0;
}

bool native_channel_attributes(picture* owner, int32_t index, NativeChannelAttributes* out) {
  mask_channel* c = channel_at_index(owner, index);
  if (c == nullptr || out == nullptr) return false;
  out->view_masked = c->view_masked;
  out->visible = c->visible;
  out->opacity = c->opacity;
  out->colour = c->colour & 0x00FFFFFFu;
  out->name = c->name;
  return true;
}

bool read_native_channel_row(picture* owner, int32_t index, int32_t y, int32_t x, int32_t count,
                             uint8_t* bytes) {
  mask_channel* c = channel_at_index(owner, index);
  if (c == nullptr || bytes == nullptr || count < 0) return false;
  std::memset(bytes, 0, size_t(count));
  int32_t from = 0, n = 0;
  if (y < 0 || y >= c->height || !clip_span(x, count, c->width, &from, &n)) return true;
  return read_channel_bytes(c, int16_t(y), int16_t(from), int16_t(n), bytes + (from - x));
}

bool add_native_channel(canvas* document, picture* owner, const TVXStringUTF8& name) {
  return add_mask_channel(document, owner, name) != nullptr;
}

bool write_native_channel_row(picture* owner, int32_t index, int32_t y, int32_t x, int32_t count,
                              const uint8_t* bytes) {
  mask_channel* c = channel_at_index(owner, index);
  if (c == nullptr || bytes == nullptr || count < 0) return false;
  int32_t from = 0, n = 0;
  if (y < 0 || y >= c->height || !clip_span(x, count, c->width, &from, &n)) return true;
  return write_channel_bytes(c, int16_t(y), int16_t(from), int16_t(n), bytes + (from - x));
}

bool set_native_channel_attributes(picture* owner, int32_t index,
                                   const NativeChannelAttributes& attributes) {
  mask_channel* c = channel_at_index(owner, index);
  if (c == nullptr) return false;
  c->view_masked = attributes.view_masked;
  c->visible = attributes.visible;
  c->opacity = attributes.opacity;
  c->colour = (c->colour & 0xFF000000u) | (attributes.colour & 0x00FFFFFFu);
  return true;
}

bool native_layer_mask_info(layer* l, NativeLayerMaskInfo* out) {
  LayerMask* m = mask_of_layer(l);
  if (m == nullptr || out == nullptr) return false;
  out->rect = channel_origin(m);
  out->default_byte = m->default_byte;
  out->state_flag = m->state_flag;
  out->enabled = m->enabled;
  return true;
}

bool read_native_layer_mask_row(layer* l, int32_t row, uint8_t* bytes) {
  LayerMask* m = mask_of_layer(l);
  if (m == nullptr || bytes == nullptr || row < 0 || row >= m->height) return false;
  return read_channel_bytes(m, int16_t(row), 0, m->width, bytes);
}

bool create_native_layer_mask(layer* l, const NativeLayerMaskInfo& info, const QDRect& also) {
  if (!create_layer_mask(l, info.rect, also, info.default_byte)) return false;
  LayerMask* m = mask_of_layer(l);
  m->state_flag = info.state_flag ? 1 : 0;
  m->enabled = info.enabled ? 1 : 0;
  return true;
}

bool write_native_layer_mask_row(layer* l, int32_t row, int32_t x, int32_t count,
                                 const uint8_t* bytes) {
  LayerMask* m = mask_of_layer(l);
  if (m == nullptr || bytes == nullptr || row < 0 || row >= m->height || count < 0) return false;
  int32_t from = 0, n = 0;
  if (!clip_span(x, count, m->width, &from, &n)) return true;
  return write_channel_bytes(m, int16_t(row), int16_t(from), int16_t(n), bytes + (from - x));
}
