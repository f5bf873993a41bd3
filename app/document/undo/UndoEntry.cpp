#include "app/document/undo/UndoEntry.h"

#include <new>
#include <utility>

#include "app/document/layers/ReferenceLayers.h"
#include "app/document/model/Annotations.h"
#include "app/document/model/CommandStateSignals.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/Mosaic.h"
#include "app/document/model/MosaicEdit.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/FileSeams.h"
#include "app/document/seams/MenuSeams.h"
#include "app/document/seams/PluginHostSeams.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/seams/ShapeSeams.h"
#include "app/document/seams/ViewSeams.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/undo/UndoInternal.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/services/Alerts.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/Status.h"
#include "rip/Tiles.h"
#include "rip/UndoTiles.h"

using namespace bw::scriptcore;

using namespace undo_detail;

namespace undo_detail {

undo_stack_entry* top_entry_of_current() {
  return current_undo_entry(get_current_picture());
}

void swap_lists(ListLinks* a, ListLinks* b) {
  ListLinks ta;
  ListLinks tb;
  list_init(&ta);
  list_init(&tb);
  // Move a's members to ta and b's to tb, then back crosswise.
  auto move_all = [](ListLinks* from, ListLinks* to) {
    while (!list_is_empty(from)) {
      ListLinks* n = from->next;
      list_remove(n);
      list_insert_after(to->previous, n);
    }
  };
  move_all(a, &ta);
  move_all(b, &tb);
  move_all(&tb, a);
  move_all(&ta, b);
}

void release_item(queue* item) {
  if (item == nullptr) return;
  item->link.next = nullptr;
  item->link.previous = nullptr;
  item->release();
}

void free_change_record(UndoChangeRecord* record) {
  switch (record->record_kind) {
    case kRecordRemoved: {
      auto* r = static_cast<UndoListRecord*>(record);
      // The removed item belongs to the record, unless it is the record's
      // associated floater (held elsewhere).
      if (r->object != nullptr && r->object != r->associated) release_item(r->object);
      break;
    }
    case kRecordAnnotationRemoval: {
      auto* r = static_cast<UndoAnnotationRecord*>(record);
      if (r->unlinked) destroy_annotation(r->annotation);
      break;
    }
    case kRecordPlugin: {
      auto* r = static_cast<UndoPluginRecord*>(record);
      if (r->handle_1 != nullptr) plugin_layer_kind().dispose_handle(r->handle_1);
      if (r->handle_2 != nullptr) plugin_layer_kind().dispose_handle(r->handle_2);
      break;
    }
    case kRecordTextState: {
      auto* r = static_cast<UndoTextBlockRecord*>(record);
      if (r->block != nullptr) text_kind().free_state(r->block);
      break;
    }
    case kRecordTextStyle: {
      auto* r = static_cast<UndoTextBlockRecord*>(record);
      if (r->block != nullptr) text_kind().free_style(r->block);
      break;
    }
    default:
      break;  // planes and texts go with the record
  }
  delete record;
}

int32_t trim_oldest(ListLinks* list, int32_t keep) {
  int32_t dropped = 0;
  while (list_count(list) > keep && !list_is_empty(list)) {
    ListLinks* last = list->previous;
    list_remove(last);
    delete_undo_entry(static_cast<base_undo_stack_entry*>(queue_of(last)));
    ++dropped;
  }
  return dropped;
}

}  // namespace undo_detail

bool is_pixel_undo_kind(int16_t kind) {
  switch (kind) {
    case kUndoPixels:
    case kUndoPixelsFloaterAdded:
    case kUndoPixelsFloaterRemoved:
    case kUndoDropped:
    case kUndoLifted:
    case kUndoMosaicInit:
      return true;
    default:
      return false;
  }
}

// --- base ---

base_undo_stack_entry::base_undo_stack_entry() = default;
base_undo_stack_entry::~base_undo_stack_entry() = default;

