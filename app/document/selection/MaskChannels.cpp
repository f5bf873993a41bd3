#include "app/document/selection/MaskChannels.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/LayerThumbnailCache.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/selection/ChannelScriptCommands.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "rip/PicDB.h"

using namespace bw::scriptcore;

namespace {

constexpr int16_t kChannelStrings = 400;

int16_t owner_width(const picture* p) {
  return p->width;
}

bool is_layer_bound(int8_t kind) {
  return kind == kChannelLayerBound || kind == kChannelLayerBound2 || kind == kChannelLayerMask;
}

layer* current_layer(canvas* document) {
  return dynamic_cast<layer*>(document->current_floater);
}

void invalidate_document(canvas* document) {
  inval_picture_rect(document, QDRect{0, 0, document->height, document->width});
}

bool holds_channels(const layer* l) {
  return l != nullptr && (l->kind == kFloaterPixel || l->kind == kFloaterWaterColour);
}

template <class Fn>
void for_each_entry(ChannelSelection* s, Fn fn) {
  for (ListLinks* l = s->entries.next; l != &s->entries;) {
    ListLinks* next = l->next;
    fn(channel_entry_of(l));
    l = next;
  }
}

}  // namespace

namespace {

// A mask thumbnail is keyed by its entry's address: it goes with the entry.
void delete_channel_entry(channel_entry* entry) {
  forget_thumbnail_source(entry);
  delete entry;
}

}  // namespace

ChannelSelection::ChannelSelection() {
  list_init(&entries);
}

ChannelSelection::~ChannelSelection() {
  while (!list_is_empty(&entries)) {
    ListLinks* l = entries.next;
    list_remove(l);
    delete_channel_entry(channel_entry_of(l));
  }
}

