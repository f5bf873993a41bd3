#include "app/document/undo/UndoStack.h"

#include <atomic>
#include <new>

#include "app/databinding/DataSource.h"
#include "app/databinding/SharedNames.h"
#include "app/document/model/CanvasBinding.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentDataSources.h"
#include "app/document/model/EditCommands.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/PluginHostSeams.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/seams/ToolSeams.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/undo/UndoInternal.h"
#include "app/document/undo/UndoSpaceHandler.h"
#include "app/document/view/ViewState.h"
#include "app/services/InterfaceState.h"
#include "platform/os/clock.h"
#include "rip/Tiles.h"
#include "rip/UndoTiles.h"

using namespace bw::scriptcore;

using namespace undo_detail;
using Quarn::Brushwerk::DataBinding::DataSource;

namespace {

struct UndoState {
  int16_t levels = kDefaultUndoLevels;
  // Painting threads may save tiles of classic dabs; the count is shared.
  std::atomic<int32_t> failures{0};
};

UndoState& undo_stack_state() {
  static UndoState s;
  return s;
}

// The states go to the document's registered sources: a second source of
// the same name would be one the menus' conditions never read.
DataSource<bool>& enable_undo_source() {
  return document_data_sources().enable_undo;
}

DataSource<bool>& enable_redo_source() {
  return document_data_sources().enable_redo;
}

bool group_open(const canvas* doc) {
  return doc->undo_group_depth > 0 || doc->undo_head != &doc->undo_list;
}

void delete_all(ListLinks* list) {
  while (!list_is_empty(list)) {
    ListLinks* l = list->next;
    list_remove(l);
    delete_undo_entry(static_cast<base_undo_stack_entry*>(queue_of(l)));
  }
}

// Steps 1 to 6 of every push: the entry linked at the front of undo_head's
// list and initialised for the target, or null.
undo_stack_entry* push_common(canvas* doc, picture* target, int16_t kind, int16_t command_id) {
  finish_undo_entry();
  if (doc == nullptr || doc->undo_disabled != 0) return nullptr;
  if (!group_open(doc)) {
    delete_all(&doc->redo_list);
    if (list_count(&doc->undo_list) >= undo_stack_state().levels)
      trim_oldest(&doc->undo_list, list_count(&doc->undo_list) - 1);
  }
  int32_t& faults = undo_stack_faults().pushes_before_failure;
  if (faults == 0) return nullptr;
  if (faults > 0) --faults;
  auto* e = new (std::nothrow) undo_stack_entry;
  if (e == nullptr) return nullptr;
  ListLinks* head = doc->undo_head != nullptr ? doc->undo_head : &doc->undo_list;
  list_insert_after(head, &e->link);
  e->kind = kind;
  e->command_id = command_id;
  e->time_stamp = TickCount();
  e->deferred = TileStoreDeferredSaving() ? 1 : 0;
  e->document = doc;
  e->target = target;
  e->saved_bounds = target->bounds;
  if (target == doc) {
    e->option_a = doc->current_layer_options[0];
    e->option_b = doc->current_layer_options[1];
  }
  return e;
}

bool make_plane_like(undo_stack_entry* e, int i, const TilePictureRef& model, int16_t width,
                     int16_t height) {
  if (!model.IsValid()) return false;
  e->saved_planes[i].CreateLike(e->target, width, height, model);
  return e->saved_planes[i].IsValid();
}

void keep_tool_state(undo_stack_entry* e) {
  if (document_tool_services().get_tool_state != nullptr)
    document_tool_services().get_tool_state(e->tool_state);
}

// The saved planes of the kUndoPixels pushes.
void create_kind1_planes(undo_stack_entry* e, picture* target, bool mask, void* channel,
                         bool layer_push) {
  e->creating_planes = 1;
  int16_t width = target->width, height = target->height;
  if (mask) {
    void* ch = channel;
    if (ch == nullptr) ch = current_channel_object(e->document);
    int8_t ck = channel_object_kind(ch);
    bool takes = ck == kChannelLayerMask || (!layer_push && ck == kChannelMask) ||
                 (layer_push && ck == kChannelLayerBound2 && channel_object_layer(ch) == target);
    TilePictureRef* pic = takes ? channel_object_picture(ch) : nullptr;
    if (pic != nullptr && pic->IsValid()) {
      e->mask_picture = *pic;
      if (ck == kChannelLayerMask && !layer_push) {
        LongPoint o = channel_object_origin(ch);
        width = static_cast<int16_t>(width - o.x);
        height = static_cast<int16_t>(height - o.y);
      }
      make_plane_like(e, kSavedColour, *pic, static_cast<int16_t>((width + 3) / 4), height);
    }
  }
  if (!e->mask_picture.IsValid())
    make_plane_like(e, kSavedColour, target->colour_plane, width, height);
  if (!mask) {
    if (make_plane_like(e, kSavedWet, target->wet_plane, width, height)) e->has_wet = 1;
    if (make_plane_like(e, kSavedDepth, target->depth_plane, width, height)) e->has_depth = 1;
    if (make_plane_like(e, kSavedWetPaint, target->wet_paint_plane, width, height))
      e->has_wet_paint = 1;
    if (!e->mask_picture.IsValid() &&
        make_plane_like(e, kSavedWetPaint2, target->wet_paint_plane_2, width, height))
      e->has_wet_paint_2 = 1;
  }
  e->creating_planes = 0;
}

void count_failure() {
  undo_stack_state().failures.fetch_add(1);
}

void keep_selection_flags(undo_stack_entry* e, canvas* doc) {
  e->saved_plane_rect = doc->plane_rect;
  e->saved_value_3 = doc->selection_draw_mode;
  e->saved_value_2 = doc->marquee_shown;
  e->saved_has_marquee = doc->has_marquee;
}

int16_t tile_row(int v) {
  return static_cast<int16_t>(v / kTileSize);
}

}  // namespace

