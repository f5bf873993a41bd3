// The intrusive circular list of the text engine's records (font records,
// glyph contours, per-size glyph caches). A CQueue is both a member and, as
// a sentinel, the head of a list: a head whose next is itself is empty.
//
// Lists never own their members: the owner deletes each member through its
// virtual destructor (queue_delete_all does it for a whole list). Unlinking
// joins the neighbours and leaves the node's own links as they were.
//
// Not synchronised: the text engine is main-thread only.
#pragma once

#include <cstdint>

class CQueue {
 public:
  CQueue() : next(this), previous(this) {}
  virtual ~CQueue() = default;
  CQueue(const CQueue&) = delete;
  CQueue& operator=(const CQueue&) = delete;

  // A hook the records inherit unchanged; it does nothing.
  virtual void Touch() {}

  CQueue* next;
  CQueue* previous;
};

// Links the head to itself.
void queue_init(CQueue* head);
void queue_append(CQueue* head, CQueue* node);
void queue_insert_head(CQueue* head, CQueue* node);
// Joins node's neighbours; node keeps its links.
void queue_unlink(CQueue* node);
bool queue_is_empty(const CQueue* head);
int32_t queue_count(const CQueue* head);
// Unlinks and deletes every member; the head is left empty.
void queue_delete_all(CQueue* head);
// The element's backward link, for iterators that walk a list backwards
// (the forward walk follows `next`). The list is not looked at; it is
// passed so that both walks read alike.
CQueue* queue_next(const CQueue* list, const CQueue* element);
