#include "app/document/selection/SelectionChannels.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/FrisketWalks.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/InterfaceState.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"

using namespace bw::scriptcore;

namespace {

constexpr int32_t kChannelsMaskListSource = 222;
// Swap kinds of the recording writer: raw bytes and 16-bit values.
constexpr int16_t kChannelsFieldRaw = 0;
constexpr int16_t kChannelsFieldInt16 = 1;

inline uint8_t channels_top_byte(uint32_t p) {
  return uint8_t(p >> 24);
}
inline void channels_set_top(uint32_t* p, uint32_t s) {
  *p = (*p & 0x00FFFFFFu) | (s << 24);
}

// Walks the area, handing each channel byte and the pixel's top byte to f,
// which answers the new value of one of them.
template <class Fn>
void channels_each_pair(uint8_t* channel, uint32_t* pixels, const QDRect& area, Fn f) {
  for (int32_t y = area.top; y < area.bottom; ++y) {
    uint8_t* m = channel + size_t(y) * kTileByteRow;
    uint32_t* p = pixels + size_t(y) * kTileSize;
    for (int32_t x = area.left; x < area.right; ++x) f(&m[x], &p[x]);
  }
}

// A load kernel over the channel amount c (M, or 255 - M for view_masked 1),
// one loop per byte sense.
template <class Op>
void channels_load_with(uint8_t* channel, uint32_t* pixels, const QDRect& area, uint8_t v, Op op) {
  if (v == 0) {
    channels_each_pair(channel, pixels, area, [&](uint8_t* m, uint32_t* p) {
      channels_set_top(p, op(uint32_t(channels_top_byte(*p)), uint32_t(*m)));
    });
  } else {
    channels_each_pair(channel, pixels, area, [&](uint8_t* m, uint32_t* p) {
      channels_set_top(p, op(uint32_t(channels_top_byte(*p)), 255u - *m));
    });
  }
}

// A save kernel: op0 for view_masked 0, op1 for 1, each given (M, 255 - S).
template <class Op0, class Op1>
void channels_save_with(uint8_t* channel, uint32_t* pixels, const QDRect& area, uint8_t v, Op0 op0,
                        Op1 op1) {
  if (v == 0) {
    channels_each_pair(channel, pixels, area, [&](uint8_t* m, uint32_t* p) {
      *m = uint8_t(op0(uint32_t(*m), 255u - channels_top_byte(*p)));
    });
  } else {
    channels_each_pair(channel, pixels, area, [&](uint8_t* m, uint32_t* p) {
      *m = uint8_t(op1(uint32_t(*m), 255u - channels_top_byte(*p)));
    });
  }
}

bool channels_pixel_layer(const layer* l) {
  return l != nullptr && (l->kind == kFloaterPixel || l->kind == kFloaterWaterColour);
}

layer* channels_current_layer(canvas* document) {
  return dynamic_cast<layer*>(document->current_floater);
}

QDRect channels_whole(const picture* p) {
  return QDRect{0, 0, p->height, p->width};
}

int16_t channels_clamp16(int32_t v) {
  return int16_t(std::clamp<int32_t>(v, -32768, 32767));
}

// A command refused or stopped with nothing to tell the user (no document,
// an entry or operation the command does not take, a cancel).
Status nothing_done() {
  return Status::from_code(kVXErrUserCancelled);
}

// What a load does to the document's selection state before the bytes
// change: undo of the whole canvas and the selection, the marquee hidden,
// the friskets freed (with replace the selection too).
Status begin_document_load(canvas* document, int16_t operation) {
  if (document->undo_disabled == 0 &&
      !save_rect_and_selection_for_undo(document, channels_whole(document), kRecordLoadSelection))
    return Status::alert(kAlertUndoFailed);
  if (document->edit_area != nullptr) set_marquee_visible(document->edit_area, false);
  document->selection_in_pixels = 0;
  if (operation == kCombineReplace)
    clear_marquee_and_friskets(document);
  else
    clear_document_shapes(document);
  return Status::success();
}

void end_document_load(canvas* document) {
  document->marquee_shown = 0;
  update_marquee_bounds(document, nullptr);
  document->selection_active = 1;
  apply_frisket_draw_mode(document, 2);
  if (channel_entry* composite = get_channel_entry_at(document, 0))
    select_channel(document, composite);
  inval_picture_rect(document, channels_whole(document));
  mark_document_changed(document);
  if (document->undo_disabled == 0) finish_undo_entry();
}

// Combines one document row of channel bytes (canvas sense: view_masked 1)
// into the canvas's selection bytes.
bool combine_row_into_selection(canvas* document, int16_t y, uint8_t* bytes,
                                std::vector<uint32_t>* pixels, SelectionKernel kernel) {
  TilePicture* plane = colour_plane_of(document);
  if (plane == nullptr || !GetPictureRow(plane, y, 0, document->width, pixels->data()))
    return false;
  kernel(bytes, pixels->data(), QDRect{0, 0, 1, document->width}, 1);
  return PutPictureRowTopByte(plane, y, 0, document->width, pixels->data());
}

// A layer mask's bytes for one document row (its default byte outside it).
void layer_mask_row(LayerMask* mask, int32_t y, int32_t width, uint8_t* out) {
  const QDRect r = channel_origin(mask);
  std::fill(out, out + width, mask->default_byte);
  if (y < r.top || y >= r.bottom) return;
  const int32_t left = std::max<int32_t>(r.left, 0);
  const int32_t right = std::min<int32_t>(r.right, width);
  if (right <= left) return;
  read_channel_bytes(mask, int16_t(y - r.top), int16_t(left - r.left), int16_t(right - left),
                     out + left);
}

// Loads document rows of canvas-sense bytes made by `row_of` with the
// operation's kernel; alert 11 when the rows cannot be had.
template <class RowOf>
Status load_document_rows(canvas* document, int16_t operation, RowOf row_of) {
  SelectionKernel kernel = load_kernel(operation);
  if (kernel == nullptr || colour_plane_of(document) == nullptr) return nothing_done();
  std::vector<uint32_t> pixels;
  std::vector<uint8_t> bytes;
  try {
    pixels.resize(size_t(std::max<int16_t>(document->width, 1)));
    bytes.resize(pixels.size());
  } catch (const std::bad_alloc&) {
    return Status::alert(kAlertOutOfMemory);
  }
  if (Status begun = begin_document_load(document, operation); !begun.ok()) return begun;
  for (int16_t y = 0; y < document->height; ++y) {
    row_of(y, bytes.data());
    if (!combine_row_into_selection(document, y, bytes.data(), &pixels, kernel)) break;
  }
  end_document_load(document);
  return Status::success();
}

// The save kernel over one layer mask: mask row y reads the canvas at the
// mask's document position; document positions beyond the canvas count as
// not selected.
Status save_selection_into_layer_mask(canvas* document, LayerMask* mask, SelectionKernel kernel) {
  TilePicture* plane = colour_plane_of(document);
  if (plane == nullptr || mask->width <= 0) return nothing_done();
  const QDRect r = channel_origin(mask);
  std::vector<uint32_t> pixels;
  std::vector<uint8_t> bytes;
  try {
    pixels.resize(size_t(mask->width));
    bytes.resize(size_t(mask->width));
  } catch (const std::bad_alloc&) {
    return Status::alert(kAlertOutOfMemory);
  }
  const int32_t left = std::max<int32_t>(r.left, 0);
  const int32_t right = std::min<int32_t>(int32_t(r.left) + mask->width, document->width);
  for (int32_t y = 0; y < mask->height; ++y) {
    const int32_t dy = y + r.top;
    std::fill(pixels.begin(), pixels.end(), 0xFF000000u);
    if (dy >= 0 && dy < document->height && right > left)
      GetPictureRow(plane, int16_t(dy), int16_t(left), int16_t(right - left),
                    pixels.data() + (left - r.left));
    if (!read_channel_bytes(mask, int16_t(y), 0, mask->width, bytes.data())) return nothing_done();
    kernel(bytes.data(), pixels.data(), QDRect{0, 0, 1, mask->width}, mask->view_masked);
    if (!write_channel_bytes(mask, int16_t(y), 0, mask->width, bytes.data())) return nothing_done();
  }
  return Status::success();
}

}  // namespace