// --- Pushes ---

bool push_undo_entry(canvas* document, int16_t kind, int16_t command_id, bool save_wet_paint) {
  undo_stack_entry* e = push_common(document, document, kind, command_id);
  if (e == nullptr) return false;
  e->creating_planes = 1;
  if (is_pixel_undo_kind(kind))
    make_plane_like(e, kSavedColour, document->colour_plane, document->width, document->height);
  if (save_wet_paint && document->wet_paint_plane.IsValid() &&
      make_plane_like(e, kSavedWetPaint, document->wet_paint_plane, document->width,
                      document->height))
    e->has_wet_paint = 1;
  e->creating_planes = 0;
  publish_undo_state();
  return true;
}

bool push_undo_entry_kind(canvas* document, bool mask, int16_t command_id, void* channel) {
  undo_stack_entry* e = push_common(document, document, kUndoPixels, command_id);
  if (e == nullptr) return false;
  e->mask_mode = mask ? 1 : 0;
  create_kind1_planes(e, document, mask, channel, false);
  keep_tool_state(e);
  publish_undo_state();
  return true;
}

bool push_floater_undo_entry(canvas* document, layer* l, bool mask, int16_t command_id,
                             void* channel) {
  if (document == nullptr || l == nullptr) return false;
  l->saved_flag = 0;
  undo_stack_entry* e = push_common(document, l, kUndoPixels, command_id);
  if (e == nullptr) return false;
  e->layer_entry = 1;
  e->mask_mode = mask ? 1 : 0;
  e->saved_height = l->height;
  e->saved_width = l->width;
  e->saved_content_h = l->content_h;
  e->saved_content_v = l->content_v;
  e->saved_origin_h = l->origin_h;
  e->saved_origin_v = l->origin_v;
  create_kind1_planes(e, l, mask, channel, true);
  keep_tool_state(e);
  publish_undo_state();
  return true;
}

