#include "app/selection/NativeMaskRecords.h"

#include <algorithm>
#include <cstring>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/fileio/NativeRecordHooks.h"
#include "app/selection/LayerMasks.h"
#include "app/selection/MaskChannels.h"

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

bool read_channel_row(picture* owner, int32_t index, int32_t y, int32_t x, int32_t count,
                      uint8_t* bytes) {
  mask_channel* c = channel_at_index(owner, index);
  if (c == nullptr || bytes == nullptr || count < 0) return false;
  std::memset(bytes, 0, size_t(count));
  int32_t from = 0, n = 0;
  if (y < 0 || y >= c->height || !clip_span(x, count, c->width, &from, &n)) return true;
  return read_channel_bytes(c, int16_t(y), int16_t(from), int16_t(n), bytes + (from - x));
}

bool write_channel_row(picture* owner, int32_t index, int32_t y, int32_t x, int32_t count,
                       const uint8_t* bytes) {
  mask_channel* c = channel_at_index(owner, index);
  if (c == nullptr || bytes == nullptr || count < 0) return false;
  int32_t from = 0, n = 0;
  if (y < 0 || y >= c->height || !clip_span(x, count, c->width, &from, &n)) return true;
  return write_channel_bytes(c, int16_t(y), int16_t(from), int16_t(n), bytes + (from - x));
}

LayerMask* mask_of_layer(layer* l) {
  return l != nullptr ? static_cast<LayerMask*>(l->mask_entry) : nullptr;
}

bool layer_mask_info(layer* l, NativeLayerMaskInfo* out) {
  LayerMask* m = mask_of_layer(l);
  if (m == nullptr || out == nullptr) return false;
  out->rect = channel_origin(m);
  out->default_byte = m->default_byte;
  out->state_flag = m->state_flag;
  out->enabled = m->enabled;
  return true;
}

}  // namespace

void fill_native_mask_record_services(NativeSelectionRecordServices* s) {
  s->channel_count = [](picture* owner) {
    return owner != nullptr && owner->channels.next != nullptr ? mask_channel_count(owner) : 0;
  };
  s->channel_attributes = [](picture* owner, int32_t index, NativeChannelAttributes* out) {
    mask_channel* c = channel_at_index(owner, index);
    if (c == nullptr || out == nullptr) return false;
    out->view_masked = c->view_masked;
    out->visible = c->visible;
    out->opacity = c->opacity;
    out->colour = c->colour & 0x00FFFFFFu;
    out->name = c->name;
    return true;
  };
  s->read_channel_row = &read_channel_row;
  s->add_channel = [](canvas* document, picture* owner, const TVXStringUTF8& name) {
    return add_mask_channel(document, owner, name) != nullptr;
  };
  s->write_channel_row = &write_channel_row;
  s->set_channel_attributes = [](picture* owner, int32_t index, const NativeChannelAttributes& a) {
    mask_channel* c = channel_at_index(owner, index);
    if (c == nullptr) return false;
    c->view_masked = a.view_masked;
    c->visible = a.visible;
    c->opacity = a.opacity;
    c->colour = (c->colour & 0xFF000000u) | (a.colour & 0x00FFFFFFu);
    return true;
  };
  s->layer_mask_info = &layer_mask_info;
  s->read_layer_mask_row = [](layer* l, int32_t row, uint8_t* bytes) {
    LayerMask* m = mask_of_layer(l);
    if (m == nullptr || bytes == nullptr || row < 0 || row >= m->height) return false;
    return read_channel_bytes(m, int16_t(row), 0, m->width, bytes);
  };
  s->create_layer_mask = [](layer* l, const NativeLayerMaskInfo& info, const QDRect& also) {
    if (!create_layer_mask(l, info.rect, also, info.default_byte)) return false;
    LayerMask* m = mask_of_layer(l);
    m->state_flag = info.state_flag ? 1 : 0;
    m->enabled = info.enabled ? 1 : 0;
    return true;
  };
  s->write_layer_mask_row = [](layer* l, int32_t row, int32_t x, int32_t count,
                               const uint8_t* bytes) {
    LayerMask* m = mask_of_layer(l);
    if (m == nullptr || bytes == nullptr || row < 0 || row >= m->height || count < 0) return false;
    int32_t from = 0, n = 0;
    if (!clip_span(x, count, m->width, &from, &n)) return true;
    return write_channel_bytes(m, int16_t(row), int16_t(from), int16_t(n), bytes + (from - x));
  };
}