// --- Kernels ---

void load_combine_replace(uint8_t* channel, uint32_t* pixels, const QDRect& area, uint8_t v) {
  channels_load_with(channel, pixels, area, v, [](uint32_t, uint32_t c) { return 255u - c; });
}

void load_combine_add(uint8_t* channel, uint32_t* pixels, const QDRect& area, uint8_t v) {
  channels_load_with(channel, pixels, area, v,
                     [](uint32_t s, uint32_t c) { return s <= c ? 0u : s - c; });
}

void load_combine_subtract(uint8_t* channel, uint32_t* pixels, const QDRect& area, uint8_t v) {
  channels_load_with(channel, pixels, area, v,
                     [](uint32_t s, uint32_t c) { return std::min(s + c, 255u); });
}

void load_combine_intersect(uint8_t* channel, uint32_t* pixels, const QDRect& area, uint8_t v) {
  channels_load_with(channel, pixels, area, v,
                     [](uint32_t s, uint32_t c) { return 255u - (c * (255u - s) + 127u) / 255u; });
}

void save_combine_replace(uint8_t* channel, uint32_t* pixels, const QDRect& area, uint8_t v) {
  channels_save_with(
      channel, pixels, area, v, [](uint32_t, uint32_t a) { return a; },
      [](uint32_t, uint32_t a) { return 255u - a; });
}