bool push_layer_mask_entry(canvas* document, layer* l, int16_t command_id) {
  if (document == nullptr || l == nullptr) return false;
  if (!push_undo_entry(document, kUndoApplyLayerMask, command_id, false)) return false;
  undo_stack_entry* e = current_undo_entry(document);
  e->held_floater = l;
  e->layer_mask = l->mask_entry;
  if (!l->colour_plane.IsValid()) return false;
  TilePicture* live = l->colour_plane.GetPicture();
  int16_t across = GetTilesAcross(live), down = GetTilesDown(live);
  int16_t w = static_cast<int16_t>(across * kTileSize), h = static_cast<int16_t>(down * kTileSize);
  TilePictureRef copy;
  copy.CreateLike(l, w, h, l->colour_plane);
  if (!copy.IsValid()) return false;
  if (across > 0 && down > 0 &&
      !CopyTilesForUndo(live, false, copy.GetPicture(), 0, 0, static_cast<int16_t>(down - 1),
                        static_cast<int16_t>(across - 1)))
    return false;
  // A plain copy: not paired with the live plane.
  TilePicture* cp = copy.GetPicture();
  cp->source = nullptr;
  for (int i = 0; i < across * down; ++i) GetTileSlot(cp, i)->flags.fetch_and(~kSlotSaved);
  e->saved_layer_pixels = copy;
  return true;
}

undo_stack_entry* prepare_undo(int16_t command_id, canvas* document) {
  canvas* doc = document != nullptr ? document : get_current_picture();
  if (!push_undo_entry(doc, kUndoPrepared, command_id, false)) return nullptr;
  undo_stack_entry* e = current_undo_entry(doc);
  if (e != nullptr) {
    e->document = doc;
    e->floater_link = doc->current_floater;
  }
  return e;
}

// --- Saving ---

void save_tiles_for_undo(canvas* document, picture* target, const QDRect& rect, bool mask) {
  if (document == nullptr || target == nullptr || document->undo_disabled != 0) return;
  undo_stack_entry* e = current_undo_entry(document);
  if (e == nullptr) return;
  int top = rect.top < 0 ? 0 : rect.top;
  int left = rect.left < 0 ? 0 : rect.left;
  int bottom = rect.bottom > target->height ? target->height : rect.bottom;
  int right = rect.right > target->width ? target->width : rect.right;
  bool deferred = e->deferred != 0;
  if (!mask || !e->mask_picture.IsValid()) {
    if (bottom <= top || right <= left) return;
    int16_t r0 = tile_row(top), r1 = tile_row(bottom - 1);
    int16_t c0 = tile_row(left), c1 = tile_row(right - 1);
    TilePictureRef* live[kSavedPlaneCount] = {&target->colour_plane, &target->wet_plane,
                                              &target->depth_plane, &target->wet_paint_plane,
                                              &target->wet_paint_plane_2};
    for (int i = 0; i < kSavedPlaneCount; ++i) {
      bool wanted = i == kSavedColour || (i == kSavedWet && e->has_wet) ||
                    (i == kSavedDepth && e->has_depth) ||
                    (i == kSavedWetPaint && e->has_wet_paint) ||
                    (i == kSavedWetPaint2 && e->has_wet_paint_2);
      if (!wanted || !live[i]->IsValid() || !e->saved_planes[i].IsValid()) continue;
      CopyTilesForUndo(live[i]->GetPicture(), deferred, e->saved_planes[i].GetPicture(), r0, c0, r1,
                       c1);
    }
    return;
  }
  void* ch = current_channel_object(document);
  if (ch != nullptr && channel_object_kind(ch) == kChannelLayerMask) {
    LongPoint o = channel_object_origin(ch);
    bottom -= o.y;
    right -= o.x;
  }
  if (bottom <= top || right <= left || !e->saved_planes[kSavedColour].IsValid()) return;
  CopyTilesForUndo(e->mask_picture.GetPicture(), deferred,
                   e->saved_planes[kSavedColour].GetPicture(), tile_row(top),
                   static_cast<int16_t>(left / kTileByteRow), tile_row(bottom - 1),
                   static_cast<int16_t>((right - 1) / kTileByteRow));
}