namespace {

// While a group runs its members they do not record themselves: the group
// is one step of a script.
int g_group_depth = 0;

void record_command(int16_t type) {
  if (g_group_depth == 0 && document_script_services().record_simple_command != nullptr)
    document_script_services().record_simple_command(type);
}

void unlink_entry(base_undo_stack_entry* e) {
  if (e->link.next == nullptr) return;
  list_remove(&e->link);
  e->link.next = nullptr;
  e->link.previous = nullptr;
}

}  // namespace

void base_undo_stack_entry::settle_after_undo(bool discard, ListLinks* list) {
  if (discard) {
    unlink_entry(this);
    delete this;
    return;
  }
  move_to_front_of(list);
}

void base_undo_stack_entry::move_to_front_of(ListLinks* list) {
  if (list == nullptr) return;
  unlink_entry(this);
  list_insert_after(list, &link);
}

void base_undo_stack_entry::undo(bool discard, ListLinks* list) {
  undo();
  settle_after_undo(discard, list);
}

void base_undo_stack_entry::redo(ListLinks* list) {
  move_to_front_of(list);
  redo();
}

// --- undo_stack_entry ---

UndoSnapshotItem::UndoSnapshotItem() {
  list_init(&friskets);
  list_init(&annotations);
  list_init(&mosaic[0]);
  list_init(&mosaic[1]);
}

void UndoSnapshotItem::keep_geometry_of(const picture& p) {
  height = p.height;
  width = p.width;
  content_h = p.content_h;
  content_v = p.content_v;
  origin_h = p.origin_h;
  origin_v = p.origin_v;
  bounds = p.bounds;
  plane_rect = p.plane_rect;
}

void free_undo_snapshot_item(UndoSnapshotItem* item) {
  free_frisket_list(&item->friskets);
  while (!list_is_empty(&item->annotations)) {
    ListLinks* a = item->annotations.next;
    list_remove(a);
    delete reinterpret_cast<PictureAnnotation*>(a);
  }
  free_mosaic_rings(item->mosaic);
  delete item;
}

undo_stack_entry::undo_stack_entry() {
  list_init(&friskets);
  list_init(&held_floaters);
  list_init(&floater_moves);
  list_init(&snapshots);
  list_init(&change_records);
  list_init(&shape_outlines);
  list_init(&shape_attributes);
  list_init(&mosaic_records);
  list_init(&mosaic_changes);
}

undo_stack_entry::~undo_stack_entry() {
  undo_entry_destroyed(this);

  // Floaters and channels held out of the document.
  if (kind == kUndoFloaterRemoved || kind == kUndoPixelsFloaterRemoved ||
      kind == kUndoFloaterReplaced) {
    release_item(held_floater);
    held_floater = nullptr;
  }
  if (kind == kUndoChannelRemoved && held_channel != nullptr)
    free_mask_channel(channel_from_object(held_channel));
  held_channel = nullptr;

  free_frisket_list(&friskets);

  while (!list_is_empty(&floater_moves)) {
    ListLinks* l = floater_moves.next;
    list_remove(l);
    delete reinterpret_cast<FloaterMoveRecord*>(l);
  }
  while (!list_is_empty(&held_floaters)) {
    ListLinks* l = held_floaters.next;
    list_remove(l);
    release_item(queue_of(l));
  }
  while (!list_is_empty(&snapshots)) {
    ListLinks* l = snapshots.next;
    list_remove(l);
    free_undo_snapshot_item(reinterpret_cast<UndoSnapshotItem*>(l));
  }
  while (!list_is_empty(&change_records)) {
    ListLinks* l = change_records.next;
    list_remove(l);
    free_change_record(record_of(l));
  }
  // Erased tiles are out of the document: the entry owns them.
  mosaic_free_records(&mosaic_records, kind == kUndoMosaicErased);
  mosaic_free_records(&mosaic_changes, false);
  while (!list_is_empty(&shape_outlines)) {
    ListLinks* l = shape_outlines.next;
    list_remove(l);
    auto* item = reinterpret_cast<UndoShapeItem*>(l);
    if (item->data != nullptr) shape_kind().free_outline(item->data);
    delete item;
  }
  while (!list_is_empty(&shape_attributes)) {
    ListLinks* l = shape_attributes.next;
    list_remove(l);
    auto* item = reinterpret_cast<UndoShapeItem*>(l);
    if (item->data != nullptr) shape_kind().free_attributes(item->data);
    delete item;
  }
  delete label;
  label = nullptr;
  // A layer mask the entry holds (not one attached to a floater).
  if (layer_mask != nullptr) {
    bool attached = held_floater != nullptr && held_floater->mask_entry == layer_mask;
    if (!attached) delete_layer_mask_object(layer_mask);
    layer_mask = nullptr;
  }
  // Saved planes, the layer copy and the strings go with the members.
}

