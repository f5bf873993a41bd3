#include "app/document/selection/ChannelCopies.h"

#include <algorithm>
#include <new>
#include <vector>

#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/selection/ChannelScriptCommands.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/Status.h"
#include "rip/PicDB.h"

using namespace bw::scriptcore;

namespace {

// Where a channel lies in the document: its pixel (0, 0) at (top, left), and
// the byte it reads as outside its storage.
struct CopiesPlace {
  mask_channel* channel = nullptr;
  int32_t top = 0;
  int32_t left = 0;
  uint8_t outside = 0;
};

// The document position of a layer's plane pixel (0, 0), as the layer-mask
// code places its rows: its bounds less the content offset.
int32_t copies_layer_top(const layer* l) {
  return l->bounds.top - l->content_v;
}
int32_t copies_layer_left(const layer* l) {
  return l->bounds.left - l->content_h;
}

bool copies_place_of(const channel_entry* e, CopiesPlace* out) {
  if (e == nullptr || e->mask == nullptr) return false;
  switch (e->kind) {
    case kChannelMask:
      *out = CopiesPlace{static_cast<mask_channel*>(e->mask), 0, 0, 0};
      return true;
    case kChannelLayerBound2:
      if (e->owner_layer == nullptr) return false;
      *out = CopiesPlace{static_cast<mask_channel*>(e->mask), copies_layer_top(e->owner_layer),
                         copies_layer_left(e->owner_layer), 0};
      return true;
    case kChannelLayerMask: {
      auto* m = static_cast<LayerMask*>(e->mask);
      const QDRect r = channel_origin(m);
      *out = CopiesPlace{m, r.top, r.left, m->default_byte};
      return true;
    }
    default:
      return false;
  }
}

// The part of document row y, columns [x, x + n), that the place stores:
// its first column in the row and its length (0 when none).
int32_t copies_clip(const CopiesPlace& p, int32_t y, int32_t x, int32_t n, int32_t* first) {
  const int32_t cy = y - p.top;
  if (cy < 0 || cy >= p.channel->height) return 0;
  const int32_t c0 = std::max(x - p.left, 0);
  const int32_t c1 = std::min(x + n - p.left, int32_t(p.channel->width));
  *first = c0 + p.left - x;
  return std::max(c1 - c0, 0);
}

void copies_read_row(const CopiesPlace& p, int32_t y, int32_t x, int32_t n, uint8_t* bytes) {
  std::fill(bytes, bytes + n, p.outside);
  int32_t first = 0;
  const int32_t count = copies_clip(p, y, x, n, &first);
  if (count > 0)
    read_channel_bytes(p.channel, int16_t(y - p.top), int16_t(x + first - p.left), int16_t(count),
                       bytes + first);
}

void copies_write_row(const CopiesPlace& p, int32_t y, int32_t x, int32_t n, const uint8_t* bytes) {
  int32_t first = 0;
  const int32_t count = copies_clip(p, y, x, n, &first);
  if (count > 0)
    write_channel_bytes(p.channel, int16_t(y - p.top), int16_t(x + first - p.left), int16_t(count),
                        bytes + first);
}

bool copies_layer_bound(int8_t kind) {
  return kind == kChannelLayerBound || kind == kChannelLayerBound2 || kind == kChannelLayerMask;
}

QDRect copies_intersect(const QDRect& a, const QDRect& b) {
  return QDRect{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
                std::min(a.right, b.right)};
}

// Refused with nothing to tell: no channel selected, the composite, a
// destination that is the source, nothing under a layer.
Status nothing_done() {
  return Status::from_code(kVXErrUserCancelled);
}

bool copies_empty(const QDRect& r) {
  return r.bottom <= r.top || r.right <= r.left;
}

void copies_finish(canvas* document) {
  inval_picture_rect(document, QDRect{0, 0, document->height, document->width});
  rebuild_channel_list(document);
  mark_document_changed(document);
  update_document_menus();
  if (document->undo_disabled == 0) finish_undo_entry();
}

// Saves the whole of an existing destination for undo. The undo code saves
// the current entry's storage, so the destination is current while it does.
Status copies_save_destination(canvas* document, channel_entry* destination) {
  if (document->undo_disabled != 0) return Status::success();
  ChannelSelection* s = channel_state(document);
  if (s == nullptr) return nothing_done();
  channel_entry* was = s->selected;
  s->selected = destination;
  bool ok = false;
  if (destination->kind == kChannelLayerBound2 && destination->owner_layer != nullptr) {
    layer* l = destination->owner_layer;
    ok = push_floater_undo_entry(document, l, true, kRecordCopyMask,
                                 static_cast<channel_object*>(destination));
    if (ok) save_tiles_for_undo(document, l, QDRect{0, 0, l->height, l->width}, true);
  } else {
    ok = push_undo_entry_kind(document, true, kRecordCopyMask,
                              static_cast<channel_object*>(destination));
    if (ok)
      save_tiles_for_undo(document, document, QDRect{0, 0, document->height, document->width},
                          true);
  }
  s->selected = was;
  return ok ? Status::success() : Status::alert(kAlertUndoFailed);
}

}  // namespace