bool save_rect_for_undo(canvas* document, const QDRect& rect, int16_t command_id) {
  return save_rect_for_undo_ex(document, rect, false, command_id);
}

bool save_rect_for_undo_ex(canvas* document, const QDRect& rect, bool mask, int16_t command_id) {
  if (!push_undo_entry_kind(document, mask, command_id, nullptr)) return false;
  save_tiles_for_undo(document, document, rect, mask);
  return true;
}

bool save_layer_rect_for_undo(canvas* document, layer* l, const QDRect* rect, bool mask,
                              int16_t command_id) {
  if (document == nullptr || l == nullptr) return false;
  if (l->kind != kFloaterPixel && l->kind != kFloaterWaterColour && l->kind != kFloaterLiquidInk)
    return false;
  if (!push_floater_undo_entry(document, l, mask, command_id, nullptr)) return false;
  QDRect whole{0, 0, l->height, l->width};
  save_tiles_for_undo(document, l, rect != nullptr ? *rect : whole, mask);
  return true;
}

bool save_floater_rect_for_undo(canvas* document, const QDRect* rect, int16_t command_id) {
  return save_floater_rect_for_undo_ex(document, rect, false, command_id);
}

bool save_floater_rect_for_undo_ex(canvas* document, const QDRect* rect, bool mask,
                                   int16_t command_id) {
  if (document == nullptr) return false;
  auto* l = dynamic_cast<layer*>(document->current_floater);
  if (l == nullptr) return false;
  return save_layer_rect_for_undo(document, l, rect, mask, command_id);
}

void add_rect_to_undo_entry(canvas* document, const QDRect& rect, bool mask) {
  save_tiles_for_undo(document, document, rect, mask);
}

namespace {

// One of a picture's planes other than its colour plane.
bool IsExtraPlaneOf(picture* p, const TilePicture* plane) {
  if (p == nullptr || plane == nullptr) return false;
  for (TilePictureRef* ref :
       {&p->wet_plane, &p->depth_plane, &p->wet_paint_plane, &p->wet_paint_plane_2})
    if (ref->IsValid() && ref->GetPicture() == plane) return true;
  return false;
}

}  // namespace

int16_t save_tile_for_undo(TilePicture* plane, int16_t column, int16_t row, bool save,
                           TilePicture* saved) {
  if (!save) {
    if (Tile* t = FetchTile(plane, column, row, true, false)) UnlockTile(t);
    return 0;
  }
  undo_stack_entry* e = top_entry_of_current();
  if (e == nullptr) {
    count_failure();
    return 1;
  }
  TilePicture* into = saved;
  // The entry's colour copy stands in only for a colour tile: a wet, depth
  // or wet-paint tile saved there would be put back into the colour plane
  // by Undo.
  if (into == nullptr && !IsExtraPlaneOf(e->target, plane))
    into = e->saved_planes[kSavedColour].GetPicture();
  if (into == nullptr || plane == nullptr) {
    count_failure();
    return 1;
  }
  CopyPictureTile(plane, into, column, row);
  return 0;
}

int16_t save_wet_tile_for_undo(TilePicture* plane, int16_t column, int16_t row) {
  canvas* doc = get_current_picture();
  if (doc == nullptr || doc->undo_disabled != 0) return 0;
  undo_stack_entry* e = current_undo_entry(doc);
  // Without a saved wet plane the tile must not land in the colour plane.
  if (e == nullptr || !e->saved_planes[kSavedWet].IsValid()) {
    count_failure();
    return 1;
  }
  return save_tile_for_undo(plane, column, row, true, e->saved_planes[kSavedWet].GetPicture());
}