bool undo_stack_entry::saved_plane_in_use(int i) const {
  switch (i) {
    case kSavedColour:
      return (is_pixel_undo_kind(kind) || kind == kUndoSelection) &&
             saved_planes[kSavedColour].IsValid();
    case kSavedWet:
      return has_wet != 0 && saved_planes[i].IsValid();
    case kSavedDepth:
      return has_depth != 0 && saved_planes[i].IsValid();
    case kSavedWetPaint:
      return has_wet_paint != 0 && saved_planes[i].IsValid();
    case kSavedWetPaint2:
      return has_wet_paint_2 != 0 && saved_planes[i].IsValid();
    default:
      return false;
  }
}

void undo_stack_entry::close() {
  if (deferred == 0) return;
  int32_t failures = 0;
  for (int i = 0; i < kSavedPlaneCount; ++i)
    if (saved_plane_in_use(i)) failures += FinishDeferredUndoPicture(saved_planes[i].GetPicture());
  for (ListLinks* l = change_records.next; l != &change_records; l = l->next) {
    auto* r = record_of(l);
    if (r->record_kind != kRecordLayerPlanes) continue;
    auto* p = static_cast<UndoPlanesRecord*>(r);
    for (TilePictureRef& plane : p->planes)
      if (plane.IsValid()) failures += FinishDeferredUndoPicture(plane.GetPicture());
  }
  add_undo_failures(failures);
  deferred = 0;
}

namespace {

// The current floater when it is a dynamic layer that renders from the
// entry's target.
cruiser* dynamic_layer_for(undo_stack_entry* e) {
  canvas* doc = e->document;
  if (doc == nullptr || doc->current_floater == nullptr) return nullptr;
  cruiser* f = doc->current_floater;
  if (f->kind != kFloaterPlugin) return nullptr;
  if (e->refresh_through_dynamic_layer != 0) return f;
  if (plugin_layer_kind().renders_from(f, e->target)) return f;
  return nullptr;
}

void refresh_after_exchange(undo_stack_entry* e) {
  QDRect r = e->update_rect;
  if (cruiser* dyn = dynamic_layer_for(e)) {
    r = qd_rect_offset(r, static_cast<int16_t>(-dyn->origin_h),
                       static_cast<int16_t>(-dyn->origin_v));
    plugin_layer_kind().rerender_rect(dyn, r);
  } else if (e->target == e->document || e->target == nullptr) {
    if (e->document != nullptr) picture_rect_invalidated(e->document, r);
  } else if (document_plugin_host_services().invalidate_dynamic_layers_in_rect != nullptr) {
    document_plugin_host_services().invalidate_dynamic_layers_in_rect(e->target, r);
  } else if (e->document != nullptr) {
    picture_rect_invalidated(e->document, r);
  }
  if (e->target != nullptr && e->target != e->document) {
    // After an exchange the layer's mask came back with its pixels: only the
    // bounds are recomputed.
    if (auto* l = dynamic_cast<layer*>(e->target)) update_layer_bounds(l, true);
  }
  MarkDocumentChanged(e->document, true);
  command_states_changed();
}

void after_command(canvas* document) {
  if (current_edit_area() == nullptr) return;
  mark_flattened_copy_dirty(document);
  notify_data_source_flag(kDataSourceCSPaletteUpdate, false);
}

void whole_canvas_update(undo_stack_entry* e) {
  e->update_rect = QDRect{0, 0, 0, 0};
  if (e->document != nullptr)
    e->update_rect = QDRect{0, 0, e->document->height, e->document->width};
}

}  // namespace