void save_combine_add(uint8_t* channel, uint32_t* pixels, const QDRect& area, uint8_t v) {
  channels_save_with(
      channel, pixels, area, v, [](uint32_t m, uint32_t a) { return std::max(m, a); },
      [](uint32_t m, uint32_t a) { return m > a ? m - a : 0u; });
}

void save_combine_subtract(uint8_t* channel, uint32_t* pixels, const QDRect& area, uint8_t v) {
  channels_save_with(
      channel, pixels, area, v, [](uint32_t m, uint32_t a) { return m >= a ? m - a : 0u; },
      [](uint32_t m, uint32_t a) { return std::min(m + a, 255u); });
}

void save_combine_intersect(uint8_t* channel, uint32_t* pixels, const QDRect& area, uint8_t v) {
  channels_save_with(
      channel, pixels, area, v, [](uint32_t m, uint32_t a) { return (a * m + 127u) / 255u; },
      [](uint32_t m, uint32_t a) { return 255u - (a * (255u - m) + 127u) / 255u; });
}

SelectionKernel load_kernel(int16_t operation) {
  static constexpr SelectionKernel kLoad[4] = {&load_combine_replace, &load_combine_add,
                                               &load_combine_subtract, &load_combine_intersect};
  return operation >= 0 && operation < 4 ? kLoad[operation] : nullptr;
}

SelectionKernel save_kernel(int16_t operation) {
  static constexpr SelectionKernel kSave[4] = {&save_combine_replace, &save_combine_add,
                                               &save_combine_subtract, &save_combine_intersect};
  return operation >= 0 && operation < 4 ? kSave[operation] : nullptr;
}

// --- Tile loops ---