ChannelSelection* channel_state(canvas* document) {
  if (document == nullptr) return nullptr;
  if (document->channel_selection == nullptr) {
    try {
      document->channel_selection = new ChannelSelection();
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  return document->channel_selection;
}

// --- Channels ---

mask_channel* channel_from_object(void* object) {
  auto* o = static_cast<channel_object*>(object);
  if (o == nullptr) return nullptr;
  if (!o->is_entry) return static_cast<mask_channel*>(o);
  auto* e = static_cast<channel_entry*>(o);
  if (e->kind != kChannelMask && e->kind != kChannelLayerBound2) return nullptr;
  return static_cast<mask_channel*>(e->mask);
}

int32_t mask_channel_count(const picture* owner) {
  int32_t n = 0;
  if (owner == nullptr) return 0;
  for (const ListLinks* l = owner->channels.next; l != &owner->channels; l = l->next) ++n;
  return n;
}

TVXStringUTF8 make_default_channel_name(canvas* document, const picture* owner) {
  std::string name;
  if (owner != nullptr && owner != document) {
    name =
        owner->name.ToStdString() + localized_string_or(kChannelStrings, 23, " Mask").ToStdString();
  } else {
    name = localized_string_or(kChannelStrings, 14, "Mask").ToStdString();
  }
  int16_t number = 1;
  if (ChannelSelection* s = channel_state(document)) number = s->channel_number++;
  name += ' ';
  name += std::to_string(number);
  TVXStringUTF8 out;
  out.AssignUTF8(name.c_str());
  return out;
}

mask_channel* add_mask_channel(canvas* document, picture* owner, const TVXStringUTF8& name) {
  if (owner == nullptr || mask_channel_count(owner) >= kMaxMaskChannels) return nullptr;
  mask_channel* c = nullptr;
  try {
    c = new mask_channel();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  c->owner = owner;
  c->width = owner_width(owner);
  c->height = owner->height;
  c->plane.Create(owner, int16_t((c->width + 3) / 4), c->height, 0, kPixelARGB, 0, 0.0, 0.0);
  if (!c->plane.IsValid()) {
    delete c;
    return nullptr;
  }
  c->name = name.Length() > 0 ? name : make_default_channel_name(document, owner);
  list_insert_after(owner->channels.previous, c);
  return c;
}

void free_mask_channel(mask_channel* channel) {
  delete channel;
}

void delete_mask_channel(canvas* document, mask_channel* channel) {
  if (channel == nullptr) return;
  if (ChannelSelection* s = document != nullptr ? document->channel_selection : nullptr)
    if (s->cached_channel == channel) s->cached_channel = nullptr;
  list_remove(channel);
  free_mask_channel(channel);
}

// --- The channel list ---

channel_entry* new_channel_entry(canvas* document, layer* owner_layer, int8_t kind,
                                 const TVXStringUTF8& name, void* mask) {
  ChannelSelection* s = channel_state(document);
  if (s == nullptr || kind < kChannelCanvas || kind > kChannelLayerMask) return nullptr;
  channel_entry* e = nullptr;
  try {
    e = new channel_entry();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  e->kind = kind;
  e->owner_layer = owner_layer;
  e->mask = mask;
  e->name = name;
  if (e->name.Length() == 0 && (kind == kChannelMask || kind == kChannelLayerBound2)) {
    e->name = make_default_channel_name(
        document, kind == kChannelMask ? static_cast<picture*>(document) : owner_layer);
    if (mask != nullptr) static_cast<mask_channel*>(mask)->name = e->name;
  }
  ListLinks* after = s->entries.previous;  // kind 2: at the end
  if (kind == kChannelCanvas) {
    after = &s->entries;
  } else if (kind == kChannelLayerMask) {
    after = list_is_empty(&s->entries) ? &s->entries : s->entries.next;
  } else if (kind == kChannelLayerBound2 || kind == kChannelLayerBound) {
    for (ListLinks* l = s->entries.next; l != &s->entries; l = l->next)
      if (channel_entry_of(l)->kind == kChannelMask) {
        after = l->previous;
        break;
      }
  }
  list_insert_after(after, e);
  return e;
}

void remove_channel_entry(canvas* document, channel_entry* entry) {
  ChannelSelection* s = channel_state(document);
  if (s == nullptr || entry == nullptr) return;
  if (s->selected == entry) {
    ListLinks* other = entry->next != &s->entries ? entry->next : entry->previous;
    select_channel(document, other != &s->entries ? channel_entry_of(other) : nullptr);
  }
  list_remove(entry);
  delete_channel_entry(entry);
}

void free_channel_list(picture* p) {
  if (p == nullptr) return;
  if (auto* document = dynamic_cast<canvas*>(p)) {
    delete document->channel_selection;
    document->channel_selection = nullptr;
  }
  if (p->channels.next == nullptr) return;  // never set up
  while (!list_is_empty(&p->channels)) {
    ListLinks* l = p->channels.next;
    list_remove(l);
    free_mask_channel(mask_channel_of(l));
  }
}

void select_channel(canvas* document, channel_entry* entry) {
  ChannelSelection* s = channel_state(document);
  if (s == nullptr) return;
  for_each_entry(s, [](channel_entry* e) { e->selected = 0; });
  if (entry != nullptr) entry->selected = 1;
  s->selected = entry;
}

channel_entry* selected_channel_entry(canvas* document) {
  ChannelSelection* s = document != nullptr ? document->channel_selection : nullptr;
  return s != nullptr ? s->selected : nullptr;
}

void rebuild_channel_list(canvas* document) {
  ChannelSelection* s = channel_state(document);
  if (s == nullptr) return;
  int8_t kind = kChannelCanvas;
  layer* was_layer = nullptr;
  void* was_mask = nullptr;
  if (s->selected != nullptr) {
    kind = s->selected->kind;
    was_layer = s->selected->owner_layer;
    was_mask = s->selected->mask;
  }
  s->selected = nullptr;
  auto drop = [&](auto test) {
    for_each_entry(s, [&](channel_entry* e) {
      if (test(e->kind)) {
        list_remove(e);
        delete_channel_entry(e);
      }
    });
  };
  drop([](int8_t k) { return is_layer_bound(k); });
  layer* l = current_layer(document);
  if (l != nullptr && l->mask_entry != nullptr) {
    TVXStringUTF8 name;
    name.AssignUTF8((l->name.ToStdString() +
                     localized_string_or(kChannelStrings, 208, " Layer Mask").ToStdString())
                        .c_str());
    new_channel_entry(document, l, kChannelLayerMask, name, l->mask_entry);
  }
  if (holds_channels(l))
    for (ListLinks* c = l->channels.next; c != &l->channels; c = c->next)
      new_channel_entry(document, l, kChannelLayerBound2, mask_channel_of(c)->name,
                        mask_channel_of(c));
  drop([](int8_t k) { return k == kChannelMask; });
  for (ListLinks* c = document->channels.next; c != &document->channels; c = c->next)
    new_channel_entry(document, nullptr, kChannelMask, mask_channel_of(c)->name,
                      mask_channel_of(c));
  update_layer_mask_display_flags(l);
  update_mask_display_state(document);
  channel_entry* match = nullptr;
  for (ListLinks* e = s->entries.next; e != &s->entries && match == nullptr; e = e->next) {
    channel_entry* c = channel_entry_of(e);
    if (c->kind != kind) continue;
    if (kind == kChannelCanvas || (kind == kChannelLayerBound && c->owner_layer == was_layer) ||
        (kind == kChannelMask && c->mask == was_mask) ||
        ((kind == kChannelLayerBound2 || kind == kChannelLayerMask) &&
         c->owner_layer == was_layer && c->mask == was_mask))
      match = c;
  }
  if (match == nullptr && !list_is_empty(&s->entries)) match = channel_entry_of(s->entries.next);
  select_channel(document, match);
}

int32_t count_channel_entries(canvas* document) {
  ChannelSelection* s = channel_state(document);
  int32_t n = 0;
  if (s != nullptr) for_each_entry(s, [&](channel_entry*) { ++n; });
  return n;
}

channel_entry* get_channel_entry_at(canvas* document, int32_t n) {
  ChannelSelection* s = channel_state(document);
  if (s == nullptr || n < 0) return nullptr;
  for (ListLinks* l = s->entries.next; l != &s->entries; l = l->next)
    if (n-- == 0) return channel_entry_of(l);
  return nullptr;
}

channel_entry* get_channel_by_index(canvas* document, int32_t n, bool skip_layer_entries) {
  ChannelSelection* s = channel_state(document);
  if (s == nullptr || n < 1 || list_is_empty(&s->entries)) return nullptr;
  ListLinks* l = s->entries.next->next;
  if (skip_layer_entries) {
    if (l != &s->entries && channel_entry_of(l)->kind == kChannelLayerBound) l = l->next;
    if (l != &s->entries && channel_entry_of(l)->kind == kChannelLayerMask) l = l->next;
  }
  for (; l != &s->entries; l = l->next)
    if (--n == 0) return channel_entry_of(l);
  return nullptr;
}

channel_entry* find_channel_entry(canvas* document, int8_t kind, int32_t index) {
  ChannelSelection* s = channel_state(document);
  if (s == nullptr) return nullptr;
  for (ListLinks* l = s->entries.next; l != &s->entries; l = l->next) {
    if (index == 0) return channel_entry_of(l);
    if (channel_entry_of(l)->kind == kind) --index;
    if (index == 0) return channel_entry_of(l);
  }
  return nullptr;
}

int32_t channel_index_in_kind(canvas* document, const channel_entry* entry) {
  ChannelSelection* s = channel_state(document);
  if (s == nullptr || entry == nullptr) return -1;
  int32_t n = 0;
  for (ListLinks* l = s->entries.next; l != &s->entries; l = l->next) {
    if (channel_entry_of(l)->kind == entry->kind) ++n;
    if (l == entry) return n;
  }
  return -1;
}

channel_entry* entry_for_mask(canvas* document, const void* mask) {
  ChannelSelection* s = channel_state(document);
  if (s == nullptr || mask == nullptr) return nullptr;
  for (ListLinks* l = s->entries.next; l != &s->entries; l = l->next)
    if (channel_entry_of(l)->mask == mask) return channel_entry_of(l);
  return nullptr;
}

// --- Visibility ---

namespace {

// The channel whose visible byte an entry shows (kinds 2, 3 and 4).
mask_channel* shown_channel_of(const channel_entry* e) {
  if (e == nullptr || e->mask == nullptr) return nullptr;
  if (e->kind == kChannelMask || e->kind == kChannelLayerBound2)
    return static_cast<mask_channel*>(e->mask);
  if (e->kind == kChannelLayerMask) return static_cast<LayerMask*>(e->mask);
  return nullptr;
}

// The visible document channels plus the current layer's layer mask when it
// is visible.
int32_t count_visible_masks(canvas* document) {
  int32_t visible = 0;
  for (ListLinks* l = document->channels.next; l != &document->channels; l = l->next)
    if (mask_channel_of(l)->visible) ++visible;
  const layer* l = current_layer(document);
  if (l != nullptr && l->mask_entry != nullptr && l->mask_entry->visible) ++visible;
  return visible;
}

// The view reads the document's three display flags from the canvas.
void publish_display_flags(canvas* document, const ChannelSelection* s) {
  document->mask_enabled = s->masks_shown;
  document->mask_only_view = s->composite_hidden;
  document->mask_overlay_view = s->overlay;
}

}  // namespace

bool channel_entry_visible(canvas* document, const channel_entry* entry) {
  if (entry == nullptr) return false;
  if (entry->kind == kChannelCanvas) {
    ChannelSelection* s = channel_state(document);
    return s != nullptr && s->composite_hidden == 0;
  }
  const mask_channel* c = shown_channel_of(entry);
  return c != nullptr && c->visible != 0;
}

void update_layer_mask_display_flags(layer* l) {
  if (l == nullptr) return;
  bool shown = false;
  if (l->kind != kFloaterGroup && l->kind != kFloaterShape && l->kind != kFloaterText) {
    shown = l->mask_entry != nullptr && l->mask_entry->visible != 0;
    if (l->kind == kFloaterPixel)
      for (ListLinks* c = l->channels.next; c != &l->channels && !shown; c = c->next)
        shown = mask_channel_of(c)->visible != 0;
  }
  l->mask_enabled = l->mask_only_view = shown ? 1 : 0;
  l->mask_overlay_view = 0;
}

void update_mask_display_state(canvas* document) {
  ChannelSelection* s = channel_state(document);
  if (s == nullptr) return;
  const int32_t visible = count_visible_masks(document);
  if (visible == 0) {
    s->masks_shown = s->composite_hidden = s->overlay = 0;
  } else if (visible == 1) {
    s->masks_shown = 1;
    s->overlay = s->composite_hidden ? 0 : 1;
  } else {
    s->masks_shown = 1;
    s->composite_hidden = 0;
    s->overlay = 1;
  }
  publish_display_flags(document, s);
}

bool set_channel_visible(canvas* document, channel_entry* entry, bool on) {
  ChannelSelection* s = channel_state(document);
  if (s == nullptr || entry == nullptr) return false;
  const bool before = channel_entry_visible(document, entry);
  if (entry->kind == kChannelCanvas) {
    if (on) {
      s->composite_hidden = 0;
    } else {
      if (count_visible_masks(document) != 1) return false;
      s->composite_hidden = 1;
    }
  } else if (mask_channel* c = shown_channel_of(entry)) {
    c->visible = on ? 1 : 0;
    // One layer-bound entry shows at a time.
    if (on && is_layer_bound(entry->kind))
      for_each_entry(s, [&](channel_entry* e) {
        if (e != entry && is_layer_bound(e->kind))
          if (mask_channel* other = shown_channel_of(e)) other->visible = 0;
      });
    if (is_layer_bound(entry->kind)) update_layer_mask_display_flags(entry->owner_layer);
  }
  update_mask_display_state(document);
  if (before != channel_entry_visible(document, entry)) invalidate_document(document);
  return true;
}

void force_mask_display(canvas* document, bool on) {
  ChannelSelection* s = channel_state(document);
  if (s == nullptr) return;
  if (on) {
    s->saved_composite_hidden = s->composite_hidden;
    s->masks_shown = 1;
    s->composite_hidden = 1;
    s->overlay = 0;
    publish_display_flags(document, s);
  } else {
    s->composite_hidden = s->saved_composite_hidden;
    update_mask_display_state(document);
  }
}

// --- Rows and samples ---

bool read_channel_bytes(mask_channel* c, int16_t y, int16_t x, int16_t count, uint8_t* bytes) {
  if (c == nullptr || !c->plane.IsValid()) return false;
  return GetPictureRowBytes(c->plane.GetPicture(), y, x, count, bytes, false);
}

bool write_channel_bytes(mask_channel* c, int16_t y, int16_t x, int16_t count,
                         const uint8_t* bytes) {
  if (c == nullptr || !c->plane.IsValid()) return false;
  return PutPictureRowBytes(c->plane.GetPicture(), y, x, count, bytes);
}

bool read_channel_row(mask_channel* c, int16_t y, int16_t x, int16_t count, uint32_t* buffer,
                      int lane) {
  if (c == nullptr || !c->plane.IsValid() || count <= 0) return false;
  std::vector<uint8_t> bytes(static_cast<size_t>(count));
  const bool ok = read_channel_bytes(c, y, x, count, bytes.data());
  const int shift = 8 * lane;
  for (int16_t i = 0; i < count; ++i)
    buffer[i] = (buffer[i] & ~(0xFFu << shift)) | (uint32_t(bytes[size_t(i)]) << shift);
  return ok;
}

bool write_channel_row(mask_channel* c, int16_t y, int16_t x, int16_t count, const uint32_t* buffer,
                       int lane) {
  if (c == nullptr || !c->plane.IsValid() || count <= 0) return false;
  std::vector<uint8_t> bytes(static_cast<size_t>(count));
  for (int16_t i = 0; i < count; ++i) bytes[size_t(i)] = uint8_t(buffer[i] >> (8 * lane));
  return write_channel_bytes(c, y, x, count, bytes.data());
}

namespace {

int32_t wrap(int32_t v, int32_t n) {
  v %= n;
  return v < 0 ? v + n : v;
}

uint8_t channel_byte(mask_channel* c, int32_t x, int32_t y) {
  uint8_t b = 0;
  read_channel_bytes(c, int16_t(y), int16_t(x), 1, &b);
  return b;
}

}  // namespace

uint8_t get_channel_value_wrapped(const picture* p, mask_channel* c, int32_t x, int32_t y) {
  if (p == nullptr || c == nullptr || p->width <= 0 || p->height <= 0) return 0;
  const int32_t w = p->width, h = p->height;
  if (!p->wrap_on) {
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
  } else if (p->wrap_mode == 2) {
    const int32_t repeats = (y >= 0 ? y : y - h + 1) / h;
    y = wrap(y, h);
    x = wrap(x - repeats * p->wrap_shift, w);
  } else if (p->wrap_mode == 3) {
    const int32_t repeats = (x >= 0 ? x : x - w + 1) / w;
    x = wrap(x, w);
    y = wrap(y - repeats * p->wrap_shift, h);
  } else {
    x = wrap(x, w);
    y = wrap(y, h);
  }
  return channel_byte(c, x, y);
}

uint32_t sample_channel_bilinear(const picture* p, mask_channel* c, int32_t x, int32_t y) {
  if (p == nullptr || c == nullptr || p->width <= 0 || p->height <= 0) return 0;
  const int64_t max_x = (int64_t(p->width - 1) << 16) - 1;
  const int64_t max_y = (int64_t(p->height - 1) << 16) - 1;
  const int64_t sx = std::clamp<int64_t>(int64_t(x) - 0x8000, 0, std::max<int64_t>(max_x, 0));
  const int64_t sy = std::clamp<int64_t>(int64_t(y) - 0x8000, 0, std::max<int64_t>(max_y, 0));
  const int32_t x0 = int32_t(sx >> 16), y0 = int32_t(sy >> 16);
  const int32_t x1 = std::min(x0 + 1, p->width - 1), y1 = std::min(y0 + 1, p->height - 1);
  const uint32_t fx = uint32_t(sx & 0xFFFF) >> 1, fy = uint32_t(sy & 0xFFFF) >> 1;  // 15 bits
  const uint32_t a = channel_byte(c, x0, y0), b = channel_byte(c, x1, y0);
  const uint32_t d = channel_byte(c, x0, y1), e = channel_byte(c, x1, y1);
  const uint32_t top = (a * (32768 - fx) + b * fx) >> 15;
  const uint32_t bottom = (d * (32768 - fx) + e * fx) >> 15;
  const uint32_t v = (top * (32768 - fy) + bottom * fy) >> 15;
  return std::min<uint32_t>(v, 255) << 24;
}

void fill_channel_rect(mask_channel* c, const QDRect& rect) {
  if (c == nullptr) return;
  const int16_t top = std::max<int16_t>(rect.top, 0), left = std::max<int16_t>(rect.left, 0);
  const int16_t bottom = std::min(rect.bottom, c->height), right = std::min(rect.right, c->width);
  if (bottom <= top || right <= left) return;
  const std::vector<uint8_t> full(size_t(right - left), 255);
  for (int16_t y = top; y < bottom; ++y)
    write_channel_bytes(c, y, left, int16_t(right - left), full.data());
}

namespace {

// Rebuilds the channel's storage row by row into a new picture.
template <class Fn>
void rebuild_plane(mask_channel* c, Fn row_of) {
  if (c == nullptr || !c->plane.IsValid() || c->width <= 0) return;
  TilePictureRef fresh;
  fresh.CreateLike(c->owner, int16_t((c->width + 3) / 4), c->height, c->plane);
  if (!fresh.IsValid()) return;
  std::vector<uint8_t> row(size_t(c->width));
  for (int16_t y = 0; y < c->height; ++y) {
    const int16_t from = row_of(y, row.data());
    (void)from;
    PutPictureRowBytes(fresh.GetPicture(), y, 0, c->width, row.data());
  }
  c->plane = fresh;
}

}  // namespace

void flip_channel_horizontal(mask_channel* c) {
  rebuild_plane(c, [c](int16_t y, uint8_t* row) {
    read_channel_bytes(c, y, 0, c->width, row);
    std::reverse(row, row + c->width);
    return y;
  });
}

void flip_channel_vertical(mask_channel* c) {
  rebuild_plane(c, [c](int16_t y, uint8_t* row) {
    read_channel_bytes(c, int16_t(c->height - 1 - y), 0, c->width, row);
    return y;
  });
}

// --- Commands ---

Result<channel_entry*> add_recorded_mask_channel(canvas* document, int16_t command_id) {
  if (mask_channel_count(document) >= kMaxMaskChannels) return Status::alert(kAlertTooManyChannels);
  mask_channel* c = add_mask_channel(document, document, TVXStringUTF8());
  if (c == nullptr) return Status::alert(kAlertOutOfMemory);
  channel_entry* e = new_channel_entry(document, nullptr, kChannelMask, c->name, c);
  if (e == nullptr) {
    delete_mask_channel(document, c);
    return Status::alert(kAlertOutOfMemory);
  }
  if (document->undo_disabled == 0) {
    if (!push_undo_entry(document, kUndoChannelAdded, command_id, false)) {
      remove_channel_entry(document, e);
      delete_mask_channel(document, c);
      return Status::alert(kAlertUndoFailed);
    }
    if (undo_stack_entry* u = top_undo_entry(document))
      u->channel_place = static_cast<channel_object*>(c);
  }
  return e;
}

mask_channel* new_mask_channel_command(canvas* document) {
  if (document == nullptr) return nullptr;
  const Result<channel_entry*> added = add_recorded_mask_channel(document, kRecordNewMask);
  if (!added.ok()) {
    report_failure(added.status());
    return nullptr;
  }
  channel_entry* e = added.value();
  auto* c = static_cast<mask_channel*>(e->mask);
  invalidate_document(document);
  select_channel(document, e);
  set_channel_visible(document, e, true);
  rebuild_channel_list(document);
  record_channel_entry_command(document, kRecordNewMask, selected_channel_entry(document));
  mark_document_changed(document);
  update_document_menus();
  if (document->undo_disabled == 0) finish_undo_entry();
  return c;
}

bool delete_channel(canvas* document, channel_entry* entry) {
  if (document == nullptr || entry == nullptr) return false;
  if (entry->kind != kChannelMask && entry->kind != kChannelLayerBound2) return false;
  auto* c = static_cast<mask_channel*>(entry->mask);
  if (c == nullptr) return false;
  if (document->undo_disabled == 0 &&
      !push_undo_entry(document, kUndoChannelRemoved, kRecordDeleteMask, false)) {
    show_document_alert(kAlertUndoFailed);
    return false;
  }
  record_channel_entry_command(document, kRecordDeleteMask, entry);
  ChannelSelection* s = channel_state(document);
  if (s != nullptr && s->cached_channel == c) s->cached_channel = nullptr;
  ListLinks* before = c->previous;
  list_remove(c);
  if (undo_stack_entry* u = document->undo_disabled == 0 ? top_undo_entry(document) : nullptr) {
    u->channel_place = before;
    u->held_channel = static_cast<channel_object*>(c);
  } else {
    free_mask_channel(c);
  }
  remove_channel_entry(document, entry);
  invalidate_document(document);
  update_mask_display_state(document);
  rebuild_channel_list(document);
  mark_document_changed(document);
  update_document_menus();
  if (document->undo_disabled == 0) finish_undo_entry();
  return true;
}

// --- The current channel entry ---

void rebuild_channel_list() {
  rebuild_channel_list(get_current_picture());
}

bool new_first_channel(canvas* c, const TVXStringUTF8& name) {
  channel_entry* e = new_channel_entry(c, nullptr, kChannelCanvas, name, nullptr);
  if (e != nullptr) select_channel(c, e);
  return e != nullptr;
}

int16_t current_channel_kind(canvas* document) {
  const channel_entry* e = selected_channel_entry(document);
  return e != nullptr ? e->kind : int16_t(kChannelCanvas);
}

int16_t current_channel_kind() {
  return current_channel_kind(get_current_picture());
}

int16_t current_channel_entry_kind(bool* hidden) {
  canvas* document = get_current_picture();
  channel_entry* e = selected_channel_entry(document);
  if (hidden != nullptr) *hidden = e != nullptr && !channel_entry_visible(document, e);
  return e != nullptr ? e->kind : int16_t(kChannelCanvas);
}

channel_object* current_channel_object(canvas* document) {
  return selected_channel_entry(document);
}

TilePicture* current_channel_plane(canvas* front) {
  return channel_entry_plane(selected_channel_entry(front));
}

uint32_t current_channel_value_wrapped(picture* l, int16_t x, int16_t y) {
  channel_entry* e = selected_channel_entry(get_current_picture());
  if (e == nullptr || e->mask == nullptr || l == nullptr) return 0;
  if (e->kind == kChannelLayerMask)
    return uint32_t(layer_mask_value(static_cast<LayerMask*>(e->mask), x + l->bounds.left,
                                     y + l->bounds.top))
           << 24;
  if (e->kind != kChannelMask && e->kind != kChannelLayerBound2) return 0;
  return uint32_t(get_channel_value_wrapped(l, static_cast<mask_channel*>(e->mask), x, y)) << 24;
}

void clear_current_channel(canvas* document, const QDRect& rect) {
  channel_entry* e = selected_channel_entry(document);
  if (e == nullptr || e->mask == nullptr) return;
  if (e->kind == kChannelLayerMask) {
    auto* m = static_cast<LayerMask*>(e->mask);
    const QDRect o = channel_origin(m);
    fill_channel_rect(m, QDRect{int16_t(rect.top - o.top), int16_t(rect.left - o.left),
                                int16_t(rect.bottom - o.top), int16_t(rect.right - o.left)});
  } else if (e->kind == kChannelMask || e->kind == kChannelLayerBound2) {
    fill_channel_rect(static_cast<mask_channel*>(e->mask), rect);
  }
  inval_picture_rect(document, rect);
}

// --- Channels and entries held as channel_object pointers ---

int8_t channel_entry_kind(const void* object) {
  auto* c = static_cast<const channel_object*>(object);
  return c != nullptr && c->is_entry ? static_cast<const channel_entry*>(c)->kind : int8_t(0);
}

TilePicture* channel_entry_plane(const void* object) {
  auto* c = static_cast<const channel_object*>(object);
  if (c == nullptr || !c->is_entry) return nullptr;
  auto* e = static_cast<const channel_entry*>(c);
  if (e->mask == nullptr) return nullptr;
  if (e->kind == kChannelLayerMask) return static_cast<LayerMask*>(e->mask)->plane.GetPicture();
  if (e->kind == kChannelMask || e->kind == kChannelLayerBound2)
    return static_cast<mask_channel*>(e->mask)->plane.GetPicture();
  return nullptr;
}

int8_t channel_object_kind(void* object) {
  auto* c = static_cast<channel_object*>(object);
  if (c == nullptr) return -1;
  if (c->is_entry) return static_cast<channel_entry*>(c)->kind;
  const mask_channel* m = static_cast<mask_channel*>(c);
  return m->owner != nullptr && dynamic_cast<const canvas*>(m->owner) == nullptr
             ? kChannelLayerBound2
             : kChannelMask;
}

TilePictureRef* channel_object_picture(void* object) {
  mask_channel* c = channel_from_object(object);
  return c != nullptr ? &c->plane : nullptr;
}

picture* channel_object_layer(void* object) {
  auto* c = static_cast<channel_object*>(object);
  if (c == nullptr) return nullptr;
  if (c->is_entry) return static_cast<channel_entry*>(c)->owner_layer;
  return static_cast<mask_channel*>(c)->owner;
}

LongPoint channel_object_origin(void* object) {
  auto* c = static_cast<channel_object*>(object);
  if (c == nullptr || !c->is_entry) return LongPoint{0, 0};
  auto* e = static_cast<channel_entry*>(c);
  if (e->kind != kChannelLayerMask) return LongPoint{0, 0};
  const QDRect r = channel_origin(static_cast<LayerMask*>(e->mask));
  return LongPoint{r.left, r.top};
}

channel_object* canvas_channel_at(canvas* document, int32_t index) {
  if (document == nullptr || index < 0) return nullptr;
  for (ListLinks* l = document->channels.next; l != &document->channels; l = l->next)
    if (index-- == 0) return mask_channel_of(l);
  return nullptr;
}

ListLinks* unlink_channel_object(void* channel) {
  mask_channel* c = channel_from_object(channel);
  if (c == nullptr) return nullptr;
  ListLinks* before = c->previous;
  list_remove(c);
  return before;
}

void link_channel_object_after(void* before, void* channel) {
  mask_channel* c = channel_from_object(channel);
  if (c != nullptr && before != nullptr) list_insert_after(static_cast<ListLinks*>(before), c);
}

TilePicture* mask_channel_plane(picture* p) {
  if (p == nullptr || p->channels.next == nullptr || list_is_empty(&p->channels)) return nullptr;
  return mask_channel_of(p->channels.next)->plane.GetPicture();
}