Status duplicate_channel(canvas* document, bool make_new, channel_entry* destination) {
  if (document == nullptr) return nothing_done();
  channel_entry* source = selected_channel_entry(document);
  if (source == nullptr || source->kind == kChannelCanvas || source == destination)
    return nothing_done();
  CopiesPlace from;
  if (!copies_place_of(source, &from)) return nothing_done();
  if (!make_new && destination == nullptr) return nothing_done();
  const QDRect whole{0, 0, document->height, document->width};
  QDRect area = whole;
  if (copies_layer_bound(source->kind)) {
    if (source->owner_layer == nullptr) return nothing_done();
    area = copies_intersect(source->owner_layer->bounds, whole);
    if (copies_empty(area)) return nothing_done();
  }
  std::vector<uint8_t> row;
  try {
    row.resize(size_t(document->width));
  } catch (const std::bad_alloc&) {
    return Status::alert(kAlertOutOfMemory);
  }
  CopiesPlace to;
  if (!make_new && !copies_place_of(destination, &to)) return nothing_done();
  if (make_new) {
    const Result<channel_entry*> added = add_recorded_mask_channel(document, kRecordCopyMask);
    if (!added.ok()) return added.status();
    destination = added.value();
    if (!copies_place_of(destination, &to)) return nothing_done();
  } else if (Status saved = copies_save_destination(document, destination); !saved.ok()) {
    return saved;
  }
  if (copies_layer_bound(source->kind)) {
    std::fill(row.begin(), row.end(), uint8_t(255));
    for (int32_t y = 0; y < document->height; ++y)
      copies_write_row(to, y, 0, document->width, row.data());
  }
  const int32_t n = area.right - area.left;
  for (int32_t y = area.top; y < area.bottom; ++y) {
    copies_read_row(from, y, area.left, n, row.data());
    copies_write_row(to, y, area.left, n, row.data());
  }
  to.channel->view_masked = from.channel->view_masked;
  to.channel->visible = from.channel->visible;
  to.channel->opacity = from.channel->opacity;
  to.channel->colour = from.channel->colour;
  record_copy_mask(document, source, make_new ? nullptr : destination);
  copies_finish(document);
  return Status::success();
}

Status duplicate_channel_from_choice(canvas* document, int16_t popup_value) {
  if (popup_value == 1) return duplicate_channel(document, true, nullptr);
  if (popup_value < 3) return nothing_done();
  channel_entry* destination = get_channel_by_index(document, popup_value - 2, false);
  if (destination == nullptr) return nothing_done();
  return duplicate_channel(document, false, destination);
}

Status copy_channel_to_layer_transparency(canvas* document) {
  if (document == nullptr) return nothing_done();
  channel_entry* source = selected_channel_entry(document);
  CopiesPlace from;
  if (source == nullptr || source->kind < kChannelMask || !copies_place_of(source, &from))
    return nothing_done();
  auto* l = dynamic_cast<layer*>(document->current_floater);
  if (l == nullptr || (l->kind != kFloaterPixel && l->kind != kFloaterWaterColour))
    return nothing_done();
  // The layer's bounds in its own pixels.
  const int32_t top = copies_layer_top(l), left = copies_layer_left(l);
  const QDRect own{0, 0, l->height, l->width};
  const QDRect rect =
      copies_intersect(QDRect{int16_t(l->bounds.top - top), int16_t(l->bounds.left - left),
                              int16_t(l->bounds.bottom - top), int16_t(l->bounds.right - left)},
                       own);
  if (copies_empty(rect)) return nothing_done();
  const int32_t n = rect.right - rect.left;
  std::vector<uint32_t> pixels;
  std::vector<uint8_t> bytes;
  try {
    pixels.resize(size_t(n));
    bytes.resize(size_t(n));
  } catch (const std::bad_alloc&) {
    return Status::alert(kAlertOutOfMemory);
  }
  if (document->undo_disabled == 0 &&
      !save_layer_rect_for_undo(document, l, &rect, false, kRecordCopyMaskToFloater))
    return Status::alert(kAlertUndoFailed);
  TilePicture* plane = l->colour_plane.GetPicture();
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    if (!GetPictureRow(plane, int16_t(y), rect.left, int16_t(n), pixels.data())) continue;
    copies_read_row(from, y + top, rect.left + left, n, bytes.data());
    for (int32_t i = 0; i < n; ++i)
      pixels[size_t(i)] = (pixels[size_t(i)] & 0xFFFFFFu) | uint32_t(bytes[size_t(i)]) << 24;
    WritePictureRow(plane, y, rect.left, n, pixels.data());
  }
  inval_picture_rect(document, l->bounds);
  record_channel_command(kRecordCopyMaskToFloater);
  mark_document_changed(document);
  update_document_menus();
  if (document->undo_disabled == 0) finish_undo_entry();
  return Status::success();
}

Result<mask_channel*> new_channel_from_selection(canvas* document) {
  if (document == nullptr || document->width <= 0) return nothing_done();
  if (mask_channel_count(document) >= kMaxMaskChannels) return Status::alert(kAlertTooManyChannels);
  std::vector<uint32_t> pixels;
  std::vector<uint8_t> bytes;
  try {
    pixels.resize(size_t(document->width));
    bytes.resize(size_t(document->width));
  } catch (const std::bad_alloc&) {
    return Status::alert(kAlertOutOfMemory);
  }
  mask_channel* c = add_mask_channel(document, document, TVXStringUTF8());
  if (c == nullptr) return Status::alert(kAlertOutOfMemory);
  if (new_channel_entry(document, nullptr, kChannelMask, c->name, c) == nullptr) {
    delete_mask_channel(document, c);
    return Status::alert(kAlertOutOfMemory);
  }
  TilePicture* plane = document->colour_plane.GetPicture();
  for (int16_t y = 0; y < document->height; ++y) {
    std::fill(pixels.begin(), pixels.end(), 0xFF000000u);  // unreadable rows: not selected
    if (plane != nullptr) GetPictureRow(plane, y, 0, document->width, pixels.data());
    for (size_t i = 0; i < pixels.size(); ++i) bytes[i] = uint8_t(255 - (pixels[i] >> 24));
    write_channel_bytes(c, y, 0, document->width, bytes.data());
  }
  rebuild_channel_list(document);
  return c;
}