namespace {

// The shared walk: picture tile (t, r) with channel tile (t / 4, r), the
// channel tile pinned while the picture tile is fetched so that it cannot be
// evicted in between.
bool channels_walk_tiles(picture* p, mask_channel* channel, const QDRect& rect,
                         SelectionKernel kernel, bool into_selection) {
  TilePicture* plane = colour_plane_of(p);
  if (plane == nullptr || kernel == nullptr || channel == nullptr || !channel->plane.IsValid())
    return false;
  TilePicture* bytes = channel->plane.GetPicture();
  const QDRect r = qd_rect_intersect(rect, channels_whole(p));
  if (qd_rect_empty(r)) return true;
  for (int32_t row = r.top / kTileSize; row * kTileSize < r.bottom; ++row) {
    for (int32_t col = r.left / kTileSize; col * kTileSize < r.right; ++col) {
      Tile* mt = GetPictureTile(bytes, int16_t(row), int16_t(col / 4), !into_selection, nullptr);
      if (mt == nullptr) return false;
      Tile* pt = GetPictureTile(plane, int16_t(row), int16_t(col), into_selection, mt);
      if (pt == nullptr) {
        UnlockTile(mt);
        return false;
      }
      const int32_t x0 = col * kTileSize, y0 = row * kTileSize;
      const QDRect area{int16_t(std::max<int32_t>(r.top - y0, 0)),
                        int16_t(std::max<int32_t>(r.left - x0, 0)),
                        int16_t(std::min<int32_t>(r.bottom - y0, kTileSize)),
                        int16_t(std::min<int32_t>(r.right - x0, kTileSize))};
      auto* m = reinterpret_cast<uint8_t*>(GetTilePixels(mt)) + size_t(col % 4) * kTileSize;
      kernel(m, GetTilePixels(pt), area, channel->view_masked != 0 ? 1 : 0);
      UnlockTile(pt);
      UnlockTile(mt);
    }
  }
  return true;
}

}  // namespace

bool combine_channel_into_selection(picture* target, mask_channel* channel, const QDRect& rect,
                                    int16_t operation) {
  if (target == nullptr || rect.top != 0 || rect.left != 0 || rect.bottom != target->height ||
      rect.right != target->width)
    return false;
  return channels_walk_tiles(target, channel, rect, load_kernel(operation), true);
}

bool combine_selection_into_channel(picture* source, mask_channel* channel, const QDRect& rect,
                                    int16_t operation) {
  if (source == nullptr) return false;
  return channels_walk_tiles(source, channel, rect, save_kernel(operation), false);
}

// --- Loading ---

Status load_selection_from_channel(canvas* document, channel_entry* entry, int16_t operation) {
  if (document == nullptr || entry == nullptr || entry->mask == nullptr ||
      load_kernel(operation) == nullptr)
    return nothing_done();
  if (entry->kind == kChannelMask) {
    auto* c = static_cast<mask_channel*>(entry->mask);
    if (colour_plane_of(document) == nullptr) return nothing_done();
    if (Status begun = begin_document_load(document, operation); !begun.ok()) return begun;
    combine_channel_into_selection(document, c, channels_whole(document), operation);
    end_document_load(document);
  } else if (entry->kind == kChannelLayerMask) {
    // Combined like any channel, so that add, subtract and intersect keep
    // their meaning for a layer mask too.
    auto* m = static_cast<LayerMask*>(entry->mask);
    const int32_t width = document->width;
    if (Status loaded =
            load_document_rows(document, operation,
                               [&](int16_t y, uint8_t* row) { layer_mask_row(m, y, width, row); });
        !loaded.ok())
      return loaded;
  } else if (entry->kind == kChannelLayerBound2) {
    layer* l = channels_current_layer(document);
    if (!channels_pixel_layer(l) || entry->owner_layer != l) return nothing_done();
    combine_channel_into_selection(l, static_cast<mask_channel*>(entry->mask), channels_whole(l),
                                   operation);
    inval_picture_rect(document, l->bounds);
  } else {
    return nothing_done();
  }
  record_load_selection(document, entry, operation);
  return Status::success();
}

Status load_selection_from_layer_transparency(canvas* document, layer* l, int16_t operation) {
  layer* one[] = {l};
  return load_selection_from_layers_transparency(document, one, operation);
}