void undo_stack_entry::undo(bool discard, ListLinks* list) {
  canvas* doc = document;
  whole_canvas_update(this);
  exchange();
  if (list != nullptr || discard) unlink_entry(this);
  if (discard) {
    delete this;
    after_command(doc);
    return;
  }
  refresh_after_exchange(this);
  record_command(kRecordTypeUndo);
  if (list != nullptr) list_insert_after(list, &link);
  undo_lists_changed();
  after_command(doc);
}

void undo_stack_entry::redo(ListLinks* list) {
  move_to_front_of(list);
  whole_canvas_update(this);
  exchange();
  refresh_after_exchange(this);
  undo_lists_changed();
  record_command(kRecordTypeRedo);
  after_command(document);
}

// --- group_undo_stack_entry ---

group_undo_stack_entry::group_undo_stack_entry() {
  list_init(&members);
}

group_undo_stack_entry::~group_undo_stack_entry() {
  while (!list_is_empty(&members)) {
    ListLinks* l = members.next;
    list_remove(l);
    delete queue_of(l);
  }
}

void group_undo_stack_entry::undo(bool discard, ListLinks* list) {
  ++g_group_depth;
  for (ListLinks* l = members.next; l != &members;) {
    ListLinks* next = l->next;
    static_cast<base_undo_stack_entry*>(queue_of(l))->undo();
    l = next;
  }
  --g_group_depth;
  if (!discard) record_command(kRecordTypeUndo);
  settle_after_undo(discard, list);
}

void group_undo_stack_entry::redo(ListLinks* list) {
  ++g_group_depth;
  for (ListLinks* l = members.previous; l != &members;) {
    ListLinks* prev = l->previous;
    static_cast<base_undo_stack_entry*>(queue_of(l))->redo();
    l = prev;
  }
  --g_group_depth;
  record_command(kRecordTypeRedo);
  move_to_front_of(list);
}

void group_undo_stack_entry::close() {
  for (ListLinks* l = members.next; l != &members; l = l->next)
    static_cast<base_undo_stack_entry*>(queue_of(l))->close();
}

void group_undo_stack_entry::exchange() {
  for (ListLinks* l = members.next; l != &members; l = l->next)
    static_cast<base_undo_stack_entry*>(queue_of(l))->exchange();
}

// --- Lookups ---

base_undo_stack_entry* GetCurrentUndoRecord(canvas* document) {
  if (document == nullptr || document->undo_head == nullptr || list_is_empty(document->undo_head))
    return nullptr;
  return static_cast<base_undo_stack_entry*>(queue_of(document->undo_head->next));
}

undo_stack_entry* current_undo_entry(canvas* document) {
  return dynamic_cast<undo_stack_entry*>(GetCurrentUndoRecord(document));
}

bool top_undo_entry_is(canvas* document, int16_t kind, int16_t operation) {
  undo_stack_entry* newest = current_undo_entry(document);
  return newest != nullptr && newest->kind == kind && newest->command_id == operation;
}

void discard_undo_entry(base_undo_stack_entry* entry) {
  if (entry == nullptr) return;
  if (entry->link.next != nullptr) list_remove(&entry->link);
  delete entry;
}

bool is_top_undo_entry(int16_t kind, int16_t command_id) {
  finish_undo_entry();
  undo_stack_entry* e = top_entry_of_current();
  return e != nullptr && e->kind == kind && e->command_id == command_id;
}