void save_selection_state(canvas* document) {
  if (document == nullptr || document->undo_disabled != 0) return;
  undo_stack_entry* e = current_undo_entry(document);
  if (e == nullptr) {
    count_failure();
    return;
  }
  free_frisket_list(&e->friskets);
  picture* from = document;
  if (e->layer_entry != 0 && document->current_floater != nullptr &&
      (document->current_floater->kind == kFloaterPixel ||
       document->current_floater->kind == kFloaterWaterColour))
    if (auto* p = dynamic_cast<picture*>(document->current_floater)) from = p;
  if (!list_is_empty(&from->friskets)) copy_frisket_list(&e->friskets, &from->friskets);
  keep_selection_flags(e, document);
}

bool save_rect_and_selection_for_undo(canvas* document, const QDRect& rect, int16_t command_id) {
  if (!save_rect_for_undo(document, rect, command_id)) return false;
  if (user_cancelled()) return true;
  undo_stack_entry* e = current_undo_entry(document);
  if (e == nullptr) return true;
  e->mask_mode = 1;
  keep_selection_flags(e, document);
  if (!list_is_empty(&document->friskets)) {
    save_selection_state(document);
    if (document->marquee_shown != 0) e->saved_marquee = document->marquee_rect;
  }
  return true;
}

bool save_selection_for_undo(canvas* document, int16_t command_id) {
  if (document == nullptr) return false;
  if (document->selection_in_pixels == 0) {
    if (!push_undo_entry(document, kUndoSelection, command_id, false)) return false;
    save_selection_state(document);
    undo_stack_entry* e = current_undo_entry(document);
    if (e == nullptr) return true;
    if (document->marquee_shown != 0) e->saved_marquee = document->marquee_rect;
    // A mask is more than its outlines (a feather, painted or loaded
    // bytes): its tiles are kept so that Undo gives back every byte instead
    // of drawing the outlines again. Deferred, only the tiles the new
    // selection writes stay in the entry. Without memory for the copy the
    // outlines are drawn again.
    if (make_plane_like(e, kSavedColour, document->colour_plane, document->width, document->height))
      save_tiles_for_undo(document, document, QDRect{0, 0, document->height, document->width},
                          false);
    return true;
  }
  QDRect whole{0, 0, document->height, document->width};
  if (!save_rect_for_undo(document, whole, command_id)) return false;
  if (!user_cancelled()) {
    if (undo_stack_entry* e = current_undo_entry(document)) e->mask_mode = 1;
    save_selection_state(document);
  }
  return true;
}

bool save_for_transform(canvas* document, int16_t command_id) {
  if (document == nullptr || open_numbered_undo_group(document, command_id) <= 0) return false;
  QDRect under{0, 0, document->height, document->width};
  if (cruiser* f = document->current_floater) {
    save_floater_rect_for_undo(document, nullptr, command_id);
    under = f->bounds;
  }
  return save_rect_and_selection_for_undo(document, under, command_id);
}

void end_undo_group(canvas* document) {
  if (document != nullptr) close_undo_group(document, true);
  publish_undo_state();
}

void abandon_undo_group(canvas* document) {
  if (document != nullptr) close_undo_group(document, false);
  publish_undo_state();
}

// --- Closing and commands ---

void finish_undo_entry() {
  undo_stack_state().failures.store(0);
  undo_entry_closing();
  canvas* doc = get_current_picture();
  if (doc == nullptr || list_is_empty(&doc->undo_list)) return;
  static_cast<base_undo_stack_entry*>(queue_of(doc->undo_list.next))->close();
}

namespace {

void after_undo_or_redo(ToolSuspendGuard* guard) {
  publish_undo_state();
  update_clipboard_commands();
  undo_or_redo_done();
  end_tool_suspend(guard);
}

}  // namespace

void undo_command(bool discard) {
  canvas* doc = get_current_picture();
  if (doc == nullptr) return;
  ToolSuspendGuard guard;
  init_tool_suspend(&guard);
  if (!suspend_tool_for_change(&guard)) {
    end_tool_suspend(&guard);
    return;
  }
  undo_starting();
  finish_undo_entry();
  if (list_is_empty(&doc->undo_list)) {
    end_tool_suspend(&guard);
    return;
  }
  auto* top = static_cast<base_undo_stack_entry*>(queue_of(doc->undo_list.next));
  if (auto* e = dynamic_cast<undo_stack_entry*>(top)) e->refresh_through_dynamic_layer = 0;
  top->undo(discard, &doc->redo_list);
  after_undo_or_redo(&guard);
}