Status load_selection_from_layers_transparency(canvas* document, std::span<layer* const> layers,
                                               int16_t operation) {
  if (document == nullptr || layers.empty() || load_kernel(operation) == nullptr)
    return nothing_done();
  struct Source {
    TilePicture* plane;
    int32_t top, left;
    QDRect covered;
  };
  std::vector<Source> sources;
  int32_t widest = 0;
  for (layer* l : layers) {
    TilePicture* lp = l != nullptr ? colour_plane_of(l) : nullptr;
    if (lp == nullptr) continue;
    const QDRect covered = qd_rect_intersect(l->bounds, channels_whole(document));
    if (qd_rect_empty(covered)) continue;
    sources.push_back({lp, l->bounds.top - l->content_v, l->bounds.left - l->content_h, covered});
    widest = std::max<int32_t>(widest, covered.right - covered.left);
  }
  if (sources.empty()) return nothing_done();
  std::vector<uint32_t> layer_row;
  try {
    layer_row.resize(size_t(widest));
  } catch (const std::bad_alloc&) {
    return Status::alert(kAlertOutOfMemory);
  }
  // Several layers make one channel, their union (the smaller byte is the
  // more opaque), combined once: intersecting with each in turn would keep
  // only where they all overlap.
  Status loaded = load_document_rows(document, operation, [&](int16_t y, uint8_t* row) {
    std::fill(row, row + document->width, uint8_t(255));
    for (const Source& s : sources) {
      if (y < s.covered.top || y >= s.covered.bottom) continue;
      const int16_t n = int16_t(s.covered.right - s.covered.left);
      if (!ReadPictureRowClipped(s.plane, channels_clamp16(y - s.top),
                                 channels_clamp16(s.covered.left - s.left), n, layer_row.data()))
        continue;
      for (int16_t i = 0; i < n; ++i) {
        uint8_t& b = row[s.covered.left + i];
        b = std::min(b, channels_top_byte(layer_row[size_t(i)]));
      }
    }
  });
  if (loaded.ok()) record_load_selection_from_layer(operation);
  return loaded;
}

Status load_layer_mask_as_selection(canvas* document) {
  if (document == nullptr) return nothing_done();
  layer* l = channels_current_layer(document);
  if (l == nullptr || l->mask_entry == nullptr) return nothing_done();
  rebuild_channel_list(document);
  return load_selection_from_channel(document, entry_for_mask(document, l->mask_entry),
                                     kCombineReplace);
}

// --- Saving ---

Status save_selection_to_channel(canvas* document, channel_entry* entry, int16_t operation,
                                 const char* name) {
  if (document == nullptr || colour_plane_of(document) == nullptr) return nothing_done();
  const bool named = name != nullptr && name[0] != '\0';
  if (entry == nullptr) {
    // A new channel takes the selection as it is.
    operation = kCombineReplace;
    if (mask_channel_count(document) >= kMaxMaskChannels)
      return Status::alert(kAlertTooManyChannels);
    TVXStringUTF8 n;
    if (named) n.AssignUTF8(name);
    mask_channel* c = add_mask_channel(document, document, n);
    if (c == nullptr) return Status::alert(kAlertOutOfMemory);
    channel_entry* e = new_channel_entry(document, nullptr, kChannelMask, c->name, c);
    if (e == nullptr) {
      delete_mask_channel(document, c);
      return Status::alert(kAlertOutOfMemory);
    }
    if (document->undo_disabled == 0) {
      if (!push_undo_entry(document, kUndoChannelAdded, kRecordNewMask, false)) {
        remove_channel_entry(document, e);
        delete_mask_channel(document, c);
        return Status::alert(kAlertUndoFailed);
      }
      if (undo_stack_entry* u = top_undo_entry(document))
        u->channel_place = static_cast<channel_object*>(c);
    }
    combine_selection_into_channel(document, c, channels_whole(document), operation);
    rebuild_channel_list(document);
    notify_data_source_flag(kChannelsMaskListSource, false);
    record_save_selection(kChannelMask, 0, operation, named ? name : nullptr);
    mark_document_changed(document);
    if (document->undo_disabled == 0) finish_undo_entry();
    return Status::success();
  }
  SelectionKernel kernel = save_kernel(operation);
  if (entry->mask == nullptr || kernel == nullptr) return nothing_done();
  if (entry->kind != kChannelMask && entry->kind != kChannelLayerBound2 &&
      entry->kind != kChannelLayerMask)
    return nothing_done();
  if (entry->kind == kChannelLayerBound2 && !channels_pixel_layer(entry->owner_layer))
    return nothing_done();
  if (document->undo_disabled == 0) {
    if (!push_undo_entry_kind(document, true, kRecordSaveSelection, entry))
      return Status::alert(kAlertUndoFailed);
    save_tiles_for_undo(document, document, channels_whole(document), true);
    if (user_cancelled()) {
      discard_undo_entry(GetCurrentUndoRecord(document));
      return nothing_done();
    }
  }
  Status saved;
  const int16_t index = int16_t(channel_index_in_kind(document, entry));
  if (entry->kind == kChannelMask) {
    combine_selection_into_channel(document, static_cast<mask_channel*>(entry->mask),
                                   channels_whole(document), operation);
  } else if (entry->kind == kChannelLayerBound2) {
    layer* l = entry->owner_layer;
    combine_selection_into_channel(l, static_cast<mask_channel*>(entry->mask), channels_whole(l),
                                   operation);
  } else {
    // A layer mask keeps its own rectangle: each mask byte takes the
    // selection at its document position.
    // What it wrote before it failed stays, undoably; the script records
    // only a save that was done (the failure used to count as one).
    saved = save_selection_into_layer_mask(document, static_cast<LayerMask*>(entry->mask), kernel);
  }
  if (channel_entry_visible(document, entry))
    inval_picture_rect(document, channels_whole(document));
  notify_data_source_flag(kChannelsMaskListSource, false);
  if (saved.ok()) record_save_selection(entry->kind, index, operation, named ? name : nullptr);
  mark_document_changed(document);
  if (document->undo_disabled == 0) finish_undo_entry();
  return saved;
}