cruiser_group* find_floater_group(ListLinks* root, const cruiser* floater) {
  if (root == nullptr || floater == nullptr) return nullptr;
  for (ListLinks* l = root->next; l != nullptr && l != root; l = l->next) {
    cruiser* f = floater_of(l);
    if (!is_container(f)) continue;
    ListLinks* children = child_list(f);
    for (ListLinks* c = children->next; c != nullptr && c != children; c = c->next)
      if (floater_of(c) == floater)
        return f->kind == kFloaterGroup ? static_cast<cruiser_group*>(f) : nullptr;
    if (cruiser_group* g = find_floater_group(children, floater)) return g;
  }
  return nullptr;
}

// --- Change-record appenders ---

namespace {

template <typename Record>
Record* append_record(undo_stack_entry* e, int16_t kind, queue* item) {
  if (e == nullptr) return nullptr;
  auto* r = new (std::nothrow) Record(kind, item);
  if (r == nullptr) return nullptr;
  list_insert_after(e->change_records.previous, &r->link);
  return r;
}

}  // namespace

void new_undo_change_record(queue* item, cruiser* associated, canvas* document) {
  canvas* doc = document != nullptr ? document : get_current_picture();
  if (auto* r = append_record<UndoListRecord>(current_undo_entry(doc), kRecordInserted, item))
    r->associated = associated;
}

void new_undo_queue_record(queue* item, cruiser* associated) {
  if (item == nullptr) return;
  auto* r = append_record<UndoListRecord>(top_entry_of_current(), kRecordRemoved, item);
  if (r == nullptr) return;
  r->associated = associated;
  r->predecessor = item->link.previous;
  if (item->link.next != nullptr) list_remove(&item->link);
  item->link.next = nullptr;
  item->link.previous = nullptr;
}

bool new_undo_annotation_removal(canvas* document, PictureAnnotation* annotation) {
  if (annotation == nullptr || annotation->link.next == nullptr) return false;
  auto* r = append_record<UndoAnnotationRecord>(current_undo_entry(document),
                                                kRecordAnnotationRemoval, nullptr);
  if (r == nullptr) return false;
  r->annotation = annotation;
  r->predecessor = annotation->link.previous;
  list_remove(&annotation->link);
  annotation->link.next = nullptr;
  annotation->link.previous = nullptr;
  r->unlinked = true;
  return true;
}

void new_undo_insert_record(queue* item) {
  if (item == nullptr) return;
  if (auto* r = append_record<UndoListRecord>(top_entry_of_current(), kRecordMoved, item))
    r->predecessor = item->link.previous;
}

void new_undo_shape_record(cruiser* floater, int16_t dh, int16_t dv) {
  if (auto* r = append_record<UndoOffsetRecord>(top_entry_of_current(), kRecordOffset, floater)) {
    r->a = dh;
    r->b = dv;
  }
}

void new_undo_move_record(cruiser* object, int32_t a, int32_t b) {
  if (auto* r = append_record<UndoOffsetRecord>(top_entry_of_current(), kRecordMove, object)) {
    r->a = a;
    r->b = b;
  }
}

void new_undo_transform_record(layer* reference_layer) {
  auto* r =
      append_record<UndoTransformRecord>(top_entry_of_current(), kRecordTransform, reference_layer);
  if (r != nullptr) save_reference_transform(reference_layer, r);
}

void new_undo_pointer_record(cruiser* group) {
  append_record<UndoChangeRecord>(top_entry_of_current(), kRecordGroupBounds, group);
}

void new_undo_flags_record(cruiser* floater, uint32_t mask) {
  if (floater == nullptr) return;
  if (auto* r =
          append_record<UndoFlagsRecord>(top_entry_of_current(), kRecordFloaterFlags, floater)) {
    r->mask = mask;
    r->bits = floater->flags & mask;
  }
}

