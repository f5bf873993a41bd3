#include "app/document/Picture.h"

#include "app/document/UndoEntry.h"

picture::picture() { list_init(&friskets); }

picture::~picture() = default;

void picture::release() {
  if (ref_count <= 1) {
    delete this;
    return;
  }
  --ref_count;
}

void release_picture(picture* p) {
  if (p != nullptr) p->release();
}

layer::layer() = default;

layer::~layer() = default;

void layer::set_plain(bool /*plain*/) {}

shape::shape() { kind = kFloaterShape; }

shape::~shape() {
  release_cruiser(fill_raster);
  release_cruiser(stroke_raster);
}

text_cruiser::text_cruiser() { kind = kFloaterText; }

text_cruiser::~text_cruiser() = default;

namespace {
void delete_entries(ListLinks* head) {
  while (!list_is_empty(head)) {
    ListLinks* l = head->next;
    list_remove(l);
    delete queue_of(l);
  }
}
}  // namespace

canvas::canvas() {
  list_init(&undo_list);
  list_init(&redo_list);
  undo_head = &undo_list;
  redo_head = &redo_list;
}

canvas::~canvas() {
  if (get_current_picture() == this) set_current_picture(nullptr);
  delete_entries(&undo_list);
  delete_entries(&redo_list);
}

namespace {
canvas*& current_picture_slot() {
  static canvas* current = nullptr;
  return current;
}
}  // namespace

canvas* get_current_picture() { return current_picture_slot(); }

void set_current_picture(canvas* document) { current_picture_slot() = document; }

// --- Undo entries ---

base_undo_stack_entry::base_undo_stack_entry() = default;

base_undo_stack_entry::~base_undo_stack_entry() = default;

undo_stack_entry::undo_stack_entry() { list_init(&floater_moves); }

undo_stack_entry::~undo_stack_entry() {
  while (!list_is_empty(&floater_moves)) {
    ListLinks* l = floater_moves.next;
    list_remove(l);
    delete reinterpret_cast<FloaterMoveRecord*>(l);
  }
}

base_undo_stack_entry* GetCurrentUndoRecord(canvas* document) {
  if (document == nullptr || document->undo_head == nullptr ||
      list_is_empty(document->undo_head))
    return nullptr;
  return static_cast<base_undo_stack_entry*>(queue_of(document->undo_head->next));
}
