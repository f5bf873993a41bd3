#include "app/document/model/Floater.h"

#include "app/document/model/LayerThumbnailCache.h"

#include <new>

#include "app/document/model/DocumentCursor.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/selection/LayerMasks.h"
#include "app/services/DataSourceBridge.h"

queue::queue() {
  link.next = nullptr;
  link.previous = nullptr;
  link.object = this;
}

queue::~queue() = default;

void queue::release() {
  delete this;
}

cruiser::cruiser() {
  id_text.SetInteger64(static_cast<int64_t>(reinterpret_cast<uintptr_t>(this)));
}

cruiser::~cruiser() {
  if ((flags & kFloaterCloneSource) != 0)
    notify_data_source_flag(kDataSourceCSPaletteUpdate, false);
  if (mask_entry != nullptr) release_layer_mask(this);
  forget_thumbnail_source(this);
  // The strings go afterwards as members, note first, name last.
}

cruiser_group::cruiser_group() {
  list_init(&children);
}

cruiser_group::~cruiser_group() {
  while (!list_is_empty(&children)) {
    ListLinks* first = children.next;
    cruiser* child = floater_of(first);
    list_remove(first);
    child->link.next = nullptr;
    child->link.previous = nullptr;
    child->release();
  }
}

ListLinks* child_list(cruiser* f) {
  auto* g = dynamic_cast<cruiser_group*>(f);
  return g != nullptr ? &g->children : nullptr;
}

cruiser* first_child(const cruiser* f) {
  ListLinks* head = child_list(const_cast<cruiser*>(f));
  if (head == nullptr || list_is_empty(head)) return nullptr;
  return floater_of(head->next);
}

cruiser* last_child(const cruiser* f) {
  ListLinks* head = child_list(const_cast<cruiser*>(f));
  if (head == nullptr || list_is_empty(head)) return nullptr;
  return floater_of(head->previous);
}

cruiser* next_floater(const cruiser* f, const ListLinks* head) {
  ListLinks* n = f->link.next;
  return (n == nullptr || n == head) ? nullptr : floater_of(n);
}

cruiser* previous_floater(const cruiser* f, const ListLinks* head) {
  ListLinks* p = f->link.previous;
  return (p == nullptr || p == head) ? nullptr : floater_of(p);
}

bool is_container(const cruiser* f) {
  if (f->kind == kFloaterGroup) return true;
  if (f->kind != kFloaterPixel) return false;
  return first_child(f) != nullptr;
}

bool is_pixel_kind(const cruiser* f) {
  return f != nullptr && (f->kind == kFloaterPixel || f->kind == kFloaterWaterColour ||
                          f->kind == kFloaterLiquidInk);
}

void append_child(cruiser_group* group, cruiser* f) {
  list_insert_after(group->children.previous, &f->link);
}

void insert_child_after(cruiser_group* group, cruiser* after, cruiser* f) {
  list_insert_after(after != nullptr ? static_cast<ListLinks*>(&after->link) : &group->children,
                    &f->link);
}

void unlink_floater(cruiser* f) {
  if (f->link.next == nullptr || f->link.previous == nullptr) return;
  list_remove(&f->link);
  f->link.next = nullptr;
  f->link.previous = nullptr;
}

void release_cruiser(queue* floater) {
  if (floater != nullptr) floater->release();
}

cruiser_group* new_layer_group() {
  set_document_cursor(kBusyCursor);
  auto* group = new (std::nothrow) cruiser_group();
  if (group != nullptr) group->kind = kFloaterGroup;
  set_document_cursor(kArrowCursor);
  return group;
}

bool floater_is_child_of(const cruiser* owner, const cruiser* floater) {
  if (owner == nullptr || floater == nullptr) return false;
  ListLinks* head = child_list(const_cast<cruiser*>(owner));
  if (head == nullptr) return false;
  for (ListLinks* l = head->next; l != nullptr && l != head; l = l->next)
    if (floater_of(l) == floater) return true;
  return false;
}

void set_layer_needs_render(cruiser* floater, bool stale) {
  floater->render_cache_stale = stale ? 1 : 0;
  floater_render_changed(floater);
}

void set_floater_note(cruiser* floater, const TVXStringUTF8& note) {
  floater->note = note;
}

// --- TQueue ---

TQueue::TQueue() {
  init_queue_head(this);
}

TQueue::~TQueue() = default;

void init_queue_head(TQueue* head) {
  head->next = head;
  head->previous = head;
}

void queue_insert_after(TQueue* /*list*/, TQueue* node, TQueue* item) {
  TQueue* old_next = node->next;
  item->next = old_next;
  item->previous = node;
  node->next = item;
  old_next->previous = item;
}

void queue_insert_front(TQueue* head, TQueue* item) {
  queue_insert_after(head, head, item);
}

void queue_unlink(TQueue* item) {
  item->previous->next = item->next;
  item->next->previous = item->previous;
}

int32_t queue_count(const TQueue* head) {
  int32_t n = 0;
  for (const TQueue* p = head->next; p != nullptr && p != head; p = p->next) ++n;
  return n;
}

void queue_iter_init(QueueIterator* it, TQueue* owner, TQueue* second) {
  it->forward = 1;
  it->owner = owner;
  it->second = second;
  it->third = nullptr;
  it->head = second != nullptr ? second : owner;
  it->current = it->head != nullptr ? queue_first(it->head) : nullptr;
}

void queue_iter_init_backward(QueueIterator* it, TQueue* owner, TQueue* second, TQueue* third) {
  it->forward = 0;
  it->owner = owner;
  it->second = second;
  it->third = third;
  it->head = second != nullptr ? second : (third != nullptr ? third : owner);
  it->current = it->head != nullptr ? queue_last(it->head) : nullptr;
}

bool queue_iter_next(QueueIterator* it, TQueue** out) {
  if (it->current == nullptr) return false;
  if (it->current == it->head) {
    *out = nullptr;
    return false;
  }
  *out = it->current;
  it->current = it->forward != 0 ? it->current->next : it->current->previous;
  return true;
}

void queue_iter_remove(QueueIterator* /*it*/, TQueue* item) {
  if (item != nullptr) queue_unlink(item);
}