void redo_command() {
  canvas* doc = get_current_picture();
  if (doc == nullptr || list_is_empty(&doc->redo_list)) return;
  ToolSuspendGuard guard;
  init_tool_suspend(&guard);
  if (!suspend_tool_for_change(&guard)) {
    end_tool_suspend(&guard);
    return;
  }
  auto* top = static_cast<base_undo_stack_entry*>(queue_of(doc->redo_list.next));
  if (auto* e = dynamic_cast<undo_stack_entry*>(top)) e->refresh_through_dynamic_layer = 0;
  top->redo(&doc->undo_list);
  after_undo_or_redo(&guard);
}

void publish_undo_state() {
  canvas* doc = get_current_picture();
  if (doc == nullptr || (doc->flags & kFloaterCloneSource) != 0) return;
  enable_redo_source().SetValue(!list_is_empty(&doc->redo_list));
  enable_undo_source().SetValue(!list_is_empty(&doc->undo_list));
}

void* current_undo_mark() {
  canvas* doc = get_current_picture();
  if (doc == nullptr) return nullptr;
  if (list_is_empty(&doc->undo_list)) return static_cast<void*>(doc);
  return static_cast<void*>(static_cast<base_undo_stack_entry*>(queue_of(doc->undo_list.next)));
}

bool revert_to_undo_mark(void* mark) {
  canvas* doc = get_current_picture();
  if (mark == nullptr || doc == nullptr) return false;
  bool reverted = false;
  auto revert_top = [&]() {
    ListLinks* l = doc->undo_list.next;
    list_remove(l);
    auto* e = static_cast<base_undo_stack_entry*>(queue_of(l));
    e->link.next = nullptr;
    e->link.previous = nullptr;
    e->exchange();
    delete e;
    reverted = true;
  };
  if (mark == static_cast<void*>(doc)) {
    if (list_is_empty(&doc->undo_list)) return false;
    while (!list_is_empty(&doc->undo_list)) revert_top();
  } else {
    bool found = false;
    for (ListLinks* l = doc->undo_list.next; l != &doc->undo_list; l = l->next)
      if (static_cast<void*>(static_cast<base_undo_stack_entry*>(queue_of(l))) == mark)
        found = true;
    if (!found) return false;
    auto top = [&]() {
      return static_cast<void*>(static_cast<base_undo_stack_entry*>(queue_of(doc->undo_list.next)));
    };
    if (top() == mark) return false;
    while (top() != mark) revert_top();
  }
  QDRect whole{0, 0, doc->height, doc->width};
  picture_rect_invalidated(doc, whole);
  if (document_plugin_host_services().invalidate_dynamic_layers_in_rect != nullptr)
    document_plugin_host_services().invalidate_dynamic_layers_in_rect(doc, whole);
  view_updates_pending();
  publish_undo_state();
  return reverted;
}

void delete_undo_entry(base_undo_stack_entry* entry) {
  if (entry == nullptr) return;
  if (entry->link.next != nullptr) {
    list_remove(&entry->link);
    entry->link.next = nullptr;
    entry->link.previous = nullptr;
  }
  delete entry;
}

// --- Settings and counts ---

int16_t undo_levels() {
  return undo_stack_state().levels;
}

void set_undo_levels(int16_t levels) {
  undo_stack_state().levels = levels < 0 ? int16_t{0} : levels;
  canvas* doc = get_current_picture();
  if (doc == nullptr) return;
  int32_t limit = undo_stack_state().levels;
  while (list_count(&doc->undo_list) + list_count(&doc->redo_list) > limit) {
    ListLinks* list = !list_is_empty(&doc->undo_list) ? &doc->undo_list : &doc->redo_list;
    trim_oldest(list, list_count(list) - 1);
  }
  publish_undo_state();
}