int new_undo_planes_record(const UndoPlanesParams& params) {
  layer* l = params.target;
  undo_stack_entry* e = top_entry_of_current();
  if (l == nullptr || e == nullptr) return 0;
  QDRect r = params.rect;
  if (r.top < 0) r.top = 0;
  if (r.left < 0) r.left = 0;
  if (r.bottom > l->height) r.bottom = l->height;
  if (r.right > l->width) r.right = l->width;
  if (qd_rect_empty(r)) return 0;
  auto* rec = append_record<UndoPlanesRecord>(e, kRecordLayerPlanes, l);
  if (rec == nullptr) return 0;
  const bool wanted[3] = {params.save_colour, params.save_depth, params.save_wet_paint};
  TilePictureRef* live[3] = {&l->colour_plane, &l->depth_plane, &l->wet_paint_plane};
  for (int i = 0; i < 3; ++i) {
    if (!wanted[i] || !live[i]->IsValid()) continue;
    rec->planes[i].CreateLike(l, l->width, l->height, *live[i]);
    if (!rec->planes[i].IsValid()) continue;
    rec->used[i] = 1;
    if (params.copy)
      CopyTilesForUndo(live[i]->GetPicture(), false, rec->planes[i].GetPicture(),
                       static_cast<int16_t>(r.top / kTileSize),
                       static_cast<int16_t>(r.left / kTileSize),
                       static_cast<int16_t>((r.bottom - 1) / kTileSize),
                       static_cast<int16_t>((r.right - 1) / kTileSize));
  }
  if (params.whole_planes) {
    rec->whole_planes = 1;
    rec->height = l->height;
    rec->width = l->width;
    rec->content_h = l->content_h;
    rec->content_v = l->content_v;
  }
  rec->origin_h = l->origin_h;
  rec->origin_v = l->origin_v;
  rec->bounds = l->bounds;
  return 1;
}

void new_undo_plugin_record(const UndoPluginParams& params) {
  auto* r =
      append_record<UndoPluginRecord>(top_entry_of_current(), kRecordPlugin, params.plugin_layer);
  if (r == nullptr) return;
  r->handle_1 = params.handle_1;
  r->handle_2 = params.handle_2;
  r->word_1 = params.word_1;
  r->word_2 = params.word_2;
  r->refresh = params.refresh ? 1 : 0;
}

void new_undo_text_insert_record(text_cruiser* text, int32_t position, const TVXStringUTF8& s) {
  auto* r = append_record<UndoTextRecord>(top_entry_of_current(), kRecordTextInserted, text);
  if (r == nullptr) return;
  r->position = position;
  r->end = -1;
  r->text = s;
}

void new_undo_text_delete_record(text_cruiser* text, int32_t position, int32_t end,
                                 const TVXStringUTF8& s) {
  auto* r = append_record<UndoTextRecord>(top_entry_of_current(), kRecordTextDeleted, text);
  if (r == nullptr) return;
  r->position = position;
  r->end = end;
  r->text = s;
}

void new_undo_text_record(text_cruiser* text) {
  auto* r = append_record<UndoTextBlockRecord>(top_entry_of_current(), kRecordTextState, text);
  if (r != nullptr) r->block = text_kind().save_state(text);
}

void new_undo_text_style_record(text_cruiser* text) {
  auto* r = append_record<UndoTextBlockRecord>(top_entry_of_current(), kRecordTextStyle, text);
  if (r != nullptr) r->block = text_kind().save_style(text);
}

// --- Shape snapshots ---

namespace {

void append_shape_item(ListLinks* list, shape* s, void* data) {
  auto* item = new (std::nothrow) UndoShapeItem;
  if (item == nullptr) return;
  item->target = s;
  item->data = data;
  list_insert_after(list->previous, &item->link);
}

}  // namespace

void save_shape_outline(shape* s) {
  undo_stack_entry* e = top_entry_of_current();
  if (e == nullptr || s == nullptr) return;
  void* data = shape_kind().save_outline(s);
  if (data == nullptr) return;
  append_shape_item(&e->shape_outlines, s, data);
}

void save_shape_attributes(shape* s) {
  undo_stack_entry* e = top_entry_of_current();
  if (e == nullptr || s == nullptr) return;
  void* data = shape_kind().save_attributes(s);
  if (data == nullptr) return;
  append_shape_item(&e->shape_attributes, s, data);
}