// --- Records ---

void record_load_selection(canvas* document, const channel_entry* entry, int16_t operation) {
  auto write = document_script_services().write_script_field;
  if (write == nullptr || entry == nullptr) return;
  const int32_t index = channel_index_in_kind(document, entry);
  if (index < 0) return;
  write_script_record_header(kRecordLoadSelection, 0, 14);
  const int16_t fields[3] = {int16_t(entry->kind), int16_t(index), operation};
  write(fields, 6, kChannelsFieldInt16);
}

void record_load_selection_from_layer(int16_t operation) {
  auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  write_script_record_header(kRecordLoadSelectionFromLayer, 0, 10);
  write(&operation, 2, kChannelsFieldInt16);
}

void record_save_selection(int16_t kind, int16_t index, int16_t operation, const char* name) {
  auto write = document_script_services().write_script_field;
  if (write == nullptr || index < 0) return;
  const size_t length = name != nullptr ? std::min<size_t>(std::strlen(name), 255) : 0;
  const bool named = length > 0;
  // A length byte and the bytes, padded to an even size.
  const int32_t string_bytes = named ? int32_t((length + 2) & ~size_t(1)) : 0;
  write_script_record_header(kRecordSaveSelection, 0, 16 + string_bytes);
  const int16_t fields[4] = {kind, index, operation, int16_t(named ? 1 : 0)};
  write(fields, 8, kChannelsFieldInt16);
  if (!named) return;
  std::vector<uint8_t> s(size_t(string_bytes), 0);
  s[0] = uint8_t(length);
  std::memcpy(s.data() + 1, name, length);
  write(s.data(), string_bytes, kChannelsFieldRaw);
}

// --- The dialogs ---