int32_t undo_failure_count() {
  return undo_stack_state().failures.load();
}

void add_undo_failures(int32_t n) {
  if (n != 0) undo_stack_state().failures.fetch_add(n);
}

bool undo_enabled_state() {
  return enable_undo_source().GetValue();
}
bool redo_enabled_state() {
  return enable_redo_source().GetValue();
}

UndoStackFaults& undo_stack_faults() {
  static UndoStackFaults faults;
  return faults;
}

void reset_undo_state_for_tests() {
  undo_stack_faults() = UndoStackFaults{};
  undo_stack_state().levels = kDefaultUndoLevels;
  undo_stack_state().failures.store(0);
  enable_undo_source().SetValue(false);
  enable_redo_source().SetValue(false);
}

undo_stack_entry* top_undo_entry(canvas* document) {
  return current_undo_entry(document);
}

// --- What the layer commands call ---

base_undo_stack_entry* push_undo_entry_for_layers(canvas* document, int16_t kind, int16_t operation,
                                                  uint8_t flag) {
  if (!push_undo_entry(document, kind, operation, flag != 0)) return nullptr;
  return GetCurrentUndoRecord(document);
}

// The old values of a single-attribute kind, as its exchange reads them.
void save_floater_values(base_undo_stack_entry* entry, cruiser* floater, int32_t first,
                         int32_t second) {
  auto* e = dynamic_cast<undo_stack_entry*>(entry);
  if (e == nullptr) return;
  e->floater_link = floater;
  switch (e->kind) {
    case kUndoLayerFeather:
      e->saved_word = first;
      break;
    case kUndoGroutColour:
      e->saved_word = first;
      break;
    default:  // masking flags, opacity, composite and depth methods
      e->saved_value_1 = static_cast<int16_t>(first);
      e->saved_value_2 = static_cast<int16_t>(second);
      break;
  }
}

bool new_undo_queue_record_for_layers(cruiser* item, canvas* document) {
  if (current_undo_entry(document != nullptr ? document : get_current_picture()) == nullptr)
    return false;
  new_undo_queue_record(item, nullptr);
  return true;
}

bool new_undo_change_record_for_layers(cruiser* item, canvas* document) {
  if (document == nullptr) document = get_current_picture();
  if (current_undo_entry(document) == nullptr) return false;
  new_undo_change_record(item, nullptr, document);
  return true;
}

bool top_undo_saved_colour(canvas* document, TilePicture** plane, int16_t* width, int16_t* height) {
  undo_stack_entry* e = current_undo_entry(document);
  if (e == nullptr) return false;
  const picture* owner = e->target != nullptr ? e->target : document;
  *plane = e->saved_planes[kSavedColour].GetPicture();
  *width = owner->width;
  *height = owner->height;
  return *plane != nullptr;
}

TilePicture* saved_colour_plane(base_undo_stack_entry* entry) {
  auto* e = dynamic_cast<undo_stack_entry*>(entry);
  return e != nullptr ? e->saved_planes[kSavedColour].GetPicture() : nullptr;
}

// --- The tile store's space handler ---

bool PurgeOldestUndoEntry() {
  canvas* doc = get_current_picture();
  if (doc == nullptr) return false;
  // The newest undo entry may be open and receiving tiles right now (the
  // tile store asks for space while saving them): it is never purged.
  ListLinks* list = list_count(&doc->undo_list) > 1   ? &doc->undo_list
                    : !list_is_empty(&doc->redo_list) ? &doc->redo_list
                                                      : nullptr;
  if (list == nullptr) return false;
  trim_oldest(list, list_count(list) - 1);
  return true;
}

// --- Script commands ---

int play_undo_record() {
  undo_command(false);
  return 1;
}

int play_redo_record() {
  canvas* doc = get_current_picture();
  if (doc != nullptr && !list_is_empty(&doc->redo_list)) redo_command();
  return 1;
}