// --- Whole-picture snapshots ---

namespace {

void show_out_of_memory() {
  report_failure(Status::alert(kAlertOutOfMemory));
}

// A copy of a plane, row by row; false when memory ran out.
bool copy_plane(picture* owner, const TilePictureRef& from, TilePictureRef* to, int16_t height,
                int16_t width) {
  if (!from.IsValid()) return true;
  TilePictureRef copy;
  copy.CreateLike(owner, width, height, from);
  if (!copy.IsValid()) return false;
  TilePicture* src = from.GetPicture();
  TilePicture* dst = copy.GetPicture();
  // Whole tiles: the grids are the same.
  int16_t across = GetTilesAcross(src), down = GetTilesDown(src);
  if (across > 0 && down > 0 &&
      !CopyTilesForUndo(src, false, dst, 0, 0, static_cast<int16_t>(down - 1),
                        static_cast<int16_t>(across - 1)))
    return false;
  // The copy is a live plane, not an undo copy.
  dst->source = nullptr;
  for (int i = 0; i < across * down; ++i) GetTileSlot(dst, i)->flags.fetch_and(~kSlotSaved);
  *to = copy;
  return true;
}

bool snapshot_picture(undo_stack_entry* e, picture* p) {
  auto* item = new (std::nothrow) UndoSnapshotItem;
  if (item == nullptr) return false;
  item->target = p;
  TilePictureRef* live[kSavedPlaneCount] = {&p->colour_plane, &p->wet_plane, &p->depth_plane,
                                            &p->wet_paint_plane, &p->wet_paint_plane_2};
  for (int i = 0; i < kSavedPlaneCount; ++i) {
    TilePictureRef fresh;
    if (!copy_plane(p, *live[i], &fresh, p->height, p->width)) {
      // What was taken so far goes back.
      for (int j = 0; j < i; ++j) *live[j] = item->planes[j];
      delete item;
      return false;
    }
    item->planes[i] = *live[i];
    *live[i] = fresh;
  }
  item->keep_geometry_of(*p);
  if (!list_is_empty(&p->friskets)) copy_frisket_list(&item->friskets, &p->friskets);
  list_insert_after(e->snapshots.previous, &item->link);
  return true;
}

}  // namespace

void snapshot_canvas(canvas* document) {
  undo_stack_entry* e = top_entry_of_current();
  if (e == nullptr || document == nullptr || document->height <= 0 || document->width <= 0) return;
  if (!snapshot_picture(e, document)) {
    show_out_of_memory();
    return;
  }
  snapshot_channels(document);
}

void snapshot_channels(canvas* document) {
  undo_stack_entry* e = top_entry_of_current();
  if (e == nullptr || document == nullptr) return;
  int32_t n = mask_channel_count(document);
  for (int32_t i = 0; i < n; ++i) {
    void* channel = canvas_channel_at(document, i);
    TilePictureRef* pic = channel != nullptr ? channel_object_picture(channel) : nullptr;
    if (pic == nullptr || !pic->IsValid()) continue;
    auto* item = new (std::nothrow) UndoSnapshotItem;
    TilePictureRef fresh;
    TilePicture* tp = pic->GetPicture();
    int16_t w = static_cast<int16_t>(GetTilesAcross(tp) * kTileSize);
    int16_t h = static_cast<int16_t>(GetTilesDown(tp) * kTileSize);
    if (item == nullptr || !copy_plane(nullptr, *pic, &fresh, h, w)) {
      delete item;
      show_out_of_memory();
      return;
    }
    item->channel = channel;
    item->planes[kSavedColour] = *pic;
    *pic = fresh;
    list_insert_after(e->snapshots.previous, &item->link);
  }
}

void snapshot_layer(layer* l) {
  undo_stack_entry* e = top_entry_of_current();
  if (e == nullptr || l == nullptr || l->height <= 0 || l->width <= 0) return;
  if (!snapshot_picture(e, l)) show_out_of_memory();
}