namespace {

constexpr int16_t kLoadSelectionDialog = 157;
constexpr int16_t kSaveSelectionToChannelDialog = 525;
constexpr int16_t kChannelStringTable = 400;
constexpr int16_t kChannelPopupItem = 4;
constexpr int16_t kFirstOperationItem = 5;
constexpr int16_t kNameItem = 11;
constexpr size_t kLongestChannelName = 31;

bool channels_offered(const channel_entry* e) {
  return e->kind == kChannelLayerMask || e->kind == kChannelLayerBound2 || e->kind == kChannelMask;
}

// The offered entries with their list positions (for get_channel_by_index).
std::vector<std::pair<channel_entry*, int32_t>> channels_choices(canvas* document) {
  std::vector<std::pair<channel_entry*, int32_t>> out;
  for (int32_t i = 0; channel_entry* e = get_channel_entry_at(document, i); ++i)
    if (channels_offered(e)) out.emplace_back(e, i);
  return out;
}

void channels_add_operations(bw::platform::ModalDialog* d) {
  using bw::platform::DialogItemKind;
  for (int16_t i = 0; i < 4; ++i)
    d->items.push_back({int16_t(kFirstOperationItem + i), DialogItemKind::kCheckBox, "", i == 0});
}

int16_t channels_chosen_operation(const bw::platform::ModalDialog& d) {
  for (int16_t i = 0; i < 4; ++i)
    if (const auto* item = d.Find(int16_t(kFirstOperationItem + i)); item && item->checked)
      return i;
  return kCombineReplace;
}

size_t channels_name_length(const std::string& utf8) {
  size_t n = 0;
  for (unsigned char ch : utf8)
    if ((ch & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

bool run_load_selection_dialog(canvas* document) {
  using namespace bw::platform;
  if (document == nullptr) return false;
  rebuild_channel_list(document);
  layer* l = channels_current_layer(document);
  const bool transparency =
      l != nullptr &&
      (l->kind == kFloaterPixel || l->kind == kFloaterWaterColour || l->kind == kFloaterLiquidInk);
  const auto entries = channels_choices(document);
  ModalDialog d;
  d.resource_id = kLoadSelectionDialog;
  DialogChoice popup;
  popup.number = kChannelPopupItem;
  if (transparency) {
    std::string text =
        localized_string_or(kChannelStringTable, 196, "^0 Transparency").ToStdString();
    if (const size_t at = text.find("^0"); at != std::string::npos)
      text.replace(at, 2, l->name.ToStdString());
    popup.texts.push_back(text);
  }
  for (const auto& [e, index] : entries) popup.texts.push_back(e->name.ToStdString());
  if (popup.texts.empty()) return false;
  popup.chosen = 0;
  d.choices.push_back(popup);
  channels_add_operations(&d);
  if (RunModalDialog(d) != ModalDialogResult::kConfirmed) return false;
  const int32_t chosen = d.FindChoice(kChannelPopupItem)->chosen;
  const int16_t operation = channels_chosen_operation(d);
  Status loaded;
  if (transparency && chosen == 0) {
    loaded = load_selection_from_layer_transparency(document, l, operation);
  } else {
    const int32_t n = chosen - (transparency ? 1 : 0);
    if (n < 0 || n >= int32_t(entries.size())) return false;
    loaded = load_selection_from_channel(document, entries[size_t(n)].first, operation);
  }
  // The dialog is the command: it tells why the load was not done.
  report_unless_cancelled(loaded);
  if (loaded.ok()) mark_document_changed(document);
  return loaded.ok();
}

bool run_save_selection_dialog(canvas* document) {
  using namespace bw::platform;
  if (document == nullptr) return false;
  rebuild_channel_list(document);
  const auto entries = channels_choices(document);
  ModalDialog d;
  d.resource_id = kSaveSelectionToChannelDialog;
  DialogChoice popup;
  popup.number = kChannelPopupItem;
  popup.texts.push_back(localized_string_or(kChannelStringTable, 197, "New").ToStdString());
  popup.texts.emplace_back("(-");
  popup.enabled = {true, false};
  for (const auto& [e, index] : entries) {
    popup.texts.push_back(e->name.ToStdString());
    popup.enabled.push_back(true);
  }
  popup.chosen = 0;
  d.choices.push_back(popup);
  channels_add_operations(&d);
  d.items.push_back({kNameItem, DialogItemKind::kEditText, ""});
  for (;;) {
    if (RunModalDialog(d) != ModalDialogResult::kConfirmed) return false;
    const std::string name = d.Find(kNameItem)->text;
    const int32_t chosen = d.FindChoice(kChannelPopupItem)->chosen;
    if (chosen == 0 && channels_name_length(name) > kLongestChannelName) {
      show_document_alert(kAlertNameTooLong);
      continue;
    }
    if (chosen != 0 && (chosen < 2 || chosen - 2 >= int32_t(entries.size()))) return false;
    const Status saved =
        chosen == 0 ? save_selection_to_channel(document, nullptr, kCombineReplace,
                                                name.empty() ? nullptr : name.c_str())
                    : save_selection_to_channel(document, entries[size_t(chosen - 2)].first,
                                                channels_chosen_operation(d), nullptr);
    report_unless_cancelled(saved);
    return saved.ok();
  }
}
